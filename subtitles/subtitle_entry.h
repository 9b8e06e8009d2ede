// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QStringView>

class QDebug;

class SubtitleEntry
{
public:
    SubtitleEntry(qint64 index, qint64 start_time, qint64 end_time, QString text);

    // The entry's SRT block: number line, time line, text; every line ended by LF.
    QString to_block() const;
    void append_block(QString &out) const;

    static QString format_time(qint64 ms);
    static qint64 parse_time(QStringView time_code);

    qint64 index;
    qint64 start_time;
    qint64 end_time;
    QString text;
};

bool operator==(const SubtitleEntry &a, const SubtitleEntry &b);
bool operator!=(const SubtitleEntry &a, const SubtitleEntry &b);
QDebug operator<<(QDebug debug, const SubtitleEntry &entry);
