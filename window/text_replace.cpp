/*
 * Reads a QTextEdit's text with LF between blocks, and rewrites it with one cursor edit over the
 * stretch between the old and new texts' common prefix and suffix.
 */
#include "text_replace.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

QString editor_text(const QTextEdit *editor)
{
    QString text = editor->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

void replace_plain_text(QTextEdit *editor, const QString &text)
{
    // Positions in the document are the UTF-16 offsets of editor_text: a block break is one position and one LF.
    const QString old_text = editor_text(editor);
    const qsizetype limit = std::min(old_text.size(), text.size());

    qsizetype prefix = 0;
    while (prefix < limit && old_text[prefix] == text[prefix])
        ++prefix;
    // Two different pairs can share a high surrogate; stepping back puts the whole pair in the
    // replaced stretch.
    if (prefix > 0 && old_text[prefix - 1].isHighSurrogate())
        --prefix;

    // The bound keeps the suffix from overlapping the prefix: "aa" to "aaa" gives prefix 2, suffix
    // 0 and one "a" inserted at 2.
    qsizetype suffix = 0;
    while (suffix < limit - prefix && old_text[old_text.size() - 1 - suffix] == text[text.size() - 1 - suffix])
        ++suffix;
    if (suffix > 0 && old_text[old_text.size() - suffix].isLowSurrogate())
        --suffix;

    if (prefix < old_text.size() || prefix < text.size()) {
        QTextCursor cursor(editor->document());
        cursor.setPosition(int(prefix));
        cursor.setPosition(int(old_text.size() - suffix), QTextCursor::KeepAnchor);
        cursor.insertText(text.mid(prefix, text.size() - suffix - prefix));
    }
    // Reached even when the texts were equal, so the undo history goes either way.
    editor->document()->clearUndoRedoStacks();
}
