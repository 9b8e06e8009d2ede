// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

// The entry editor never keeps an empty line (srt::holds_empty_line), which a save would turn into the end of the
// entry. What it keeps of an edit that turned before (free of empty lines) into after, cursor being where the
// edit left the cursor. Line feeds the edit put in are dropped where they begin an empty line: a Return that would
// make one does nothing, runs of line feeds in pasted text collapse to one, and a pasted line feed next to another
// goes. An edit that makes an empty line by taking text out (a Delete or Backspace that joins two line feeds) is
// refused whole: before comes back.
QString without_empty_lines(QStringView before, QStringView after, qsizetype cursor);
