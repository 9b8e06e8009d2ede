// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Playback through the real media backend: clips that ffmpeg makes, the player brought to a state or a position as a
// user would, and drags of the time slider's handle.

#include "window_test_support.h"

#include <QDir>
#include <QLibraryInfo>
#include <QMediaPlayer>
#include <QProcess>
#include <QSignalSpy>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <cstring>

namespace window_test {

// The backend shares the machine with the rest of the suite, so every wait is long; a passing run never comes near.
inline constexpr int patience = 20000;

// The length of the clip make_clip makes.
inline constexpr qint64 clip_ms = 10'000;

inline const QString play_text = QStringLiteral("\u25B6 Play");
inline const QString pause_text = QStringLiteral("\u23F8 Pause");

inline QString button_text_for(QMediaPlayer::PlaybackState state)
{
    return state == QMediaPlayer::PlayingState ? pause_text : play_text;
}

inline QString clock(qint64 ms)
{
    return SubtitleEditorProbe::format_time(ms);
}

inline QMediaPlayer *player(SubtitleEditor &window)
{
    return SubtitleEditorProbe::media_player(window);
}

inline QSlider *slider(SubtitleEditor &window)
{
    return window.findChild<QSlider *>(QStringLiteral("time_slider"));
}

inline void make_media(const QStringList &arguments)
{
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{"-nostdin", "-hide_banner", "-loglevel", "error", "-y"} + arguments);
    QVERIFY2(ffmpeg.waitForStarted(patience), "ffmpeg could not be started; it comes from the Debian package ffmpeg");
    QVERIFY2(ffmpeg.waitForFinished(120'000), "ffmpeg did not finish");
    const QByteArray output = ffmpeg.readAll();
    QVERIFY2(ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0, output.constData());
}

// A test picture with sound, clip_ms long.
inline void make_clip(const QString &path)
{
    CHECKED(
        make_media({"-f", "lavfi", "-i", "testsrc=duration=10:size=320x240:rate=25", "-f", "lavfi", "-i",
                    "sine=duration=10", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", path}));
}

// A Matroska clip really duration ms long (whole seconds): a few black frames, each shown for days, so that every
// backend reports that duration and seeks anywhere inside it. The frames are uncompressed: an H.264 decoder holds
// such few frames back until the end of the stream drains it, and GStreamer's libav decoder, draining while the
// player is torn down, crashes now and then (gst-libav 1.22).
inline void make_long_clip(const QString &path, qint64 duration)
{
    QVERIFY2(duration % 1000 == 0, "a long clip lasts whole seconds");
    const qint64 seconds = duration / 1000;
    // ffmpeg takes frame rates of at most 1,001,000 in numerator and denominator.
    qint64 frames = 1;
    while (seconds % frames != 0 || seconds / frames > 1'000'000)
        ++frames;
    CHECKED(make_media({"-f", "lavfi", "-i",
                        QStringLiteral("color=c=black:s=16x16:r=1/%1:d=%2").arg(seconds / frames).arg(seconds), "-c:v",
                        "rawvideo", "-pix_fmt", "yuv420p", path}));
}

// A two-second Matroska clip whose header claims duration (ms at the default time code scale) while its streams
// last two seconds.
inline void make_clip_claiming(const QString &path, qint64 duration)
{
    CHECKED(
        make_media({"-f", "lavfi", "-i", "testsrc=duration=2:size=160x120:rate=25", "-f", "lavfi", "-i",
                    "sine=duration=2", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", path}));
    QByteArray bytes = file_bytes(path);
    // The segment's Duration element: ID 0x4489, size 8, a big-endian double.
    const qsizetype at = bytes.indexOf(QByteArray("\x44\x89\x88", 3));
    QVERIFY2(at >= 0, "no Duration element in the Matroska header");
    quint64 bits = 0;
    const double value = double(duration);
    std::memcpy(&bits, &value, sizeof bits);
    qToBigEndian(bits, bytes.data() + at + 3);
    QVERIFY(write_file(path, bytes));
}

// The media backend that Qt Multimedia plays through here. Qt 6.4 (Debian 12) plays through GStreamer; from Qt 6.5
// on FFmpeg's backend is the default where it is installed, the only one that Debian 13 ships. QT_MEDIA_BACKEND
// chooses another.
enum class Backend { gstreamer, ffmpeg };

inline Backend media_backend()
{
    const QByteArray chosen = qgetenv("QT_MEDIA_BACKEND");
    if (!chosen.isEmpty())
        return chosen == "ffmpeg" ? Backend::ffmpeg : Backend::gstreamer;
    if (QT_VERSION < QT_VERSION_CHECK(6, 5, 0))
        return Backend::gstreamer;
    const QDir plugins(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/multimedia"));
    return plugins.entryList({QStringLiteral("*ffmpegmediaplugin*")}).isEmpty() ? Backend::gstreamer : Backend::ffmpeg;
}

inline void window_shown(SubtitleEditor &window)
{
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
}

// Waits for n more ticks of the tracking timer: each one has run update_current_subtitle when this returns.
inline void wait_ticks(SubtitleEditor &window, int n)
{
    QSignalSpy ticks(SubtitleEditorProbe::subtitle_timer(window), &QTimer::timeout);
    while (ticks.count() < n)
        QVERIFY2(ticks.wait(patience), "the tracking timer stopped ticking");
}

inline void open_video(SubtitleEditor &window, const QString &path)
{
    auto seen = std::make_shared<DialogSeen>();
    answer_file_dialog(seen, path);
    action(window, "open_video_action")->trigger();
    QVERIFY2(seen->shown, "File > Open Video showed no file dialog");
    QCOMPARE(seen->title, QStringLiteral("Open Video"));
}

// Every playback test needs a backend that plays the clip; without one they fail here instead of being skipped.
inline void check_backend_plays(const QString &clip)
{
    SubtitleEditor window;
    CHECKED(window_shown(window));
    CHECKED(open_video(window, clip));
    QTRY_VERIFY2_WITH_TIMEOUT(player(window)->duration() == clip_ms,
                              "no media backend reported the clip's duration: Qt Multimedia cannot play here",
                              patience);
    player(window)->play();
    QTRY_VERIFY2_WITH_TIMEOUT(player(window)->position() > 0, "the media backend did not play the clip", patience);
}

// Opens a clip through the File menu and waits until the backend has read it and reported its duration.
inline void open_clip(SubtitleEditor &window, const QString &path, qint64 duration)
{
    CHECKED(open_video(window, path));
    QTRY_COMPARE_WITH_TIMEOUT(player(window)->mediaStatus(), QMediaPlayer::LoadedMedia, patience);
    QTRY_COMPARE_WITH_TIMEOUT(player(window)->duration(), duration, patience);
    QTRY_COMPARE_WITH_TIMEOUT(text_of(window, "duration_label"), clock(duration), patience);
}

inline void load_entries(SubtitleEditor &window, const QString &dir, const QString &name,
                         const QList<SubtitleEntry> &entries)
{
    const QString path = dir + u'/' + name;
    QVERIFY(write_file(path, SRTParser::to_string(entries).toUtf8()));
    QVERIFY2(open_srt(window, path), "File > Open SRT File showed no file dialog");
    QCOMPARE(SubtitleEditorProbe::subtitles(window).size(), entries.size());
}

// Brings the player to state with the two buttons, as a user would.
inline void reach(SubtitleEditor &window, QMediaPlayer::PlaybackState state)
{
    QMediaPlayer *media = player(window);
    switch (state) {
    case QMediaPlayer::StoppedState:
        click_button(window, "stop_button");
        break;
    case QMediaPlayer::PlayingState:
        if (media->playbackState() != QMediaPlayer::PlayingState)
            click_button(window, "play_button");
        break;
    case QMediaPlayer::PausedState:
        if (media->playbackState() != QMediaPlayer::PlayingState) {
            click_button(window, "play_button");
            QTRY_COMPARE_WITH_TIMEOUT(media->playbackState(), QMediaPlayer::PlayingState, patience);
        }
        click_button(window, "play_button");
        break;
    }
    QTRY_COMPARE_WITH_TIMEOUT(media->playbackState(), state, patience);
    QTRY_COMPARE_WITH_TIMEOUT(button(window, "play_button")->text(), button_text_for(state), patience);
}

// Holds the player paused at ms without playing first, so that no tick has tracked anything on the way.
inline void pause_at(SubtitleEditor &window, qint64 ms)
{
    QMediaPlayer *media = player(window);
    media->pause();
    QTRY_COMPARE_WITH_TIMEOUT(media->playbackState(), QMediaPlayer::PausedState, patience);
    media->setPosition(ms);
    QTRY_COMPARE_WITH_TIMEOUT(media->position(), ms, patience);
    QTRY_COMPARE_WITH_TIMEOUT(slider(window)->value(), int(ms), patience);
}

inline QStyleOptionSlider slider_option(QSlider *time_slider)
{
    struct Access : QSlider
    {
        using QSlider::initStyleOption;
    };
    QStyleOptionSlider option;
    (time_slider->*&Access::initStyleOption)(&option);
    return option;
}

inline QRect slider_part(QSlider *time_slider, QStyle::SubControl part)
{
    const QStyleOptionSlider option = slider_option(time_slider);
    return time_slider->style()->subControlRect(QStyle::CC_Slider, &option, part, time_slider);
}

// A drag of the handle as the mouse does it: pressed at its centre, moved, released.
class HandleDrag
{
public:
    explicit HandleDrag(QSlider *dragged) : time_slider(dragged) {}

    void press()
    {
        const QRect handle = slider_part(time_slider, QStyle::SC_SliderHandle);
        grip = handle.center() - handle.topLeft();
        QTest::mousePress(time_slider, Qt::LeftButton, {}, handle.center());
        QVERIFY(time_slider->isSliderDown());
    }

    // Moves the mouse to where the handle shows value; the slider's pixels decide the value it really takes.
    void move_to(int value)
    {
        const QRect groove = slider_part(time_slider, QStyle::SC_SliderGroove);
        const QRect handle = slider_part(time_slider, QStyle::SC_SliderHandle);
        const int span = groove.width() - handle.width();
        const int x = groove.x() +
                      QStyle::sliderPositionFromValue(time_slider->minimum(), time_slider->maximum(), value, span) +
                      grip.x();
        QTest::mouseMove(time_slider, QPoint(x, handle.center().y()));
        const int step = qMax(1, (time_slider->maximum() - time_slider->minimum()) / qMax(1, span));
        QVERIFY2(qAbs(time_slider->value() - value) <= 2 * step, "the handle did not follow the mouse");
    }

    void release()
    {
        QTest::mouseRelease(time_slider, Qt::LeftButton, {},
                            slider_part(time_slider, QStyle::SC_SliderHandle).center());
        QVERIFY(!time_slider->isSliderDown());
    }

private:
    QSlider *time_slider;
    QPoint grip;
};

// A whole drag while the player plays: paused while the handle is held, playing again from the new place after.
inline void drag_while_playing(SubtitleEditor &window, int value)
{
    QMediaPlayer *media = player(window);
    HandleDrag drag(slider(window));
    CHECKED(drag.press());
    QTRY_COMPARE_WITH_TIMEOUT(media->playbackState(), QMediaPlayer::PausedState, patience);
    CHECKED(drag.move_to(value));
    CHECKED(drag.release());
    QTRY_COMPARE_WITH_TIMEOUT(media->playbackState(), QMediaPlayer::PlayingState, patience);
}

// Four entries with gaps between them and none at position 0; the third has two lines.
inline QList<SubtitleEntry> four_entries()
{
    return {SubtitleEntry(1, 1000, 3000, QStringLiteral("one")), SubtitleEntry(2, 3500, 5500, QStringLiteral("two")),
            SubtitleEntry(3, 6000, 7500, QStringLiteral("three\nlines")),
            SubtitleEntry(4, 8000, 9900, QStringLiteral("four"))};
}

} // namespace window_test
