// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QStringView>

class QTextDocument;

// How a QTextDocument holds plain text: a block break is one position, read back as one LF.

// The document's text exactly as held, lines separated by LF, and the characters from to to of it, in its positions.
QString editor_text(const QTextDocument *document);
QString editor_text(const QTextDocument *document, int from, int to);

// Whether a document set to text holds it as it is: QTextDocument turns some characters into block breaks.
bool reads_back_as_set(QStringView text);

// QTextDocument holds U+2029, U+FDD0 and U+FDD1 only as block breaks, so an editor shows each of them as a line
// feed, one position for one character. Whether text holds any of them, and the text as an editor shows it:
bool holds_characters_shown_as_line_feeds(QStringView text);
QString as_editor_shows(QStringView text);

// The text after an edit that left an editor showing shown, held being the text before it (an entry's, or the raw
// view's): such characters come back wherever the edit left the text alone, so that showing a text or editing one
// part of it does not turn them into line feeds.
QString with_held_characters(const QString &held, const QString &shown);
