// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

// What a screen reader hears from the window, on a real X server and accessibility bus (with_accessibility_bus.sh):
// Qt sends accessibility events only while a reader's bridge is active, which the offscreen platform never is.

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

// What the display line reports that a reader could speak, in order: "value: TEXT" for a value change, "event 0xN"
// for a change of its name, description or text, or an alert. Showing and hiding, as the tabs switch, are left out.
QObject *watched = nullptr;
QStringList reported;

void record(QAccessibleEvent *event)
{
    static const QList<QAccessible::Event> spoken = {
        QAccessible::ValueChanged, QAccessible::NameChanged, QAccessible::DescriptionChanged, QAccessible::Alert,
        QAccessible::TextInserted, QAccessible::TextRemoved, QAccessible::TextUpdated,
    };
    if (!watched || event->object() != watched || !spoken.contains(event->type()))
        return;
    if (event->type() == QAccessible::ValueChanged)
        reported << QStringLiteral("value: ") + static_cast<QAccessibleValueChangeEvent *>(event)->value().toString();
    else
        reported << QStringLiteral("event 0x%1").arg(int(event->type()), 0, 16);
}

QStringList take_reported()
{
    return std::exchange(reported, {});
}

QStringList announced(const QString &text)
{
    return {QStringLiteral("value: ") + text};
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
    void tree_exported_over_atspi();

private:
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
    watched = nullptr;
    reported.clear();
}

void TestAnnouncements::once_per_change_of_the_current_entry()
{
    SubtitleEditor window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    watched = label(window, "subtitle_display");
    previous_handler = QAccessible::installUpdateHandler(&record);

    // A load announces the document's first entry.
    QVERIFY(open_srt_text(window, dir.path(), "three.srt", three_entries));
    QCOMPARE(take_reported(), announced("Hello world"));

    // Each step announces the entry stepped to; a step that cannot move announces nothing.
    click_button(window, "next_button");
    QCOMPARE(take_reported(), announced("  two  spaced"));
    click_button(window, "prev_button");
    QCOMPARE(take_reported(), announced("Hello world"));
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
    QVERIFY(open_srt_text(window, dir.path(), "tracked.srt", second_at_start));
    QCOMPARE(take_reported(), announced("Later"));
    QVERIFY(open_srt_text(window, dir.path(), "prose.srt", "Just some prose.\n"));
    QCOMPARE(take_reported(), announced("No subtitle loaded"));
}

void TestAnnouncements::tracking_announces_once()
{
    // A window without steps taken, so that tracking follows the stopped player.
    SubtitleEditor window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    watched = label(window, "subtitle_display");
    previous_handler = QAccessible::installUpdateHandler(&record);

    QVERIFY(open_srt_text(window, dir.path(), "tracked.srt", second_at_start));
    QCOMPARE(take_reported(), announced("Later"));
    Probe::update_current_subtitle(window);
    QCOMPARE(label(window, "subtitle_display")->text(), QStringLiteral("At the start"));
    QCOMPARE(take_reported(), announced("At the start"));
    Probe::update_current_subtitle(window);
    QCOMPARE(take_reported(), QStringList());
}

void TestAnnouncements::tree_exported_over_atspi()
{
    SubtitleEditor window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(open_srt_text(window, dir.path(), "three.srt", three_entries));

    // The reader is another process; the window answers it from the event loop, which runs while it waits.
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(LYRANDEL_WINDOW_TEST_DIR "/atspi_tree.py"), QApplication::applicationDisplayName()});
    QVERIFY(reader.waitForStarted());
    QVERIFY(QTest::qWaitFor([&] { return reader.state() == QProcess::NotRunning; }, 60000));
    const QString errors = QString::fromUtf8(reader.readAllStandardError());
    QVERIFY2(reader.exitStatus() == QProcess::NormalExit && reader.exitCode() == 0, qPrintable(errors));

    const QStringList lines = QString::fromUtf8(reader.readAllStandardOutput()).split(u'\n');
    // at-spi2-core calls the push button's role "push button", and "button" from 2.56 on (Debian 13).
    const QString button =
        lines.contains(QStringLiteral("button|Play")) ? QStringLiteral("button|") : QStringLiteral("push button|");
    for (const QString &line :
         {button + "Play", button + "Stop", QStringLiteral("label|Position"),
          QStringLiteral("slider|Position in the video"), QStringLiteral("label|Length"),
          QStringLiteral("label|Current subtitle"), button + "Previous", QStringLiteral("label|Subtitle number"),
          button + "Next", QStringLiteral("text|Edit Current Subtitle"), QStringLiteral("text|Raw SRT text"),
          QStringLiteral("page tab|Main"), QStringLiteral("page tab|Raw SRT")})
        QVERIFY2(lines.contains(line), qPrintable(line + u'\n' + lines.join(u'\n')));
}

QTEST_MAIN(TestAnnouncements)
#include "tst_announcements.moc"
