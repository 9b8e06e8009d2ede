// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later
// The transport controls against the real media backend, with clips that ffmpeg makes at start: Play/Pause and Stop,
// the clock labels, the time slider dragged, keyed and wheeled, media longer than the slider holds, media that
// does not play and says so, a header that claims more than the streams hold, each as the backend in use reports it.
#include "playback_support.h"
#include "subtitle_editor.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QMessageBox>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <limits>

using namespace window_test;
using Probe = SubtitleEditorProbe;
using State = QMediaPlayer::PlaybackState;

namespace {

// The tests drive a real SubtitleEditor through its buttons, its slider or its QMediaPlayer, then
// compare what the labels, the handle and the player show. Each test builds its own window, so
// player state does not pass from one row to the next; the clips and the temporary directory are
// what they share. The backend works asynchronously, so a result is first waited for with QTRY
// macros, and several tests then let some ticks pass and compare again, to catch a late report
// that would undo it.
constexpr int int_max = std::numeric_limits<int>::max();
// Beyond the range of unsigned 32-bit values too, whereas the 3,000,000,000 ms of the other long
// clip still fits one and overflows only a signed int.
constexpr qint64 very_long_ms = 4'295'000'000;

// The reason the window gives when the player has not answered within its watch of interval ms.
QString silence_reason(int interval)
{
    return QStringLiteral("The player did not open it in %1 seconds").arg(interval / 1000);
}

} // namespace

class TestTransport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void labels_follow_the_first_duration_report();
    void clock_labels_data();
    void clock_labels();
    void transport_data();
    void transport();
    void end_of_media();
    void drag_data();
    void drag();
    void keys_and_wheel_data();
    void keys_and_wheel();
    void long_media_data();
    void long_media();
    void duration_of_header_or_streams();
    void unplayable_data();
    void unplayable();
    void unanswered();
    void answered_late();

private:
    // Removed with its contents when the test object goes. The tests all write here, so a new file
    // needs a name that does not replace one of the shared clips.
    QTemporaryDir dir;
    QString clip;
    QString long_clip;      // 3,000,000,000 ms
    QString very_long_clip; // 4,295,000,000 ms, 2^32 + 32,704
};

