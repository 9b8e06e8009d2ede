#pragma once

#include <QString>

class QTextEdit;

// The editor's text exactly as held, lines separated by LF. Unlike QTextEdit::toPlainText it keeps no-break spaces
// and line separators, which are part of a subtitle's text and must survive a round through the editor.
QString editor_text(const QTextEdit *editor);

// Makes the editor's text equal to text by replacing only the span that differs, so that the editor's cursor
// and scroll position stay where they were when the change lies elsewhere. The undo history is cleared, as a
// whole-text replacement would clear it.
void replace_plain_text(QTextEdit *editor, const QString &text);
