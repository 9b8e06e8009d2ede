// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "subtitle_entry.h"

#include <QList>
#include <QStringView>

#include <optional>

class SRTParser
{
public:
    SRTParser() = delete;

    static QList<SubtitleEntry> parse(QStringView text);
    static QString to_string(const QList<SubtitleEntry> &entries);
};

namespace srt {

// One block as parse reads it: the number, the two times, and the text, which lies in the block read.
struct BlockFields
{
    qint64 index;
    qint64 start_time;
    qint64 end_time;
    QStringView text;
};

// Reads one block already trimmed of white space; nothing when it is no entry. parse takes every entry this way,
// and so does whoever reads the blocks of a text one at a time.
std::optional<BlockFields> read_block(QStringView block);

} // namespace srt
