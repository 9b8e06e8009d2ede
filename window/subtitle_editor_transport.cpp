// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#include "subtitle_editor.h"

#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <limits>

namespace {

// The slider holds 32-bit values; the player's times are 64-bit.
int slider_value(qint64 ms)
{
    // A bare cast would wrap: 3000000000 ms would turn negative, whereas the clamp yields
    // 2147483647.
    return int(std::clamp<qint64>(ms, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

void SubtitleEditor::toggle_play_pause()
{
    // Told to play a video it could not open, a backend may report that it plays, with nothing to show.
    if (!video_error.isEmpty()) {
        report_video_error();
        return;
    }
    if (media_player->playbackState() == QMediaPlayer::PlayingState)
        media_player->pause();
    else
        media_player->play();
}

void SubtitleEditor::stop_video()
{
    media_player->stop();
}

void SubtitleEditor::slider_pressed()
{
    // Read before pause() below, which changes the state that slider_released() needs to know
    // about.
    const QMediaPlayer::PlaybackState state = media_player->playbackState();
    // A press while stopped records false too, so that a drag begun then never starts playback.
    was_playing = state == QMediaPlayer::PlayingState;
    if (was_playing)
        media_player->pause();
}

void SubtitleEditor::slider_released()
{
    // The seek comes before play(), so that playback resumes from the chosen place.
    media_player->setPosition(time_slider->value());
    if (was_playing)
        media_player->play();
}

void SubtitleEditor::update_position(qint64 position)
{
    // Only the slider gets the clamped value; the labels show the full 64-bit position.
    move_slider_for_playback(slider_value(position));
    update_time_labels(position);
}

void SubtitleEditor::update_duration(qint64 duration)
{
    time_slider->setRange(0, slider_value(duration));
    update_time_labels(media_player->position());
}

void SubtitleEditor::update_play_button(QMediaPlayer::PlaybackState state)
{
    if (state == QMediaPlayer::PlayingState) {
        set_play_button_text(QStringLiteral("\u23F8 Pause"), QStringLiteral("Pause"));
        // While this flag is set, update_current_subtitle() ignores positions unless playing;
        // clearing it lets tracking go on after a later pause.
        manual_navigation = false;
    } else {
        set_play_button_text(QStringLiteral("\u25B6 Play"), QStringLiteral("Play"));
    }
}

void SubtitleEditor::update_time_labels(qint64 position)
{
    // Asked of the player at each call, so position and duration changes both refresh both labels.
    const qint64 duration = media_player->duration();
    current_time_label->setText(format_time(position));
    duration_label->setText(format_time(duration));
}

QString SubtitleEditor::format_time(qint64 ms)
{
    // Divisions drop the remainder: 3725999 ms gives 3725 s, 62 min and 1 h, shown as 01:02:05.
    // Hours don't wrap and may take more than two digits.
    const qint64 seconds = ms / 1000;
    const qint64 minutes = seconds / 60;
    const qint64 hours = minutes / 60;
    return QStringLiteral("%1:%2:%3")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void SubtitleEditor::show_video_error(QMediaPlayer::Error error, const QString &reason)
{
    // A backend reports one failure several times, the later ones in vaguer words; a report still queued when another
    // video was opened belongs to the one before.
    if (error == QMediaPlayer::NoError || media_player->error() == QMediaPlayer::NoError || !video_error.isEmpty())
        return;
    video_error = reason.isEmpty() ? media_player->errorString() : reason;
    fail_video();
}

void SubtitleEditor::fail_video()
{
    video_open_timer->stop();
    if (media_player->playbackState() != QMediaPlayer::StoppedState)
        media_player->stop();
    report_video_error();
}

void SubtitleEditor::watch_video_opening(QMediaPlayer::MediaStatus status)
{
    if (status == QMediaPlayer::NoMedia || status == QMediaPlayer::LoadingMedia)
        return;
    video_open_timer->stop();
    // A video that opens after the watch gave up on it (a slow drive) plays after all.
    if (status == QMediaPlayer::LoadedMedia && media_player->error() == QMediaPlayer::NoError)
        video_error.clear();
}

void SubtitleEditor::video_open_stalled()
{
    // Opening the file again meets the same race as often: the user is told at once.
    if (video_error.isEmpty()) {
        video_error = QStringLiteral("The player did not open it in %1 seconds").arg(video_open_patience_ms / 1000);
        fail_video();
    }
}

void SubtitleEditor::report_video_error()
{
    const QString path = QDir::toNativeSeparators(media_player->source().toLocalFile());
    wait_for_reader();
    QMessageBox::critical(this, QStringLiteral("Error"),
                          QStringLiteral("Failed to play video: %1: %2").arg(path, video_error));
}
