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
