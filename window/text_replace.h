// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QList>
#include <QString>
#include <QStringView>

class QTextDocument;
class QTextEdit;

// The editor's text exactly as held, lines separated by LF. Unlike QTextEdit::toPlainText it keeps no-break spaces
// and line separators, which are part of a subtitle's text and must survive a round through the editor.
QString editor_text(const QTextEdit *editor);

// One stretch where two texts differ: the removed characters of the old text at old_position and the
// inserted ones of the new text at new_position. No span splits a surrogate pair.
struct TextSpan
{
    qsizetype old_position = 0;
    qsizetype old_length = 0;
    qsizetype new_position = 0;
    qsizetype new_length = 0;

    friend bool operator==(const TextSpan &a, const TextSpan &b)
    {
        return a.old_position == b.old_position && a.old_length == b.old_length && a.new_position == b.new_position &&
               a.new_length == b.new_length;
    }
};

// The spans, in text order, that turn old_text into text: whole lines that differ, trimmed to the characters that
// differ. Past max_spans, or when the lines differ in too many places to find out cheaply, one span from the
// first difference to the last.
QList<TextSpan> differing_spans(QStringView old_text, QStringView text, qsizetype max_spans = 16);

// Makes the editor's text equal to text by replacing only the spans that differ from old_text, which must be the
// editor's text, so that the editor's cursor and scroll position stay where they were when the change lies
// elsewhere. Each span replaced is one change of the document. The undo history is cleared, as a whole-text
// replacement would clear it.
void replace_plain_text(QTextEdit *editor, const QString &old_text, const QString &text);
void replace_plain_text(QTextEdit *editor, const QString &text);

// An editor's text as last read or set, so that a change made by the program need not read the whole document
// back. It is taken as current only while the document has the revision and length it had then.
class EditorTextMirror
{
public:
    const QString &text(const QTextEdit *editor);
    void set_plain_text(QTextEdit *editor, const QString &text); // QTextEdit::setPlainText
    // QTextEdit::setDocument, of a document that holds text
    void set_document(QTextEdit *editor, QTextDocument *document, const QString &text);
    void replace(QTextEdit *editor, const QString &text); // replace_plain_text from the mirrored text

private:
    bool current(const QTextDocument *document) const;
    void take(const QTextEdit *editor, QString text);
    void after_setting(const QTextEdit *editor, const QString &text);

    QString mirrored;
    const QTextDocument *taken_from = nullptr;
    int revision = -1;
    int characters = -1;
};
