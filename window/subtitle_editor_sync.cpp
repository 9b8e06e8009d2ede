// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#include "subtitle_editor.h"

#include "document_text.h"
#include "editor_text_mirror.h"
#include "entry_text.h"
#include "raw_view_sync.h"
#include "srt_parser.h"
#include "srt_text.h"

#include <QTextEdit>

#include <exception>

void SubtitleEditor::detach_change_handler(QTextEdit *editor)
{
    // The whole signal, not only our handler: no slot may see a change the program makes.
    disconnect(editor, &QTextEdit::textChanged, nullptr, nullptr);
}

void SubtitleEditor::attach_change_handler(QTextEdit *editor)
{
    if (editor == raw_editor)
        connect(raw_editor, &QTextEdit::textChanged, this, &SubtitleEditor::on_raw_edited);
    else
        connect(subtitle_editor, &QTextEdit::textChanged, this, &SubtitleEditor::on_subtitle_edited);
}

SubtitleEditor::DetachedChangeHandlers::DetachedChangeHandlers(SubtitleEditor &owner,
                                                               std::initializer_list<QTextEdit *> detached_editors)
    : window(owner), editors(detached_editors)
{
    for (QTextEdit *editor : editors)
        detach_change_handler(editor);
}

SubtitleEditor::DetachedChangeHandlers::~DetachedChangeHandlers()
{
    for (QTextEdit *editor : editors)
        window.attach_change_handler(editor);
}

QString SubtitleEditor::message_of(const std::exception &error)
{
    return QString::fromLocal8Bit(error.what());
}

void SubtitleEditor::on_subtitle_edited()
{
    if (!current_index_in_range() || subtitle_editor->shows_excerpt())
        return;

    const QString shown = editor_text(subtitle_editor);
    SubtitleEntry &entry = subtitles[current_subtitle_index];
    QString text = subtitle_editor->text_after_edit(entry.text, shown);
    // Whatever the input (keys, paste, drop, input method, undo), the edit arrives here before anything is stored:
    // the editor is amended to the text kept, so that it always shows what the entry holds.
    if (srt::holds_empty_line(text)) {
        const QString kept = without_empty_lines(entry.text, text, subtitle_editor->textCursor().position());
        const DetachedChangeHandlers detached(*this, {subtitle_editor});
        amend_last_edit(subtitle_editor, shown, as_editor_shows(kept));
        text = kept;
    }
    // A change of the current entry sets the editor to the text the entry already has; rewriting the raw view then
    // would throw away what the user is typing there.
    const bool changed = entry.text != text;
    entry.text = text;
    show_display_line(text);
    if (!changed)
        return;
    schedule_recovery_copy();

    const DetachedChangeHandlers detached(*this, {raw_editor});
    try {
        // The entry's block alone, where the raw view holds the writer's layout; the whole text once where not, and
        // at every change while the view's text holds characters it shows as line breaks. Only this entry changed,
        // so the document holds such characters only if it did before or the entry does now.
        const bool held = !raw_text_held.isNull() || holds_characters_shown_as_line_feeds(text);
        if (held || !raw_sync->rewrite_entry(subtitles, current_subtitle_index)) {
            const QString document = SRTParser::to_string(subtitles);
            raw_view_text.replace(raw_editor, document);
            if (held) {
                raw_text_held = document;
                raw_held_history.reset(raw_editor->document(), document);
                raw_sync->lose_entries();
            } else {
                raw_sync->take_written(document, subtitles);
            }
        }
    } catch (const std::exception &e) {
        print_line(QStringLiteral("Error updating raw editor: ") + message_of(e));
    }
}

void SubtitleEditor::on_raw_edited()
{
    schedule_recovery_copy();
    if (!raw_text_held.isNull() || raw_held_history.active()) {
        // Characters the view shows as line breaks come back from the text held wherever the edit left it alone,
        // which takes the whole text.
        QString text;
        try {
            text = raw_held_history.after_edit(raw_editor->document(), raw_text_held, raw_view_text.text(raw_editor));
            hold_raw_text(text);
        } catch (const std::exception &e) {
            print_line(QStringLiteral("Error parsing raw SRT: ") + message_of(e));
            return;
        }
        raw_sync->lose_entries();
        take_raw_entries(text);
        return;
    }
    const DetachedChangeHandlers detached(*this, {subtitle_editor});
    try {
        // The blocks the change touched are read again and their entries patched into the list, which ends up as
        // a parse of the whole text would make it.
        if (raw_sync->read_into(subtitles))
            update_subtitle_display();
    } catch (const std::exception &e) {
        print_line(QStringLiteral("Error parsing raw SRT: ") + message_of(e));
    }
}

void SubtitleEditor::hold_raw_text(const QString &text)
{
    raw_text_held = holds_characters_shown_as_line_feeds(text) ? text : QString();
}

void SubtitleEditor::take_document_text(const QString &text, std::optional<QList<SubtitleEntry>> parsed)
{
    // The entries are read back from the text itself: the raw view shows some of its characters as line feeds, and
    // its own text would read back as another. The raw view takes only what differs, usually nothing, so that its
    // place, its cursor and its undo history stay.
    {
        const DetachedChangeHandlers detached(*this, {raw_editor});
        raw_view_text.edit(raw_editor, text);
        hold_raw_text(text);
        raw_held_history.reset(raw_editor->document(), raw_text_held);
    }
    if (take_raw_entries(text, std::move(parsed)))
        raw_sync->take_read(text);
    else
        raw_sync->take_written(text, subtitles);
}

bool SubtitleEditor::take_raw_entries(const QString &text, std::optional<QList<SubtitleEntry>> parsed)
{
    const DetachedChangeHandlers detached(*this, {subtitle_editor});
    try {
        QList<SubtitleEntry> entries = parsed ? std::move(*parsed) : SRTParser::parse(text);
        if (!entries.isEmpty()) {
            subtitles = std::move(entries);
            update_subtitle_display();
            return true;
        }
    } catch (const std::exception &e) {
        print_line(QStringLiteral("Error parsing raw SRT: ") + message_of(e));
    }
    return false;
}
