// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QStringView>

#include <optional>

// The character rules shared by every reader of SRT text: one white-space set for all trimming and number reading,
// and the integer rule of number lines and time code fields.
namespace srt {

inline bool is_white_space(char16_t c)
{
    if (c < 0x80)
        return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20);
    return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

QStringView trimmed(QStringView s);

// QStringView::indexOf costs a call chain of its own per search; the reader's searches run over a few characters
// at a time, where a plain loop is several times cheaper.
inline qsizetype find_char(QStringView s, char16_t c, qsizetype from = 0)
{
    const char16_t *data = s.utf16();
    for (qsizetype i = from; i < s.size(); ++i) {
        if (data[i] == c)
            return i;
    }
    return -1;
}

// Optional white space, an optional sign directly before the digits, ASCII digits, optional white space.
// Numbers outside the signed 64-bit range are not integers.
std::optional<qint64> parse_integer(QStringView s);

// An empty line ends a block, so an entry's text that held one would lose what follows it at the next save: two line
// feeds in a row, or one at the very start.
inline bool holds_empty_line(QStringView text)
{
    return text.startsWith(u'\n') || text.contains(u"\n\n");
}

} // namespace srt
