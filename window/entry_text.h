// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

class QTextEdit;

// An empty line ends a block in SRT, so an entry's text that held one would lose what follows it at the next save.
// The entry editor therefore never keeps one: an empty line is two line feeds in a row or one at the very start.
bool holds_empty_line(QStringView text);

// What the entry editor keeps of an edit that turned before (free of empty lines) into after, cursor being where the
// edit left the cursor. Line feeds the edit put in are dropped where they begin an empty line: a Return that would
// make one does nothing, runs of line feeds in pasted text collapse to one, and a pasted line feed next to another
// goes. An edit that makes an empty line by taking text out (a Delete or Backspace that joins two line feeds) is
// refused whole: before comes back.
QString without_empty_lines(QStringView before, QStringView after, qsizetype cursor);

// Makes the editor's text equal to text by replacing the span that differs, as part of the edit the user just made,
// so that one undo takes back both. The editor's cursor moves with the text around it.
void amend_last_edit(QTextEdit *editor, QStringView current, const QString &text);

// QTextDocument holds U+2029, U+FDD0 and U+FDD1 only as block breaks, so an editor shows each of them as a line
// feed, one position for one character. Whether text holds any of them, and the text as an editor shows it:
bool holds_characters_shown_as_line_feeds(QStringView text);
QString as_editor_shows(QStringView text);

// The text after an edit that left an editor showing shown, held being the text before it (an entry's, or the raw
// view's): such characters come back wherever the edit left the text alone, so that showing a text or editing one
// part of it does not turn them into line feeds.
QString with_held_characters(const QString &held, const QString &shown);
