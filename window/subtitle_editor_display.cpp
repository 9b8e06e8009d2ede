// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#include "subtitle_editor.h"

#include "display_format.h"

#include <QLabel>
#include <QTextEdit>

// Shows the current entry in the display line, the counter and the entry editor, and steps between
// entries. A step changes current_subtitle_index first, then refreshes the view through
// update_subtitle_display, as a load does, and last moves the player to the entry's start. An
// index outside a filled list leaves the view as it was and seeks nothing.
bool SubtitleEditor::current_index_in_range() const
{
    return current_subtitle_index >= 0 && current_subtitle_index < subtitles.size();
}

void SubtitleEditor::show_display_line(const QString &text)
{
    // replace works in place, so it runs on a copy and the caller's text keeps its line feeds.
    const QString one_line = QString(text).replace(u'\n', u' ');
    // Changing the format lays the label's old text out again, so the old text goes first.
    const Qt::TextFormat format = display_text_format(one_line);
    if (subtitle_display->textFormat() != format) {
        subtitle_display->clear();
        subtitle_display->setTextFormat(format);
    }
    subtitle_display->setText(shortened_for_display(one_line));
}

void SubtitleEditor::update_subtitle_display()
{
    if (subtitles.isEmpty()) {
        show_display_line(QStringLiteral("No subtitle loaded"));
        subtitle_info->setText(QStringLiteral("0 / 0"));
        subtitle_editor->clear_text();
        announce_current_subtitle();
        return;
    }
    if (!current_index_in_range())
        return;

    // A copy: setting the editor's text runs its change handler, which stores into this very entry.
    const QString text = subtitles.at(current_subtitle_index).text;
    show_display_line(text);
    subtitle_info->setText(QStringLiteral("%1 / %2").arg(current_subtitle_index + 1).arg(subtitles.size()));
    subtitle_editor->show_text(text);
    // Comes last because the announcement is built from what the display line and the counter now
    // hold.
    announce_current_subtitle();
}

void SubtitleEditor::previous_subtitle()
{
    if (current_subtitle_index > 0) {
        manual_navigation = true;
        --current_subtitle_index;
        update_subtitle_display();
        seek_to_current_subtitle();
    }
}

void SubtitleEditor::next_subtitle()
{
    // The size is signed: with no entries, index 0 is compared with -1 and nothing steps.
    if (current_subtitle_index < subtitles.size() - 1) {
        manual_navigation = true;
        ++current_subtitle_index;
        update_subtitle_display();
        seek_to_current_subtitle();
    }
}

void SubtitleEditor::seek_to_current_subtitle()
{
    if (current_index_in_range())
        media_player->setPosition(subtitles.at(current_subtitle_index).start_time);
}
