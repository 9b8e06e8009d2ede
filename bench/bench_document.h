// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "subtitle_entry.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>

// The documents every benchmark works on: generated, so that any run on any machine sees the same bytes.
namespace bench {

inline constexpr std::array<int, 3> document_sizes = {1'500, 10'000, 100'000};

// count entries numbered from 1 in time order, each with one to three lines of 20 to 45 characters, some of them
// outside ASCII. The same count always gives the same entries.
QList<SubtitleEntry> generate_entries(int count);

// generate_entries(count) with the entry at target moved to 0 to 2 s, where no other entry lies: a player that
// stands at 0, as one without a video does, makes that entry current after a pass over the list up to it.
QList<SubtitleEntry> entries_found_at_zero(int count, int target);

// generate_entries(count) with each entry cut to one line of at most 16 characters: a document of a million entries
// that stays under the file limit.
QList<SubtitleEntry> compact_entries(int count);

// The SRT text of generate_entries(count), built once per count and kept for the process.
const QString &document(int count);

// The same text as the UTF-8 bytes of a file with LF line ends.
const QByteArray &document_utf8(int count);

} // namespace bench
