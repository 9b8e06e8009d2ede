// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#include "editor_text_mirror.h"

#include "document_text.h"
#include "text_replace.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

// Reads and rewrites a QTextEdit's text through its document, and lets the mirror supply the old
// text that a comparison needs. The mirror's replace and edit fetch the old text, change the
// document, then go through after_setting, which either adopts the new text as the copy or drops
// the copy. The revision and length are thus recorded after the change, so the mirror's own edit
// does not make it stale.
QString editor_text(const QTextEdit *editor)
{
    return editor_text(editor->document());
}

void replace_plain_text(QTextEdit *editor, const QString &old_text, const QString &text)
{
    replace_plain_text(editor->document(), old_text, text);
}

void replace_plain_text(QTextEdit *editor, const QString &text)
{
    replace_plain_text(editor, editor_text(editor), text);
}

// current must be exactly the editor's text, as the span's offsets into it are used as positions
// in the document.
void amend_last_edit(QTextEdit *editor, QStringView current, const QString &text)
{
    const TextSpan span = differing_span(current, text);
    QTextCursor cursor(editor->document());
    cursor.joinPreviousEditBlock();
    cursor.setPosition(int(span.old_position));
    // Selecting the old span makes insertText replace it; with old_length 0 nothing is selected
    // and the text is only inserted.
    cursor.setPosition(int(span.old_position + span.old_length), QTextCursor::KeepAnchor);
    cursor.insertText(text.sliced(span.new_position, span.new_length));
    cursor.endEditBlock();
}

bool EditorTextMirror::current(const QTextDocument *document) const
{
    return document == taken_from && document->revision() == revision && document->characterCount() == characters;
}

const QString &EditorTextMirror::text(const QTextEdit *editor)
{
    if (!current(editor->document()))
        take(editor, editor_text(editor));
    return mirrored;
}

void EditorTextMirror::take(const QTextEdit *editor, QString text)
{
    mirrored = std::move(text);
    taken_from = editor->document();
    revision = taken_from->revision();
    characters = taken_from->characterCount();
}

void EditorTextMirror::set_document(QTextEdit *editor, QTextDocument *document, const QString &text)
{
    editor->setDocument(document);
    after_setting(editor, text);
}

void EditorTextMirror::replace(QTextEdit *editor, const QString &text)
{
    replace_plain_text(editor, this->text(editor), text);
    after_setting(editor, text);
}

void EditorTextMirror::edit(QTextEdit *editor, const QString &text)
{
    // Compared as the editor shows it, so that a character held as a block break is no difference.
    const bool shown_otherwise = holds_characters_shown_as_line_feeds(text);
    edit_plain_text(editor->document(), this->text(editor), shown_otherwise ? as_editor_shows(text) : text);
    after_setting(editor, text);
}

void EditorTextMirror::after_setting(const QTextEdit *editor, const QString &text)
{
    // Text that would read back differently is not kept: the null pointer matches no document, so
    // the next text() reads the editor.
    if (reads_back_as_set(text))
        take(editor, text);
    else
        taken_from = nullptr;
}
