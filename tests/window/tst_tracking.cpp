// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later
// Subtitle tracking during playback against the real media backend, with a clip that ffmpeg makes at start: which
// entry each tick makes current, what a tick leaves alone, how Previous and Next hold or hand back control, and the
// whole loop a user sees.
#include "playback_support.h"
#include "subtitle_editor.h"

#include <QMediaPlayer>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

using namespace window_test;
using Probe = SubtitleEditorProbe;
using State = QMediaPlayer::PlaybackState;

namespace {

QString shown_text_of(qsizetype index)
{
    QString text = four_entries().at(index).text;
    return text.replace(u'\n', u' ');
}

// Entries from text such as "1000-5000 5000-8000", named "entry 1", "entry 2" and so on, after a first entry that
// ends before it starts: tracking never finds that one, so that the index shows every entry tracking does find.
QList<SubtitleEntry> entries_after_unfindable(const QString &spans)
{
    QList<SubtitleEntry> entries{SubtitleEntry(1, 99'000, 0, QStringLiteral("never found"))};
    for (const QString &span : spans.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList bounds = span.split(u'-');
        const qsizetype n = entries.size();
        entries << SubtitleEntry(n + 1, bounds.at(0).toLongLong(), bounds.at(1).toLongLong(),
                                 QStringLiteral("entry %1").arg(n));
    }
    return entries;
}

} // namespace

class TestTracking : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void tick_without_entries();
    void tick_reads_the_player();
    void tick_on_the_current_entry_writes_nothing();
    void tracking_data();
    void tracking();
    void step_while_paused_holds_data();
    void step_while_paused_holds();
    void step_while_playing_data();
    void step_while_playing();
    void whole_loop();

private:
    QTemporaryDir dir;
    QString clip;
};

void TestTracking::initTestCase()
{
    QVERIFY(dir.isValid());
    clip = dir.filePath(QStringLiteral("testsrc.mp4"));
    CHECKED(make_clip(clip));
    CHECKED(check_backend_plays(clip));
}

void TestTracking::tick_without_entries()
{
    SubtitleEditor window;
    CHECKED(window_shown(window));
    CHECKED(open_clip(window, clip, clip_ms));
    CHECKED(pause_at(window, 1500));

    const auto nothing_changed = [&] {
        QCOMPARE(Probe::current_subtitle_index(window), 0);
        QCOMPARE(text_of(window, "subtitle_display"), QStringLiteral("No subtitle loaded"));
        QCOMPARE(text_of(window, "subtitle_info"), QStringLiteral("0 / 0"));
        QCOMPARE(subtitle_editor(window)->toPlainText(), QString());
    };
    CHECKED(wait_ticks(window, 3));
    Probe::update_current_subtitle(window);
    CHECKED(nothing_changed());
    QCOMPARE(raw_editor(window)->toPlainText(), QString());

    // A file without entries leaves the list empty too; the raw view keeps the file's text.
    const QString prose = QStringLiteral("Just prose, no entries.\n");
    const QString path = dir.filePath(QStringLiteral("prose.srt"));
    QVERIFY(write_file(path, prose.toUtf8()));
    QVERIFY(open_srt(window, path));
    QVERIFY(Probe::subtitles(window).isEmpty());
    CHECKED(wait_ticks(window, 3));
    Probe::update_current_subtitle(window);
    CHECKED(nothing_changed());
    QCOMPARE(raw_editor(window)->toPlainText(), prose);
}

// The handle moved by a key stands in another entry; ticks follow the player, which stayed.
void TestTracking::tick_reads_the_player()
{
    SubtitleEditor window;
    CHECKED(window_shown(window));
    CHECKED(open_clip(window, clip, clip_ms));
    CHECKED(load_entries(window, dir.path(), QStringLiteral("handle.srt"),
                         {SubtitleEntry(1, 0, 500, QStringLiteral("at the start")),
                          SubtitleEntry(2, 4000, 5000, QStringLiteral("in the middle"))}));
    CHECKED(pause_at(window, 4500));
    QTRY_COMPARE_WITH_TIMEOUT(Probe::current_subtitle_index(window), 1, patience);

    QTest::keyClick(slider(window), Qt::Key_Home);
    QCOMPARE(slider(window)->value(), 0);
    CHECKED(wait_ticks(window, 3));
    QCOMPARE(Probe::current_subtitle_index(window), 1);
    QCOMPARE(text_of(window, "subtitle_display"), QStringLiteral("in the middle"));
}

// A tick that finds the entry already current leaves the screen alone: the raw view keeps the file's own text and
// the cursor the user put in the entry editor stays.
void TestTracking::tick_on_the_current_entry_writes_nothing()
{
    SubtitleEditor window;
    CHECKED(window_shown(window));
    CHECKED(open_clip(window, clip, clip_ms));
    const QByteArray file_text = "1\n00:00:01,000 --> 00:00:03,000\nfirst entry\n\n\n\n"
                                 "2\n00:00:04,000 --> 00:00:05,000\nsecond entry\n";
    const QString path = dir.filePath(QStringLiteral("as_written.srt"));
    QVERIFY(write_file(path, file_text));
    QVERIFY(open_srt(window, path));
    QCOMPARE(raw_editor(window)->toPlainText(), QString::fromUtf8(file_text));

    QTextEdit *editor = subtitle_editor(window);
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(5);
    editor->setTextCursor(cursor);
    CHECKED(pause_at(window, 2000));
    CHECKED(wait_ticks(window, 3));
    QCOMPARE(Probe::current_subtitle_index(window), 0);
    QCOMPARE(editor->textCursor().position(), 5);
    QCOMPARE(raw_editor(window)->toPlainText(), QString::fromUtf8(file_text));
}

void TestTracking::tracking_data()
{
    QTest::addColumn<QString>("spans");
    QTest::addColumn<QList<qint64>>("positions"); // visited in this order
    QTest::addColumn<QList<int>>("current");      // the index after each; 0 is the entry never found

    QTest::newRow("start bound inclusive") << "1000-2000" << QList<qint64>{999, 1000} << QList<int>{0, 1};
    QTest::newRow("end bound inclusive") << "1000-2000 2001-3000" << QList<qint64>{2000, 2001} << QList<int>{1, 2};
    QTest::newRow("shared millisecond to the earlier")
        << "1000-5000 5000-8000" << QList<qint64>{5000, 5001} << QList<int>{1, 2};
    QTest::newRow("shared millisecond, coming back")
        << "1000-5000 5000-8000" << QList<qint64>{5001, 5000} << QList<int>{2, 1};
    QTest::newRow("overlap: list order decides")
        << "3000-7000 1000-9000" << QList<qint64>{2000, 4000, 8000, 3000} << QList<int>{2, 1, 2, 1};
    QTest::newRow("gap keeps the last") << "1000-2000 6000-7000" << QList<qint64>{1500, 4000} << QList<int>{1, 1};
    QTest::newRow("gap after the last entry") << "1000-2000 3000-4000" << QList<qint64>{3500, 9000} << QList<int>{2, 2};
    QTest::newRow("end before start never found")
        << "3000-1000" << QList<qint64>{1000, 2000, 3000} << QList<int>{0, 0, 0};
    QTest::newRow("end before start passed over") << "3000-1000 1000-3000" << QList<qint64>{2000} << QList<int>{2};
    QTest::newRow("equal bounds found only there")
        << "4000-4000" << QList<qint64>{3999, 4001, 4000} << QList<int>{0, 0, 1};
}

void TestTracking::tracking()
{
    QFETCH(QString, spans);
    QFETCH(QList<qint64>, positions);
    QFETCH(QList<int>, current);
    const QList<SubtitleEntry> entries = entries_after_unfindable(spans);
    SubtitleEditor window;
    CHECKED(window_shown(window));
    CHECKED(open_clip(window, clip, clip_ms));
    CHECKED(load_entries(window, dir.path(), QStringLiteral("tracking.srt"), entries));
    CHECKED(pause_at(window, 0));

    for (qsizetype i = 0; i < positions.size(); ++i) {
        const qint64 position = positions.at(i);
        const int index = current.at(i);
        CHECKED(pause_at(window, position));
        CHECKED(wait_ticks(window, 2));
        Probe::update_current_subtitle(window);
        const QByteArray where = "at " + QByteArray::number(position) + " ms";
        QVERIFY2(Probe::current_subtitle_index(window) == index, where.constData());
        QCOMPARE(text_of(window, "subtitle_display"), entries.at(index).text);
        QCOMPARE(text_of(window, "subtitle_info"), QStringLiteral("%1 / %2").arg(index + 1).arg(entries.size()));
    }
}

void TestTracking::step_while_paused_holds_data()
{
    QTest::addColumn<QByteArray>("step");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<int>("dragged_to");
    QTest::addColumn<int>("found_after_play");

    // From the second entry, paused inside it.
    QTest::newRow("Next") << QByteArray("next_button") << 2 << 1800 << 0;
    QTest::newRow("Previous") << QByteArray("prev_button") << 0 << 8500 << 3;
}

void TestTracking::step_while_paused_holds()
{
    QFETCH(QByteArray, step);
    QFETCH(int, chosen);
    QFETCH(int, dragged_to);
    QFETCH(int, found_after_play);
    SubtitleEditor window;
    CHECKED(window_shown(window));
    QMediaPlayer *media = player(window);
    CHECKED(open_clip(window, clip, clip_ms));
    CHECKED(load_entries(window, dir.path(), QStringLiteral("hold.srt"), four_entries()));
    CHECKED(pause_at(window, 4500));
    QTRY_COMPARE_WITH_TIMEOUT(Probe::current_subtitle_index(window), 1, patience);

    click_button(window, step.constData());
    QCOMPARE(Probe::current_subtitle_index(window), chosen);
    QVERIFY(Probe::manual_navigation(window));
    QTRY_COMPARE_WITH_TIMEOUT(media->position(), four_entries().at(chosen).start_time, patience);

    // Drag elsewhere while paused: the player moves, the chosen entry stays current through every tick.
    HandleDrag drag(slider(window));
    CHECKED(drag.press());
    CHECKED(drag.move_to(dragged_to));
    CHECKED(wait_ticks(window, 2));
    QCOMPARE(Probe::current_subtitle_index(window), chosen);
    CHECKED(drag.release());
    const qint64 dropped = slider(window)->value();
    QTRY_COMPARE_WITH_TIMEOUT(media->position(), dropped, patience);
    CHECKED(wait_ticks(window, 3));
    QCOMPARE(media->playbackState(), QMediaPlayer::PausedState);
    QVERIFY(Probe::manual_navigation(window));
    QCOMPARE(Probe::current_subtitle_index(window), chosen);
    QCOMPARE(text_of(window, "subtitle_display"), shown_text_of(chosen));

    // Play lifts the hold: the first tick after the playing report finds the entry under the position.
    click_button(window, "play_button");
    QTRY_COMPARE_WITH_TIMEOUT(media->playbackState(), QMediaPlayer::PlayingState, patience);
    QVERIFY(!Probe::manual_navigation(window));
    CHECKED(wait_ticks(window, 1));
    QCOMPARE(Probe::current_subtitle_index(window), found_after_play);
    QCOMPARE(text_of(window, "subtitle_display"), shown_text_of(found_after_play));
}

void TestTracking::step_while_playing_data()
{
    QTest::addColumn<QByteArray>("step");
    QTest::addColumn<qint64>("paused_at");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("chosen");

    QTest::newRow("Next") << QByteArray("next_button") << qint64(3600) << 1 << 2;
    QTest::newRow("Previous") << QByteArray("prev_button") << qint64(6200) << 2 << 1;
}

void TestTracking::step_while_playing()
{
    QFETCH(QByteArray, step);
    QFETCH(qint64, paused_at);
    QFETCH(int, from);
    QFETCH(int, chosen);
    SubtitleEditor window;
    CHECKED(window_shown(window));
    QMediaPlayer *media = player(window);
    CHECKED(open_clip(window, clip, clip_ms));
    CHECKED(load_entries(window, dir.path(), QStringLiteral("playing.srt"), four_entries()));
    CHECKED(pause_at(window, paused_at));
    QTRY_COMPARE_WITH_TIMEOUT(Probe::current_subtitle_index(window), from, patience);
    CHECKED(reach(window, QMediaPlayer::PlayingState));

    QSignalSpy positions(media, &QMediaPlayer::positionChanged);
    QSignalSpy states(media, &QMediaPlayer::playbackStateChanged);
    click_button(window, step.constData());
    QCOMPARE(Probe::current_subtitle_index(window), chosen);
    QCOMPARE(text_of(window, "subtitle_display"), shown_text_of(chosen));
    QVERIFY(Probe::manual_navigation(window));

    // The player jumps to the chosen entry's start and plays on from there; ticks keep tracking.
    QTRY_VERIFY_WITH_TIMEOUT(!positions.isEmpty(), patience);
    QCOMPARE(positions.first().first().toLongLong(), four_entries().at(chosen).start_time);
    QTRY_COMPARE_WITH_TIMEOUT(Probe::current_subtitle_index(window), chosen + 1, patience);
    QCOMPARE(text_of(window, "subtitle_display"), shown_text_of(chosen + 1));
    QCOMPARE(media->playbackState(), QMediaPlayer::PlayingState);
    for (const QList<QVariant> &report : states)
        QCOMPARE(report.first().value<State>(), QMediaPlayer::PlayingState);
}

// What a user sees: open the clip and its subtitles from the File menu, press Play, read the display line.
void TestTracking::whole_loop()
{
    SubtitleEditor window;
    CHECKED(window_shown(window));
    QMediaPlayer *media = player(window);
    CHECKED(open_clip(window, clip, clip_ms));
    CHECKED(load_entries(window, dir.path(), QStringLiteral("loop.srt"), four_entries()));
    QCOMPARE(window.windowTitle(), QStringLiteral("Lyrandel - loop.srt"));

    // Sampled after each of the window's ticks, which runs first: every change of the display line with the
    // counter and the player's position at that moment.
    QStringList seen{text_of(window, "subtitle_display")};
    QStringList counters{text_of(window, "subtitle_info")};
    QList<qint64> seen_at{media->position()};
    connect(Probe::subtitle_timer(window), &QTimer::timeout, &window, [&] {
        if (text_of(window, "subtitle_display") != seen.last()) {
            seen << text_of(window, "subtitle_display");
            counters << text_of(window, "subtitle_info");
            seen_at << media->position();
        }
    });

    click_button(window, "play_button");
    QTRY_COMPARE_WITH_TIMEOUT(button(window, "play_button")->text(), pause_text, patience);
    QTRY_COMPARE_WITH_TIMEOUT(media->playbackState(), QMediaPlayer::StoppedState, 3 * patience);
    CHECKED(wait_ticks(window, 3));

    QCOMPARE(seen, QStringList({"one", "two", "three lines", "four"}));
    QCOMPARE(counters, QStringList({"1 / 4", "2 / 4", "3 / 4", "4 / 4"}));
    for (qsizetype i = 1; i < seen_at.size(); ++i)
        QVERIFY2(seen_at.at(i) >= four_entries().at(i).start_time, qPrintable(seen.at(i)));
    QCOMPARE(subtitle_editor(window)->toPlainText(), QStringLiteral("four"));
    QCOMPARE(button(window, "play_button")->text(), play_text);
}

QTEST_MAIN(TestTracking)
#include "tst_tracking.moc"
