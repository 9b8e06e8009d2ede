// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later
#include "entry_editor.h"

#include "editor_text_mirror.h"

#include <QApplication>
#include <QMimeData>
#include <QScrollBar>
#include <QTextCursor>

// Switches a text edit between a whole, editable entry and a read-only excerpt of one that is too
// long. Showing or clearing a text sets that mode first, then the document, and last resets the
// held history, against which later edits are worked out. Pastes are measured before they go in
// and refused beyond the limit.
QString EntryEditor::excerpt_of(const QString &text)
{
    qsizetype cut = qMin(excerpt_length, text.size());
    // A cut that would split a surrogate pair moves back by one, from 2,000 to 1,999.
    if (cut > 0 && text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.first(cut) + QChar(0x2026) +
           QStringLiteral("\n(This entry holds %1 characters, too many to edit here: edit it on the Raw SRT tab.)")
               .arg(text.size());
}

void EntryEditor::set_excerpt(bool shown)
{
    excerpt = shown;
    if (isReadOnly() != shown)
        setReadOnly(shown);
}

void EntryEditor::show_text(const QString &text)
{
    const bool too_long = text.size() > longest_text;
    // Set again to what it shows as set, untouched since, it would end up as it is: only the layout of the text would
    // be done again, at every keystroke in the raw view.
    if (!too_long && !excerpt && shows_as_set(text))
        return;
    set_excerpt(too_long);
    setPlainText(too_long ? excerpt_of(text) : text);
    // An excerpt is not the entry's text, so the history starts from an empty string instead.
    held_history.reset(document(), too_long ? QString() : text);
}

QString EntryEditor::text_after_edit(const QString &held, const QString &shown)
{
    return held_history.after_edit(document(), held, shown);
}

bool EntryEditor::shows_as_set(const QString &text) const
{
    const QTextCursor cursor = textCursor();
    return cursor.position() == 0 && !cursor.hasSelection() && !document()->isUndoAvailable() &&
           !document()->isRedoAvailable() && !document()->isModified() && verticalScrollBar()->value() == 0 &&
           horizontalScrollBar()->value() == 0 && editor_text(this) == text;
}

void EntryEditor::clear_text()
{
    set_excerpt(false);
    clear();
    held_history.reset(document(), QString());
}

void EntryEditor::insertFromMimeData(const QMimeData *source)
{
    const qsizetype adding = source->hasText() ? source->text().size() : source->html().size();
    const QTextCursor cursor = textCursor();
    // characterCount includes the final paragraph separator, hence the 1 less; the selection comes
    // off because the paste replaces it. With 249,990 characters, 20 of them selected, 30 more
    // make exactly 250,000 and still go in.
    const qsizetype length = document()->characterCount() - 1 - (cursor.selectionEnd() - cursor.selectionStart());
    if (length + adding > longest_text) {
        QApplication::beep();
        return;
    }
    QTextEdit::insertFromMimeData(source);
}
