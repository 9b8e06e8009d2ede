// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

// What a screen reader hears from the window, on a real X server and accessibility bus (with_accessibility_bus.sh):
// Qt sends accessibility events only while a reader's bridge is active, which the offscreen platform never is.

#include "playback_support.h"
#include "subtitle_editor.h"
#include "window_test_support.h"

#include <QAccessible>
#include <QApplication>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>

using namespace window_test;
using Probe = SubtitleEditorProbe;

namespace {

// What the window announces to a reader, in order: the message of an announcement (Qt 6.8), or before it the name of
// a notification shown, which is how Orca 43 is made to speak. What Orca really speaks is the screen-reader test's
// to check (tst_screen_reader); this one shows that each change is announced once and nothing else is.
QStringList reported;
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
// The notifications shown, in order: a reader reads each one's name only when it comes to the event.
QList<QAccessibleInterface *> shown_notifications;
#endif

void record(QAccessibleEvent *event)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    if (event->type() == QAccessible::Announcement)
        reported << static_cast<QAccessibleAnnouncementEvent *>(event)->message();
#else
    if (event->type() != QAccessible::ObjectShow)
        return;
    QAccessibleInterface *iface = event->accessibleInterface();
    if (iface && iface->role() == QAccessible::Notification) {
        reported << iface->text(QAccessible::Name);
        shown_notifications << iface;
    }
#endif
}

// Every event of the watched type from the watched object, counted.
QObject *watched = nullptr;
QAccessible::Event watched_type = QAccessible::InvalidEvent;
int watched_count = 0;

void count_watched(QAccessibleEvent *event)
{
    if (watched && event->object() == watched && event->type() == watched_type)
        ++watched_count;
}

// Opens the file through its dialog and brings the window back as a window manager would: announcements wait for the
// active window, and this X server has no window manager.
// unsaved: the window holds edits not saved, which the open asks about and a user discards.
bool opened(SubtitleEditor &window, const QString &dir, const QString &name, const QByteArray &text,
            bool unsaved = false)
{
    const QString path = dir + u'/' + name;
    auto asked = std::make_shared<BoxSeen>();
    const bool read = write_file(path, text) && open_srt_answering(window, path, QMessageBox::Discard, asked) &&
                      asked->shown == unsaved;
    window.activateWindow();
    return read && QTest::qWaitForWindowActive(&window);
}

QStringList take_reported()
{
    return std::exchange(reported, {});
}

// What is announced next: an announcement waits a moment after the window has come back from a dialog.
QStringList wait_reported()
{
    if (!QTest::qWaitFor([] { return !reported.isEmpty(); }, patience))
        return {};
    return take_reported();
}

QStringList announced(const QString &text)
{
    return {text};
}

// Two entries of which the second holds position 0, where the stopped player stands: a tick makes it current.
const QByteArray second_at_start = "1\n00:00:05,000 --> 00:00:06,000\nLater\n\n"
                                   "2\n00:00:00,000 --> 00:00:01,000\nAt the start\n";

} // namespace

class TestAnnouncements : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void once_per_change_of_the_current_entry();
    void tracking_announces_once();
    void announcements_in_a_row_keep_their_texts();
    void tree_exported_over_atspi();
    void play_button_renamed_once();
    void slider_quiet_while_playing();

private:
    void listen_to(SubtitleEditor &window);

    QAccessible::UpdateHandler previous_handler = nullptr;
    QTemporaryDir dir;
};

void TestAnnouncements::init()
{
    // The bridge turns on once it has found the accessibility bus, a moment after the application starts.
    QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 20000);
}

void TestAnnouncements::cleanup()
{
    if (previous_handler)
        QAccessible::installUpdateHandler(std::exchange(previous_handler, nullptr));
    reported.clear();
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    shown_notifications.clear();
#endif
    watched = nullptr;
    watched_count = 0;
}

void TestAnnouncements::listen_to(SubtitleEditor &window)
{
    window.show();
    // Announcements wait until the window is active: the reader speaks about a window coming back first.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    previous_handler = QAccessible::installUpdateHandler(&record);
}

