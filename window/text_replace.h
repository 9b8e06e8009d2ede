#pragma once

#include <QString>

class QTextEdit;

// Makes the editor's plain text equal to text by replacing only the span that differs, so that the editor's cursor
// and scroll position stay where they were when the change lies elsewhere. The undo history is cleared, as a
// whole-text replacement would clear it.
void replace_plain_text(QTextEdit *editor, const QString &text);
