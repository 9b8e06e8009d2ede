// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Entry lists as tests and fuzz targets build and expect them. Qt Core and the subtitle library only.

#include "subtitle_entry.h"

#include <QByteArray>
#include <QDebug>
#include <QList>
#include <QString>

// Lets QCOMPARE print entries, and lists of them element by element.
inline char *toString(const SubtitleEntry &entry)
{
    QString out;
    QDebug(&out) << entry;
    return qstrdup(out.toUtf8().constData());
}

namespace test_support {

// What reading back written entries gives: the writer cannot write a negative time, so it comes back as 0.
inline QList<SubtitleEntry> negative_times_as_zero(QList<SubtitleEntry> entries)
{
    for (SubtitleEntry &e : entries) {
        e.start_time = qMax<qint64>(e.start_time, 0);
        e.end_time = qMax<qint64>(e.end_time, 0);
    }
    return entries;
}

// entry(1), entry(2), ... until their blocks, one line end apart, hold at least bytes bytes of UTF-8.
template <typename MakeEntry> QList<SubtitleEntry> entries_of_size(qsizetype bytes, MakeEntry entry)
{
    QList<SubtitleEntry> entries;
    qsizetype size = 0;
    for (qint64 i = 1; size < bytes; ++i) {
        entries.append(entry(i));
        size += entries.back().to_block().toUtf8().size() + 1;
    }
    return entries;
}

} // namespace test_support