void TestAnnouncements::once_per_change_of_the_current_entry()
{
    SubtitleEditor window;
    CHECKED(listen_to(window));

    // A load announces the document's first entry and where it stands.
    QVERIFY(opened(window, dir.path(), "three.srt", three_entries));
    QCOMPARE(wait_reported(), announced("Hello world, 1 / 3"));

    // Each step announces the entry stepped to with the counter; a step that cannot move announces nothing.
    click_button(window, "next_button");
    QCOMPARE(wait_reported(), announced("  two  spaced, 2 / 3"));
    click_button(window, "prev_button");
    QCOMPARE(wait_reported(), announced("Hello world, 1 / 3"));
    click_button(window, "prev_button");
    QCOMPARE(take_reported(), QStringList());

    // Typing in the entry editor changes the display line at every key, silently.
    QTextEdit *editor = subtitle_editor(window);
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, "!?");
    QCOMPARE(label(window, "subtitle_display")->text(), QStringLiteral("Hello world!?"));
    QCOMPARE(take_reported(), QStringList());

    // So does typing in the raw view: each key re-parses the document, and the current entry stays the same one.
    window.findChild<QTabWidget *>(QStringLiteral("tab_widget"))->setCurrentIndex(1);
    QTextEdit *raw = raw_editor(window);
    QTextCursor cursor = raw->textCursor();
    cursor.setPosition(int(raw->toPlainText().indexOf(QStringLiteral("world!?")) + 7));
    raw->setTextCursor(cursor);
    QTest::keyClicks(raw, "ab");
    QCOMPARE(label(window, "subtitle_display")->text(), QStringLiteral("Hello world!?ab"));
    QCOMPARE(take_reported(), QStringList());

    // A load announces even when it lands on the position already current, and an empty document says so.
    QVERIFY(opened(window, dir.path(), "tracked.srt", second_at_start, true));
    QCOMPARE(wait_reported(), announced("Later, 1 / 2"));
    QVERIFY(opened(window, dir.path(), "prose.srt", "Just some prose.\n"));
    QCOMPARE(wait_reported(), announced("No subtitle loaded"));
}

void TestAnnouncements::tracking_announces_once()
{
    // A window without steps taken, so that tracking follows the stopped player.
    SubtitleEditor window;
    CHECKED(listen_to(window));

    // The tracking timer's next tick makes the second entry current, and it is announced once, the subtitle alone,
    // as tracking says it; the load's announcement, while it still waits for the window to settle, gives way to it.
    // Whether the load's own announcement has gone out by then depends on the machine's speed.
    QVERIFY(opened(window, dir.path(), "tracked.srt", second_at_start));
    QVERIFY(QTest::qWaitFor([] { return reported.contains(QStringLiteral("At the start")); }, patience));
    QCOMPARE(label(window, "subtitle_display")->text(), QStringLiteral("At the start"));
    QStringList heard = take_reported();
    heard.removeOne(QStringLiteral("Later, 1 / 2"));
    QCOMPARE(heard, announced("At the start"));
    // Further ticks on the same entry say nothing.
    CHECKED(wait_ticks(window, 3));
    Probe::update_current_subtitle(window);
    QCOMPARE(take_reported(), QStringList());
}

void TestAnnouncements::announcements_in_a_row_keep_their_texts()
{
    SubtitleEditor window;
    CHECKED(listen_to(window));
    QVERIFY(opened(window, dir.path(), "three.srt", three_entries));
    QCOMPARE(wait_reported(), announced("Hello world, 1 / 3"));

    // Steps in a row, each announced before a reader has come to the one before, as Play at the end of the video
    // says "Pause" and then the first subtitle.
    click_button(window, "next_button");
    click_button(window, "next_button");
    click_button(window, "prev_button");
    const QStringList made = {QStringLiteral("  two  spaced, 2 / 3"), QStringLiteral("Three, 3 / 3"),
                              QStringLiteral("  two  spaced, 2 / 3")};
    QCOMPARE(take_reported(), made);
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    // The reader comes to the first notification after the later ones are made: each one still says its own text.
    QStringList read_later;
    for (QAccessibleInterface *notification : shown_notifications.mid(1))
        read_later << notification->text(QAccessible::Name);
    QCOMPARE(read_later, made);
#endif
}

