// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QStringView>

class QTextDocument;
class QTextEdit;

// A QTextEdit's plain text: read as held, changed in place, and mirrored so that it need not be read again.

// The editor's text exactly as held, lines separated by LF. Unlike QTextEdit::toPlainText it keeps no-break spaces
// and line separators, which are part of a subtitle's text and must survive a round through the editor.
QString editor_text(const QTextEdit *editor);

// replace_plain_text of the editor's document, from old_text (which must be the editor's text) or from the text
// read from the editor.
void replace_plain_text(QTextEdit *editor, const QString &old_text, const QString &text);
void replace_plain_text(QTextEdit *editor, const QString &text);

// Makes the editor's text equal to text by replacing the span that differs, as part of the edit the user just made,
// so that one undo takes back both. The editor's cursor moves with the text around it.
void amend_last_edit(QTextEdit *editor, QStringView current, const QString &text);

// An editor's text as last read or set, so that a change made by the program need not read the whole document
// back. It is taken as current only while the document has the revision and length it had then.
class EditorTextMirror
{
public:
    const QString &text(const QTextEdit *editor);
    // QTextEdit::setDocument, of a document that holds text
    void set_document(QTextEdit *editor, QTextDocument *document, const QString &text);
    void replace(QTextEdit *editor, const QString &text); // replace_plain_text from the mirrored text
    void edit(QTextEdit *editor, const QString &text);    // edit_plain_text from the mirrored text

private:
    bool current(const QTextDocument *document) const;
    void take(const QTextEdit *editor, QString text);
    void after_setting(const QTextEdit *editor, const QString &text);

    QString mirrored;
    const QTextDocument *taken_from = nullptr;
    int revision = -1;
    int characters = -1;
};
