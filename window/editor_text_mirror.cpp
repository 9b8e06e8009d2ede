// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#include "editor_text_mirror.h"

#include "entry_text.h"
#include "text_replace.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace {

// Reads an editor's text with a line feed for each block break, and keeps a copy to spare reading
// it again. The copy is recorded together with the document, its revision and its character count,
// and text() reads afresh when one of these differs. The setters change the editor first and then
// call after_setting, which records the given string only if the document holds it unchanged.
QString with_line_feeds(QString text)
{
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

} // namespace

QString editor_text(const QTextEdit *editor)
{
    return with_line_feeds(editor->document()->toRawText());
}

QString editor_text(const QTextDocument *document, int from, int to)
{
    if (from >= to)
        return QString();
    // QTextCursor takes a non-const document, but this one only selects and reads.
    QTextCursor cursor(const_cast<QTextDocument *>(document));
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    return with_line_feeds(cursor.selectedText());
}

bool reads_back_as_set(QStringView text)
{
    // A CR becomes a block break too, and a CR LF one break.
    return !text.contains(u'\r') && !holds_characters_shown_as_line_feeds(text);
}

bool EditorTextMirror::current(const QTextDocument *document) const
{
    return document == taken_from && document->revision() == revision && document->characterCount() == characters;
}

// The reference is to the member itself, so its content changes with the next take.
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

void EditorTextMirror::set_plain_text(QTextEdit *editor, const QString &text)
{
    editor->setPlainText(text);
    after_setting(editor, text);
}

void EditorTextMirror::set_document(QTextEdit *editor, QTextDocument *document, const QString &text)
{
    editor->setDocument(document);
    after_setting(editor, text);
}

void EditorTextMirror::replace(QTextEdit *editor, const QString &text)
{
    // The old text is passed by reference to the mirror, which must stay as it is until the
    // replacement is done.
    replace_plain_text(editor, this->text(editor), text);
    after_setting(editor, text);
}

void EditorTextMirror::after_setting(const QTextEdit *editor, const QString &text)
{
    // Without a recorded document, current fails and the next text() reads back what the editor
    // really holds.
    if (reads_back_as_set(text))
        take(editor, text);
    else
        taken_from = nullptr;
}
