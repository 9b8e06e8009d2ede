// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#include "srt_text.h"

#include <QtNumeric>

#include <limits>

namespace srt {

QStringView trimmed(QStringView s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && is_white_space(s[begin].unicode()))
        ++begin;
    while (end > begin && is_white_space(s[end - 1].unicode()))
        --end;
    return s.sliced(begin, end - begin);
}

std::optional<qint64> parse_integer(QStringView s)
{
    s = trimmed(s);
    if (s.isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    const bool negative = s[0] == u'-';
    if (negative || s[0] == u'+')
        ++i;
    if (i == s.size())
        return std::nullopt;
    // Accumulate negatively so that the most negative value fits as well. Eighteen digits cannot overflow, so only
    // longer numbers pay for the checks.
    const bool may_overflow = s.size() - i > 18;
    qint64 value = 0;
    for (; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        if (!may_overflow)
            value = value * 10 - qint64(c - u'0');
        else if (qMulOverflow(value, qint64(10), &value) || qSubOverflow(value, qint64(c - u'0'), &value))
            return std::nullopt;
    }
    if (negative)
        return value;
    if (value == std::numeric_limits<qint64>::min())
        return std::nullopt;
    return -value;
}

} // namespace srt
