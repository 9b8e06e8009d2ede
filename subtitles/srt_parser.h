// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "subtitle_entry.h"

#include <QList>
#include <QStringView>

class SRTParser
{
public:
    SRTParser() = delete;

    static QList<SubtitleEntry> parse(QStringView text);
    static QString to_string(const QList<SubtitleEntry> &entries);
};
