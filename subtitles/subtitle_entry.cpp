// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#include "subtitle_entry.h"

#include "srt_text.h"

#include <QDebug>
#include <QtNumeric>

#include <utility>

// Turns a subtitle entry into its SRT block and converts between milliseconds and time codes.
// Writing runs backwards: the helpers fill a fixed buffer from its end, each handing back the new
// first character, so the finished run is copied out in one piece. Reading a time code splits it
// at its separators, takes the fields through the srt helpers and answers 0 when that fails.
SubtitleEntry::SubtitleEntry(qint64 index_, qint64 start_time_, qint64 end_time_, QString text_)
    : index(index_), start_time(start_time_), end_time(end_time_), text(std::move(text_))
{
}

namespace {

// Writes the decimal digits of value, at least min_digits of them, ending just before end; returns the first.
char16_t *write_digits(char16_t *end, quint64 value, int min_digits)
{
    char16_t *p = end;
    // The body runs once even for 0, which gives "0". With min_digits 3 the value 5 becomes "005",
    // and longer values are never cut.
    do {
        *--p = char16_t(u'0' + value % 10);
        value /= 10;
        --min_digits;
    } while (value != 0 || min_digits > 0);
    return p;
}

// A time code is at most 20 hour digits plus ":mm:ss,mmm".
constexpr int max_time_code_length = 30;

char16_t *write_time_code(char16_t *end, qint64 ms)
{
    // A negative time is written as 00:00:00,000. For 3723004 the steps below give "01:02:03,004".
    const quint64 value = ms < 0 ? 0 : quint64(ms);
    const quint64 seconds = value / 1000;
    char16_t *p = write_digits(end, value % 1000, 3);
    *--p = u',';
    p = write_digits(p, seconds % 60, 2);
    *--p = u':';
    p = write_digits(p, seconds % 3600 / 60, 2);
    *--p = u':';
    return write_digits(p, seconds / 3600, 2);
}

void append(QString &out, const char16_t *begin, const char16_t *end)
{
    out.append(reinterpret_cast<const QChar *>(begin), end - begin);
}

} // namespace

QString SubtitleEntry::format_time(qint64 ms)
{
    char16_t buffer[max_time_code_length];
    char16_t *end = buffer + max_time_code_length;
    const char16_t *begin = write_time_code(end, ms);
    return QString(reinterpret_cast<const QChar *>(begin), end - begin);
}

qint64 SubtitleEntry::parse_time(QStringView time_code)
{
    const qsizetype comma = srt::find_char(time_code, u',');
    // Exactly one comma and, before it, exactly two colons are accepted. The 0 returned otherwise
    // looks the same as a valid time of zero.
    if (comma < 0 || srt::find_char(time_code, u',', comma + 1) >= 0)
        return 0;
    const QStringView clock = time_code.first(comma);
    const qsizetype colon1 = srt::find_char(clock, u':');
    const qsizetype colon2 = colon1 < 0 ? -1 : srt::find_char(clock, u':', colon1 + 1);
    if (colon2 < 0 || srt::find_char(clock, u':', colon2 + 1) >= 0)
        return 0;

    // Fields are plain integers without a range check: "0:90:00,5" is 90 minutes and 5
    // milliseconds, 5400005.
    const auto hours = srt::parse_integer(clock.first(colon1));
    const auto minutes = srt::parse_integer(clock.sliced(colon1 + 1, colon2 - colon1 - 1));
    const auto seconds = srt::parse_integer(clock.sliced(colon2 + 1));
    const auto millis = srt::parse_integer(time_code.sliced(comma + 1));
    if (!hours || !minutes || !seconds || !millis)
        return 0;

    qint64 total = 0;
    qint64 part = 0;
    // The chain stops at the first step that leaves the 64-bit range.
    if (qMulOverflow(*hours, qint64(3600), &total) || qMulOverflow(*minutes, qint64(60), &part) ||
        qAddOverflow(total, part, &total) || qAddOverflow(total, *seconds, &total) ||
        qMulOverflow(total, qint64(1000), &total) || qAddOverflow(total, *millis, &total))
        return 0;
    return total;
}

void SubtitleEntry::append_block(QString &out) const
{
    // Number and time lines are built in one buffer: sign, 20 digits, LF, two time codes, the arrow, LF.
    char16_t buffer[24 + 2 * max_time_code_length + 8];
    char16_t *end = buffer + sizeof(buffer) / sizeof(buffer[0]);
    char16_t *p = end;
    *--p = u'\n';
    p = write_time_code(p, end_time);
    // The arrow's characters go in last to first because the buffer fills backwards.
    for (char16_t c : {u' ', u'>', u'-', u'-', u' '})
        *--p = c;
    p = write_time_code(p, start_time);
    *--p = u'\n';
    // Negating as unsigned also works for the lowest qint64, whose positive counterpart does not
    // fit in a qint64.
    const quint64 magnitude = index < 0 ? 0 - quint64(index) : quint64(index);
    p = write_digits(p, magnitude, 1);
    if (index < 0)
        *--p = u'-';
    append(out, p, end);
    out.append(text);
    out.append(u'\n');
}

QString SubtitleEntry::to_block() const
{
    QString block;
    // The 64 leaves room for ordinary number and time lines; longer ones just make the string
    // grow.
    block.reserve(text.size() + 64);
    append_block(block);
    return block;
}

bool operator==(const SubtitleEntry &a, const SubtitleEntry &b)
{
    return a.index == b.index && a.start_time == b.start_time && a.end_time == b.end_time && a.text == b.text;
}

bool operator!=(const SubtitleEntry &a, const SubtitleEntry &b)
{
    return !(a == b);
}

QDebug operator<<(QDebug debug, const SubtitleEntry &entry)
{
    // Gives the caller's stream its own spacing back after nospace.
    QDebugStateSaver saver(debug);
    debug.nospace() << "SubtitleEntry(" << entry.index << ", " << entry.start_time << ", " << entry.end_time << ", "
                    << entry.text << ')';
    return debug;
}