void TestAnnouncements::tree_exported_over_atspi()
{
    SubtitleEditor window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(opened(window, dir.path(), "three.srt", three_entries));

    // The reader is another process; the window answers it from the event loop, which runs while it waits.
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(LYRANDEL_WINDOW_TEST_DIR "/atspi_tree.py"), QApplication::applicationDisplayName()});
    QVERIFY(reader.waitForStarted());
    QVERIFY(QTest::qWaitFor([&] { return reader.state() == QProcess::NotRunning; }, 60000));
    const QString errors = QString::fromUtf8(reader.readAllStandardError());
    QVERIFY2(reader.exitStatus() == QProcess::NormalExit && reader.exitCode() == 0, qPrintable(errors));

    const QStringList lines = QString::fromUtf8(reader.readAllStandardOutput()).split(u'\n');
    // at-spi2-core calls the push button's role "push button", and "button" from 2.56 on (Debian 13). The labels
    // that show the window's state are read as what they show.
    const QString button =
        lines.contains(QStringLiteral("button|Play")) ? QStringLiteral("button|") : QStringLiteral("push button|");
    for (const QString &line :
         {button + "Play", button + "Stop", QStringLiteral("label|00:00"),
          QStringLiteral("slider|Position in the video"), QStringLiteral("label|Hello world"), button + "Previous",
          QStringLiteral("label|1 / 3"), button + "Next", QStringLiteral("text|Edit Current Subtitle"),
          QStringLiteral("text|Raw SRT text"), QStringLiteral("page tab|Main"), QStringLiteral("page tab|Raw SRT")})
        QVERIFY2(lines.contains(line), qPrintable(line + u'\n' + lines.join(u'\n')));
    // The tab widget's stack of pages is no layered pane, which a reader would name on every entry into a page.
    QCOMPARE(lines.filter(QStringLiteral("layered pane|")), QStringList());
}

void TestAnnouncements::play_button_renamed_once()
{
    const QString clip = dir.filePath(QStringLiteral("testsrc.mp4"));
    CHECKED(make_clip(clip));
    SubtitleEditor window;
    CHECKED(window_shown(window));
    CHECKED(open_clip(window, clip, clip_ms));
    watched = window.findChild<QPushButton *>(QStringLiteral("play_button"));
    watched_type = QAccessible::NameChanged;
    previous_handler = QAccessible::installUpdateHandler(&count_watched);

    // The text and the accessible name change together; a reader is told once.
    for (const auto state : {QMediaPlayer::PlayingState, QMediaPlayer::PausedState}) {
        watched_count = 0;
        CHECKED(reach(window, state));
        QCOMPARE(watched_count, 1);
    }
}

void TestAnnouncements::slider_quiet_while_playing()
{
    const QString clip = dir.filePath(QStringLiteral("testsrc.mp4"));
    CHECKED(make_clip(clip));
    SubtitleEditor window;
    CHECKED(window_shown(window));
    CHECKED(open_clip(window, clip, clip_ms));
    QSlider *position = slider(window);
    watched = position;
    watched_type = QAccessible::ValueChanged;
    previous_handler = QAccessible::installUpdateHandler(&count_watched);

    // The player's reports move the handle again and again, and none of it reaches a reader as a change.
    CHECKED(reach(window, QMediaPlayer::PlayingState));
    QTRY_VERIFY_WITH_TIMEOUT(position->value() > 1500, patience);
    CHECKED(reach(window, QMediaPlayer::PausedState));
    QCOMPARE(watched_count, 0);

    // The user's own move does.
    position->setFocus(Qt::TabFocusReason);
    QTest::keyClick(position, Qt::Key_Right);
    QCOMPARE(watched_count, 1);
}

QTEST_MAIN(TestAnnouncements)
#include "tst_announcements.moc"
