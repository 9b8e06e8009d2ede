// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <limits>

class QTextDocument;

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

// The one span between the common prefix and the common suffix of two texts, neither ending inside a surrogate
// pair; the prefix goes no further than prefix_limit, and the suffix never overlaps it.
TextSpan differing_span(QStringView old_text, QStringView text,
                        qsizetype prefix_limit = std::numeric_limits<qsizetype>::max());

// The spans, in text order, that turn old_text into text: whole lines that differ, trimmed to the characters that
// differ. Past max_spans, or when the lines differ in too many places to find out cheaply, one span from the
// first difference to the last.
QList<TextSpan> differing_spans(QStringView old_text, QStringView text, qsizetype max_spans = 16);

// Makes the document's text equal to text by replacing only the spans that differ from old_text, which must be the
// document's text (as editor_text reads it), so that an editor's cursor and scroll position stay where they were
// when the change lies elsewhere. Each span replaced is one change of the document. The undo history is cleared, as
// a whole-text replacement would clear it.
void replace_plain_text(QTextDocument *document, const QString &old_text, const QString &text);
// The same as one edit that one undo takes back, the undo history kept; nothing at all when the texts are equal.
void edit_plain_text(QTextDocument *document, const QString &old_text, const QString &text);