// The clips are made once, as the tests only read them. A failure here makes Qt Test skip the
// tests instead of running them without their media. The backend check comes last because it needs
// the finished clip.
void TestTransport::initTestCase()
{
    QVERIFY(dir.isValid());
    clip = dir.filePath(QStringLiteral("testsrc.mp4"));
    CHECKED(make_clip(clip));
    long_clip = dir.filePath(QStringLiteral("long.mkv"));
    CHECKED(make_long_clip(long_clip, 3'000'000'000));
    very_long_clip = dir.filePath(QStringLiteral("very_long.mkv"));
    CHECKED(make_long_clip(very_long_clip, very_long_ms));
    CHECKED(check_backend_plays(clip));
}

// The labels start in the short form 00:00 and change to the three-part form with the first
// duration report, so the form itself tells whether a report has reached them.
void TestTransport::labels_follow_the_first_duration_report()
{
    SubtitleEditor window;
    CHECKED(window_shown(window));
    QCOMPARE(text_of(window, "current_time_label"), QStringLiteral("00:00"));
    QCOMPARE(text_of(window, "duration_label"), QStringLiteral("00:00"));

    QStringList at_first_report;
    // Qt calls directly connected slots in the order of connection, so this one reads the labels
    // after handlers connected during the window's construction. Only the first report is
    // recorded; if none came, the list would stay empty and the comparison below would fail.
    connect(player(window), &QMediaPlayer::durationChanged, &window, [&] {
        if (at_first_report.isEmpty())
            at_first_report << text_of(window, "current_time_label") << text_of(window, "duration_label");
    });
    CHECKED(open_clip(window, clip, clip_ms));
    QCOMPARE(at_first_report, QStringList({"00:00:00", "00:00:10"}));
    QCOMPARE(text_of(window, "current_time_label"), QStringLiteral("00:00:00"));
    QCOMPARE(slider(window)->minimum(), 0);
    // The slider counts in milliseconds, one step for one, as long as the duration fits an int.
    QCOMPARE(slider(window)->maximum(), int(clip_ms));
}

// The clock text as the current-time label shows it, for positions of a paused long clip.
void TestTransport::clock_labels_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "00:00:00";
    // 59,999 / 1000 gives 59 whole seconds; rounding would give 60 and turn the text into
    // 00:01:00.
    QTest::newRow("milliseconds dropped, not carried") << qint64(59'999) << "00:00:59";
    QTest::newRow("a minute and a second and a half") << qint64(61'500) << "00:01:01";
    QTest::newRow("an hour") << qint64(3'600'000) << "01:00:00";
    // 360,000,000 / 3,600,000 is 100 hours, so the hours field grows to three digits and has no
    // day to carry into.
    QTest::newRow("hours never wrap") << qint64(360'000'000) << "100:00:00";
}

// Uses the long clip because the 100-hour row lies far outside the short one. The detour adds 2 h
// 7 min 34 s, so the zero row first stands at 02:07:34 and cannot pass on a label that was never
// updated.
void TestTransport::clock_labels()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    SubtitleEditor window;
    CHECKED(window_shown(window));
    CHECKED(open_clip(window, long_clip, 3'000'000'000));
    // Start elsewhere, so that the label has to change to the row's text.
    CHECKED(pause_at(window, ms + 7'654'321));
    CHECKED(pause_at(window, ms));
    QTRY_COMPARE_WITH_TIMEOUT(text_of(window, "current_time_label"), text, patience);
    // 3,000,000,000 ms are 3,000,000 s: 833 hours take 2,998,800 of them and the other 1,200 are
    // 20 minutes.
    QCOMPARE(text_of(window, "duration_label"), QStringLiteral("833:20:00"));
}

// The state before the click. With no_video no file is opened at all; stopped is what opening the
// clip leaves, so it needs no further step.
enum class From { no_video, stopped, playing, paused };

// The four starting states are crossed with both buttons. The play button is a toggle, hence the
// paused result when it is pressed while playing.
void TestTransport::transport_data()
{
    QTest::addColumn<From>("from");
    QTest::addColumn<QByteArray>("pressed");
    QTest::addColumn<State>("expected");
    QTest::addColumn<bool>("rewound"); // stopped by the click, not by the end of the clip
    const QByteArray play = "play_button";
    const QByteArray stop = "stop_button";
    QTest::newRow("no video: play") << From::no_video << play << QMediaPlayer::StoppedState << false;
    QTest::newRow("no video: stop") << From::no_video << stop << QMediaPlayer::StoppedState << true;
    QTest::newRow("stopped: play") << From::stopped << play << QMediaPlayer::PlayingState << false;
    QTest::newRow("stopped: stop") << From::stopped << stop << QMediaPlayer::StoppedState << true;
    QTest::newRow("playing: pause") << From::playing << play << QMediaPlayer::PausedState << false;
    QTest::newRow("playing: stop") << From::playing << stop << QMediaPlayer::StoppedState << true;
    QTest::newRow("paused: play") << From::paused << play << QMediaPlayer::PlayingState << false;
    QTest::newRow("paused: stop") << From::paused << stop << QMediaPlayer::StoppedState << true;
}

// Checks the button's text at three moments: right after the click, when the expected state is
// reached, and some ticks later. The reports are recorded as well, so a wrong text in a passing
// state is found even if the final one is right.
void TestTransport::transport()
{
    QFETCH(From, from);
    QFETCH(QByteArray, pressed);
    QFETCH(State, expected);
    QFETCH(bool, rewound);
    SubtitleEditor window;
    CHECKED(window_shown(window));
    QMediaPlayer *media = player(window);
    if (from != From::no_video)
        CHECKED(open_clip(window, clip, clip_ms));
    if (from == From::playing)
        CHECKED(reach(window, QMediaPlayer::PlayingState));
    if (from == From::paused)
        CHECKED(reach(window, QMediaPlayer::PausedState));

    // Connected after the window's own handler, so each report sees the text that handler left.
    QList<State> reports;
    QStringList texts_at_report;
    // Both lists grow together, so the same index gives a state and the text shown when it was
    // reported.
    connect(media, &QMediaPlayer::playbackStateChanged, &window, [&](State state) {
        reports << state;
        texts_at_report << button(window, "play_button")->text();
    });
    // Must be read before the click, as it is the text expected afterwards if the backend has not
    // reported by then.
    const QString before = button(window, "play_button")->text();

    // A backend may report a new state within the click or later. If a click on Pause has already
    // brought PausedState, the text must match that; with no report yet it must still be the one
    // from before.
    click_button(window, pressed.constData());
    // The click itself leaves the text alone; only a report changes it.
    QCOMPARE(button(window, "play_button")->text(), reports.isEmpty() ? before : button_text_for(reports.last()));

    QTRY_COMPARE_WITH_TIMEOUT(media->playbackState(), expected, patience);
    QTRY_COMPARE_WITH_TIMEOUT(button(window, "play_button")->text(), button_text_for(expected), patience);
    // Stop returns the player to the start. The rows that play or pause leave it at a position
    // that depends on timing, so nothing is claimed for them.
    if (rewound)
        QCOMPARE(media->position(), qint64(0));
    // A state that was only passed through would satisfy the waits above, so the comparisons are
    // repeated after some ticks, now without waiting.
    CHECKED(wait_ticks(window, 3));
    QCOMPARE(media->playbackState(), expected);
    QCOMPARE(button(window, "play_button")->text(), button_text_for(expected));
    for (qsizetype i = 0; i < reports.size(); ++i)
        QCOMPARE(texts_at_report.at(i), button_text_for(reports.at(i)));
    QCOMPARE(button(window, "stop_button")->text(), QStringLiteral("\u23F9 Stop"));

    if (from == From::no_video) {
        // A player without a source reports nothing, so nothing in the row changes.
        QVERIFY(reports.isEmpty());
        QCOMPARE(text_of(window, "current_time_label"), QStringLiteral("00:00"));
        QCOMPARE(text_of(window, "duration_label"), QStringLiteral("00:00"));
    }
}

// Starts 800 ms before the end, which keeps the test short and still leaves time to see the
// button's text while playing.
void TestTransport::end_of_media()
{
    SubtitleEditor window;
    CHECKED(window_shown(window));
    CHECKED(open_clip(window, clip, clip_ms));
    CHECKED(pause_at(window, clip_ms - 800));
    QSignalSpy positions(player(window), &QMediaPlayer::positionChanged);
    click_button(window, "play_button");
    QTRY_COMPARE_WITH_TIMEOUT(button(window, "play_button")->text(), pause_text, patience);

    // The player stops by itself at the end; the button follows that report as it does a click's.
    QTRY_COMPARE_WITH_TIMEOUT(player(window)->playbackState(), QMediaPlayer::StoppedState, patience);
    QCOMPARE(button(window, "play_button")->text(), play_text);
    QVERIFY(!positions.isEmpty());
    // The position reported last is taken from the spy and not assumed to be the clip's length or
    // zero. What is tested is that the handle and the label agree with that report.
    const qint64 last = positions.last().first().toLongLong();
    QCOMPARE(slider(window)->value(), int(last));
    QCOMPARE(text_of(window, "current_time_label"), clock(last));
    QCOMPARE(text_of(window, "duration_label"), QStringLiteral("00:00:10"));
}

void TestTransport::drag_data()
{
    QTest::addColumn<State>("begun_in");
    // Every row follows an earlier drag while playing, which left was_playing true.
    QTest::newRow("begun while playing") << QMediaPlayer::PlayingState;
    QTest::newRow("begun while paused") << QMediaPlayer::PausedState;
    QTest::newRow("begun while stopped") << QMediaPlayer::StoppedState;
}

// Pressing the handle has to record afresh whether the player was playing. In the paused and
// stopped rows the flag is still true from the earlier drag; if the press did not clear it, the
// release would start playback.
void TestTransport::drag()
{
    QFETCH(State, begun_in);
    const bool playing = begun_in == QMediaPlayer::PlayingState;
    SubtitleEditor window;
    CHECKED(window_shown(window));
    QMediaPlayer *media = player(window);
    CHECKED(open_clip(window, clip, clip_ms));
    // Gives the Next button entries to go to.
    CHECKED(load_entries(window, dir.path(), QStringLiteral("drag.srt"), four_entries()));

    CHECKED(reach(window, QMediaPlayer::PlayingState));
    CHECKED(drag_while_playing(window, 1500));
    QVERIFY(Probe::was_playing(window));
    CHECKED(reach(window, begun_in));
    // Next turns manual navigation on, so that the release has something to clear. A drag begun
    // while playing ends with the flag off; one begun while paused or stopped leaves it on.
    click_button(window, "next_button");
    QVERIFY(Probe::manual_navigation(window));

    HandleDrag drag(slider(window));
    CHECKED(drag.press());
    QCOMPARE(Probe::was_playing(window), playing);
    if (playing) {
        QTRY_COMPARE_WITH_TIMEOUT(media->playbackState(), QMediaPlayer::PausedState, patience);
        QCOMPARE(button(window, "play_button")->text(), play_text);
    }
    // Read only after the pause has taken effect in the playing row, since the position would
    // otherwise go on changing and could not be compared later.
    const qint64 held = media->position();
    CHECKED(drag.move_to(7000));
    // Read back from the slider instead of taken as 7,000, because one pixel of the handle's way
    // may stand for several milliseconds.
    const int dropped = slider(window)->value();
    // With more than a second between the two, a player that stayed cannot be mistaken for one
    // that followed the handle.
    QVERIFY(qAbs(dropped - held) > 1000);

    // While the handle is held the player stays where it was and the handle stays under the mouse.
    CHECKED(wait_ticks(window, 3));
    QCOMPARE(media->position(), held);
    QCOMPARE(media->playbackState(), playing ? QMediaPlayer::PausedState : begun_in);
    QCOMPARE(slider(window)->value(), dropped);

    // The spies start just before the release, so their first entries belong to it and not to the
    // press or the move.
    QSignalSpy positions(media, &QMediaPlayer::positionChanged);
    QSignalSpy states(media, &QMediaPlayer::playbackStateChanged);
    CHECKED(drag.release());
    if (playing) {
        QTRY_COMPARE_WITH_TIMEOUT(media->playbackState(), QMediaPlayer::PlayingState, patience);
        QTRY_VERIFY_WITH_TIMEOUT(!positions.isEmpty(), patience);
        // The first position reported must be the dropped one: a report from the old position
        // would show that playback resumed before the seek.
        QCOMPARE(positions.first().first().toLongLong(), qint64(dropped));
        QCOMPARE(button(window, "play_button")->text(), pause_text);
        QVERIFY(!Probe::manual_navigation(window));
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(media->position(), qint64(dropped), patience);
        CHECKED(wait_ticks(window, 3));
        // The list of changes is searched because a short spell of playing would not show in the
        // final state.
        for (const QList<QVariant> &report : states)
            QVERIFY(report.first().value<State>() != QMediaPlayer::PlayingState);
        QCOMPARE(media->playbackState(), begun_in);
        QCOMPARE(media->position(), qint64(dropped));
        QCOMPARE(button(window, "play_button")->text(), play_text);
        QVERIFY(!Probe::was_playing(window));
        QVERIFY(Probe::manual_navigation(window));
    }
}

// The expected values follow from a single step of 1 and a page step of 10, so Right gives 5,001
// and Page Up 5,010. A wheel delta of 120 is one notch, which scrolls three single steps at three
// lines per notch: 5,003.
void TestTransport::keys_and_wheel_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("wheel");
    QTest::addColumn<int>("handle"); // where the handle goes, from 5,000 ms

    QTest::newRow("Right") << int(Qt::Key_Right) << 0 << 5001;
    QTest::newRow("Left") << int(Qt::Key_Left) << 0 << 4999;
    QTest::newRow("Up") << int(Qt::Key_Up) << 0 << 5001;
    QTest::newRow("Down") << int(Qt::Key_Down) << 0 << 4999;
    QTest::newRow("Page Up") << int(Qt::Key_PageUp) << 0 << 5010;
    QTest::newRow("Page Down") << int(Qt::Key_PageDown) << 0 << 4990;
    QTest::newRow("Home") << int(Qt::Key_Home) << 0 << 0;
    QTest::newRow("End") << int(Qt::Key_End) << 0 << int(clip_ms);
    QTest::newRow("wheel up") << 0 << 120 << 5003;
    QTest::newRow("wheel down") << 0 << -120 << 4997;
}

// Keys and the wheel move only the handle, unlike a drag, which seeks on release. The player is
// paused so that no position report moves the handle in between.
void TestTransport::keys_and_wheel()
{
    QFETCH(int, key);
    QFETCH(int, wheel);
    QFETCH(int, handle);
    SubtitleEditor window;
    CHECKED(window_shown(window));
    QMediaPlayer *media = player(window);
    QSlider *time_slider = slider(window);
    CHECKED(open_clip(window, clip, clip_ms));
    CHECKED(pause_at(window, 5000));

    // Created after the seek to 5,000 ms, whose own reports would otherwise be counted as caused
    // by the key or the wheel.
    QSignalSpy positions(media, &QMediaPlayer::positionChanged);
    // A key of 0 marks the wheel rows, which have no key to press.
    if (key) {
        QTest::keyClick(time_slider, Qt::Key(key));
    } else {
        const QPointF at = time_slider->rect().center();
        QWheelEvent event(at, time_slider->mapToGlobal(at), QPoint(), QPoint(0, wheel), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(time_slider, &event);
    }
    QCOMPARE(time_slider->value(), handle);

    // The player does not move, and so reports nothing that would set the handle back.
    CHECKED(wait_ticks(window, 3));
    QCOMPARE(media->position(), qint64(5000));
    QCOMPARE(media->playbackState(), QMediaPlayer::PausedState);
    QCOMPARE(time_slider->value(), handle);
    QVERIFY(positions.isEmpty());

    // The next position report puts the handle back where the player is.
    click_button(window, "play_button");
    QTRY_VERIFY_WITH_TIMEOUT(!positions.isEmpty(), patience);
    const qint64 reported = positions.last().first().toLongLong();
    // In the Home row the handle stands at 0, yet playback goes on from 5,000 ms: the player's
    // position decides, not the handle's.
    QVERIFY(reported >= 5000);
    QCOMPARE(time_slider->value(), int(reported));
}

// Media longer than the slider's 32-bit values hold: the slider is clamped, the clock labels stay exact.
void TestTransport::long_media_data()
{
    QTest::addColumn<bool>("very_long");
    QTest::addColumn<qint64>("position");
    QTest::addColumn<int>("handle");
    QTest::addColumn<QString>("duration_text");
    QTest::addColumn<QString>("position_text");

    QTest::newRow("below the slider's limit") << false << qint64(2'000'000'000) << 2'000'000'000 << "833:20:00"
                                              << "555:33:20";
    QTest::newRow("at the slider's limit") << false << qint64(int_max) << int_max << "833:20:00"
                                           << "596:31:23";
    // This position is in the same second as the one before, so the text is equal and only the
    // slider is put to the test: cut to an int, 2,147,483,648 would become negative.
    QTest::newRow("just beyond it") << false << qint64(int_max) + 1 << int_max << "833:20:00"
                                    << "596:31:23";
    QTest::newRow("far beyond it") << false << qint64(2'500'000'000) << int_max << "833:20:00"
                                   << "694:26:40";
    // Cut to 32 bits these would read as 32,704 and 5,000 ms.
    QTest::newRow("beyond 32 bits") << true << (qint64(1) << 32) + 5000 << int_max << "1193:03:20"
                                    << "1193:02:52";
}

// The seek goes through the player because the slider cannot express the positions beyond its
// limit.
void TestTransport::long_media()
{
    QFETCH(bool, very_long);
    QFETCH(qint64, position);
    QFETCH(int, handle);
    QFETCH(QString, duration_text);
    QFETCH(QString, position_text);
    const qint64 duration = very_long ? very_long_ms : 3'000'000'000;
    SubtitleEditor window;
    CHECKED(window_shown(window));
    CHECKED(open_clip(window, very_long ? very_long_clip : long_clip, duration));
    QCOMPARE(text_of(window, "duration_label"), duration_text);
    QCOMPARE(slider(window)->minimum(), 0);
    // Both clips are longer than an int holds, so the maximum is the same for either.
    QCOMPARE(slider(window)->maximum(), int_max);

    // Paused first, so that the position stands still and can be compared to the millisecond.
    player(window)->pause();
    QTRY_COMPARE_WITH_TIMEOUT(player(window)->playbackState(), QMediaPlayer::PausedState, patience);
    player(window)->setPosition(position);
    QTRY_COMPARE_WITH_TIMEOUT(text_of(window, "current_time_label"), position_text, patience);
    QCOMPARE(player(window)->position(), position);
    QCOMPARE(slider(window)->value(), handle);
    QCOMPARE(text_of(window, "duration_label"), duration_text);
}

// A Matroska header that claims more than its streams hold. GStreamer takes the header's word; FFmpeg measures the
// streams. Either way the labels and the slider show what the player reports.
void TestTransport::duration_of_header_or_streams()
{
    const QString path = dir.filePath(QStringLiteral("claims_long.mkv"));
    CHECKED(make_clip_claiming(path, 3'000'000'000));
    SubtitleEditor window;
    CHECKED(window_shown(window));
    QMediaPlayer *media = player(window);
    // Opened without an expected duration, which differs between the backends here.
    CHECKED(open_video(window, path));
    QTRY_COMPARE_WITH_TIMEOUT(media->mediaStatus(), QMediaPlayer::LoadedMedia, patience);
    QTRY_VERIFY_WITH_TIMEOUT(media->duration() > 0, patience);
    if (media_backend() == Backend::gstreamer) {
        QTRY_COMPARE_WITH_TIMEOUT(media->duration(), qint64(3'000'000'000), patience);
    } else {
        // Two seconds of picture, and of sound with the AAC encoder's padding.
        QVERIFY2(media->duration() >= 2000 && media->duration() < 2100, qPrintable(QString::number(media->duration())));
    }
    QTRY_COMPARE_WITH_TIMEOUT(text_of(window, "duration_label"), clock(media->duration()), patience);
    // The smaller value is chosen in 64 bits and only then narrowed: 3,000,000,000 becomes the int
    // maximum, while some 2,000 ms pass unchanged.
    QCOMPARE(slider(window)->maximum(), int(qMin<qint64>(media->duration(), int_max)));
}

enum class Made { bytes, cut_before_index, cut_after_index, missing };

void TestTransport::unplayable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Made>("made");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("gstreamer_fails");
    QTest::addColumn<bool>("ffmpeg_fails");

    QByteArray noise(200'000, '\0');
    for (qsizetype i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + (i >> 5) * 104'729) & 0xff);
    const QByteArray none;
    QTest::newRow("text named .mp4") << "letter.mp4" << Made::bytes
                                     << QByteArray("Dear Sir,\nthis is a letter, not a video.\n") << true << true;
    QTest::newRow("noise") << "noise.mp4" << Made::bytes << noise << true << true;
    QTest::newRow("empty file") << "empty.mp4" << Made::bytes << QByteArray("") << true << true;
    // ffmpeg writes an MP4's index after the streams: cut in half, the file has none.
    QTest::newRow("MP4 cut before its index") << "cut.mp4" << Made::cut_before_index << none << true << true;
    // With the index first, both backends play the half that is there and stop at its end as at the end of media.
    QTest::newRow("MP4 cut after its index") << "cut_fast.mp4" << Made::cut_after_index << none << false << false;
    QTest::newRow("missing file") << "gone.mp4" << Made::missing << none << true << true;
    // FFmpeg finds the content's format whatever the name says: SubRip text, a stream of subtitles alone, which it
    // opens and plays without picture or sound; GStreamer finds no type for it.
    QTest::newRow("SubRip text") << "text.mkv" << Made::bytes
                                 << QByteArray("1\n00:00:01,000 --> 00:00:02,000\nnot a video\n") << true << false;
}

// A video that cannot be played says so in an error box that names the file and the player's reason, and Play then
// says so again instead of claiming to play; what a backend opens keeps the controls as the player reports.
void TestTransport::unplayable()
{
    QFETCH(QString, name);
    QFETCH(Made, made);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, gstreamer_fails);
    QFETCH(bool, ffmpeg_fails);
    const bool fails = media_backend() == Backend::gstreamer ? gstreamer_fails : ffmpeg_fails;
    const QString path = dir.filePath(name);
    switch (made) {
    case Made::bytes:
        QVERIFY(write_file(path, bytes));
        break;
    case Made::cut_before_index:
    case Made::cut_after_index: {
        const QString whole = dir.filePath(QStringLiteral("whole_") + name);
        QStringList arguments{"-f",       "lavfi",   "-i",       "testsrc=duration=10:size=320x240:rate=25",
                              "-f",       "lavfi",   "-i",       "sine=duration=10",
                              "-c:v",     "libx264", "-c:a",     "aac",
                              "-pix_fmt", "yuv420p", "-shortest"};
        if (made == Made::cut_after_index)
            arguments << "-movflags"
                      << "+faststart";
        CHECKED(make_media(arguments << whole));
        const QByteArray all = file_bytes(whole);
        QVERIFY(write_file(path, all.left(all.size() / 2)));
        break;
    }
    case Made::missing:
        // Chosen in the dialog, gone before the player opens it, as on a drive just removed.
        QVERIFY(write_file(path, file_bytes(clip)));
        break;
    }
    SubtitleEditor window;
    CHECKED(window_shown(window));
    QMediaPlayer *media = player(window);
    QSignalSpy durations(media, &QMediaPlayer::durationChanged);
    QSignalSpy positions(media, &QMediaPlayer::positionChanged);
    QStringList reasons;
    connect(media, &QMediaPlayer::errorOccurred, &window,
            [&](QMediaPlayer::Error, const QString &reason) { reasons << reason; });

    const auto consistent = [&] {
        QCOMPARE(button(window, "play_button")->text(), button_text_for(media->playbackState()));
        QCOMPARE(text_of(window, "duration_label"),
                 durations.isEmpty() ? QStringLiteral("00:00") : clock(media->duration()));
        if (positions.isEmpty() && durations.isEmpty())
            QCOMPARE(text_of(window, "current_time_label"), QStringLiteral("00:00"));
        else if (media->playbackState() != QMediaPlayer::PlayingState)
            QCOMPARE(text_of(window, "current_time_label"), clock(media->position()));
        QVERIFY(!QApplication::activeModalWidget());
    };
    const auto box_text = [&] {
        return QStringLiteral("Failed to play video: %1: %2").arg(QDir::toNativeSeparators(path), reasons.value(0));
    };

    auto box = std::make_shared<BoxSeen>();
    auto dialog = std::make_shared<DialogSeen>();
    answer_file_dialog(dialog, path, [&] {
        if (made == Made::missing)
            connect(qobject_cast<QFileDialog *>(QApplication::activeModalWidget()), &QFileDialog::fileSelected, &window,
                    [&] { QVERIFY(QFile::remove(path)); });
    });
    action(window, "open_video_action")->trigger();
    QVERIFY(dialog->accepted);
    QCOMPARE(QFileInfo::exists(path), made != Made::missing);
    if (fails) {
        // GStreamer now and then loses the error of the file cut before its index and stays silent: the window's
        // watch then brings the box, in its own words.
        const int opening = SubtitleEditorProbe::video_open_timer(window)->interval();
        const QPointer<QTimer> answer = close_next_box(box, {}, opening + patience);
        QTRY_VERIFY2_WITH_TIMEOUT(box->shown,
                                  reasons.isEmpty() ? "the player reported nothing"
                                                    : qPrintable("no box for the player's report: " + reasons.first()),
                                  opening + patience);
        const bool silent = reasons.isEmpty();
        if (silent) {
            QCOMPARE(media_backend(), Backend::gstreamer);
            reasons << silence_reason(opening);
        }
        QVERIFY(!reasons.first().isEmpty());
        QCOMPARE(box->title, QStringLiteral("Error"));
        QCOMPARE(box->icon, QMessageBox::Critical);
        QCOMPARE(box->text, box_text());
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), patience);
        // The backend's later reports of the same failure bring no second box.
        CHECKED(wait_ticks(window, 5));
        QVERIFY(!QApplication::activeModalWidget());
        if (silent)
            QVERIFY(media->mediaStatus() == QMediaPlayer::NoMedia ||
                    media->mediaStatus() == QMediaPlayer::LoadingMedia);
        else
            QCOMPARE(media->mediaStatus(), QMediaPlayer::InvalidMedia);
        QVERIFY(!media->hasVideo());
        CHECKED(consistent());

        // Play says it again, and the player is not told to play what it cannot.
        QSignalSpy states(media, &QMediaPlayer::playbackStateChanged);
        auto again = std::make_shared<BoxSeen>();
        close_next_box(again, {}, patience);
        click_button(window, "play_button");
        QTRY_VERIFY_WITH_TIMEOUT(again->shown, patience);
        QCOMPARE(again->text, box_text());
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), patience);
        CHECKED(wait_ticks(window, 3));
        QVERIFY(states.isEmpty());
        QCOMPARE(media->playbackState(), QMediaPlayer::StoppedState);
        QCOMPARE(button(window, "play_button")->text(), play_text);
        CHECKED(consistent());
    } else if (made == Made::cut_after_index) {
        QTRY_COMPARE_WITH_TIMEOUT(media->mediaStatus(), QMediaPlayer::LoadedMedia, patience);
        QVERIFY(media->hasVideo());
        CHECKED(pause_at(window, 4000));
        click_button(window, "play_button");
        QTRY_COMPARE_WITH_TIMEOUT(button(window, "play_button")->text(), pause_text, patience);
        QTRY_COMPARE_WITH_TIMEOUT(media->mediaStatus(), QMediaPlayer::EndOfMedia, patience);
        QTRY_COMPARE_WITH_TIMEOUT(button(window, "play_button")->text(), play_text, patience);
        CHECKED(consistent());
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(media->mediaStatus(), QMediaPlayer::LoadedMedia, patience);
        QVERIFY(!media->hasVideo());
        QVERIFY(!media->hasAudio());
        CHECKED(consistent());
        click_button(window, "play_button");
        QTRY_COMPARE_WITH_TIMEOUT(media->playbackState(), QMediaPlayer::PlayingState, patience);
        CHECKED(wait_ticks(window, 3));
        CHECKED(consistent());
    }
    QCOMPARE(reasons.isEmpty(), !fails);

    click_button(window, "stop_button");
    QTRY_COMPARE_WITH_TIMEOUT(media->playbackState(), QMediaPlayer::StoppedState, patience);
    CHECKED(wait_ticks(window, 2));
    CHECKED(consistent());

    // The window goes on working: the clip opened next plays, without a box.
    CHECKED(open_clip(window, clip, clip_ms));
    CHECKED(reach(window, QMediaPlayer::PlayingState));
    QVERIFY(!QApplication::activeModalWidget());
}

// GStreamer may lose the error of a file that fails while it is still being put together, and then reports nothing
// at all; the window hears nothing here either while the player's signals are blocked. It says so, once, when the
// player has been silent too long.
void TestTransport::unanswered()
{
    const QString path = dir.filePath(QStringLiteral("silent.mp4"));
    QVERIFY(write_file(path, QByteArray("Dear Sir,\nthis is a letter, not a video.\n")));
    SubtitleEditor window;
    CHECKED(window_shown(window));
    QMediaPlayer *media = player(window);
    const QTimer *opening = SubtitleEditorProbe::video_open_timer(window);
    QSignalSpy sources(media, &QMediaPlayer::sourceChanged);

    auto dialog = std::make_shared<DialogSeen>();
    answer_file_dialog(dialog, path, [&] { media->blockSignals(true); });
    action(window, "open_video_action")->trigger();
    QVERIFY(dialog->accepted);
    QTRY_COMPARE_WITH_TIMEOUT(media->mediaStatus(), QMediaPlayer::InvalidMedia, patience);
    CHECKED(wait_ticks(window, 3));
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(opening->isActive());

    auto box = std::make_shared<BoxSeen>();
    close_next_box(box, {}, opening->interval() + patience);
    QTRY_VERIFY_WITH_TIMEOUT(box->shown, opening->interval() + patience);
    media->blockSignals(false);
    const QString text = QStringLiteral("Failed to play video: %1: %2")
                             .arg(QDir::toNativeSeparators(path), silence_reason(opening->interval()));
    QCOMPARE(box->title, QStringLiteral("Error"));
    QCOMPARE(box->icon, QMessageBox::Critical);
    QCOMPARE(box->text, text);
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), patience);
    QVERIFY(!opening->isActive());
    CHECKED(wait_ticks(window, 5));
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(media->playbackState(), QMediaPlayer::StoppedState);

    auto again = std::make_shared<BoxSeen>();
    close_next_box(again, {}, patience);
    click_button(window, "play_button");
    QTRY_VERIFY_WITH_TIMEOUT(again->shown, patience);
    QCOMPARE(again->text, text);
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), patience);
    QCOMPARE(media->playbackState(), QMediaPlayer::StoppedState);

    // A video that answers stops the watch: no box comes after it has opened.
    CHECKED(open_clip(window, clip, clip_ms));
    QVERIFY(!opening->isActive());
    QCOMPARE(sources.size(), 1); // the silent file's went unheard
    CHECKED(reach(window, QMediaPlayer::PlayingState));
    QVERIFY(!QApplication::activeModalWidget());
}

// A video that opens after the window stopped waiting for it (a slow drive) plays after all.
void TestTransport::answered_late()
{
    SubtitleEditor window;
    CHECKED(window_shown(window));
    QMediaPlayer *media = player(window);
    const QTimer *opening = SubtitleEditorProbe::video_open_timer(window);

    auto dialog = std::make_shared<DialogSeen>();
    answer_file_dialog(dialog, clip, [&] { media->blockSignals(true); });
    action(window, "open_video_action")->trigger();
    QVERIFY(dialog->accepted);
    auto box = std::make_shared<BoxSeen>();
    close_next_box(box, {}, opening->interval() + patience);
    QTRY_VERIFY_WITH_TIMEOUT(box->shown, opening->interval() + patience);
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), patience);
    media->blockSignals(false);
    QCOMPARE(media->mediaStatus(), QMediaPlayer::LoadedMedia);

    emit media->mediaStatusChanged(media->mediaStatus());
    click_button(window, "play_button");
    CHECKED(reach(window, QMediaPlayer::PlayingState));
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(button(window, "play_button")->text(), pause_text);
}

// Creates the application object that the widgets need before it runs the tests. The moc output is
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestTransport)
#include "tst_transport.moc"
