// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "subtitle_entry.h"

#include <QList>
#include <QRandomGenerator>
#include <QStringList>

// Documents of the shape subtitle files have, from a seed: dialogue lines, SRT markup, entities and many scripts.
namespace generated {

inline const QStringList words = {
    "Hello",      "world", "déjà", "vu",   "naïve",       "字幕",        "日本語",
    "Привет",     "مرحبا", "😀",    "♪",    "—",           "&amp;",       "it's",
    "\"quoted\"", "42",    "end.", "why?", "<i>soft</i>", "<b>loud</b>", "<font color=\"#ffcc00\">gold</font>",
    "2<3",
};

inline QString text(QRandomGenerator &random)
{
    QStringList lines;
    const int line_count = 1 + random.bounded(3);
    for (int i = 0; i < line_count; ++i) {
        QStringList line;
        const int word_count = 1 + random.bounded(8);
        for (int w = 0; w < word_count; ++w)
            line << words[random.bounded(int(words.size()))];
        lines << (random.bounded(6) == 0 ? QStringLiteral("- ") : QString()) + line.join(u' ');
    }
    return lines.join(u'\n');
}

// Entries in time order, each after the one before, as a subtitle file holds them.
inline QList<SubtitleEntry> document(quint32 seed, int count, qint64 first_start)
{
    QRandomGenerator random(seed);
    QList<SubtitleEntry> entries;
    qint64 start = first_start;
    for (int i = 1; i <= count; ++i) {
        start += random.bounded(3000);
        const qint64 end = start + 500 + random.bounded(6500);
        entries.append(SubtitleEntry(i, start, end, text(random)));
        start = end;
    }
    return entries;
}

} // namespace generated
