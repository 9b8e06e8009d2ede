// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#include "subtitle_editor.h"

void SubtitleEditor::update_current_subtitle()
{
    if (subtitles.isEmpty())
        return;

    const qint64 position = media_player->position();
    if (media_player->playbackState() != QMediaPlayer::PlayingState && manual_navigation)
        return;

    // The first entry in list order whose span holds the position, both bounds inclusive.
    for (qsizetype i = 0; i < subtitles.size(); ++i) {
        const SubtitleEntry &entry = subtitles.at(i);
        if (entry.start_time <= position && position <= entry.end_time) {
            if (i != current_subtitle_index) {
                current_subtitle_index = i;
                tracking_change = true;
                update_subtitle_display();
                tracking_change = false;
            }
            return;
        }
    }
}
