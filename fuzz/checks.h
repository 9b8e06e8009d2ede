// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Reference forms of the SRT rules, written plainly and apart from the library so that each checks the other, and the
// invariants every fuzz target asserts. A broken check aborts, which libFuzzer records as a crash with its input.

#include "entry_support.h"
#include "srt_parser.h"
#include "srt_text.h"
#include "subtitle_entry.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringDecoder>
#include <QStringView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <optional>
#include <utility>

namespace fuzz {

__extension__ typedef __int128 wide_int;

[[noreturn]] inline void fail(const char *what, const QString &detail = {})
{
    std::fprintf(stderr, "check failed: %s\n", what);
    if (!detail.isEmpty())
        std::fprintf(stderr, "  %s\n", qPrintable(detail));
    std::abort();
}

// Text with every character outside printable ASCII spelt as \uXXXX, so that a report shows what the check saw.
inline QString escaped(QStringView text)
{
    QString out;
    for (QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F && c != u'\\')
            out += c;
        else
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0'));
    }
    return out;
}

inline void require(bool ok, const char *what)
{
    if (!ok)
        fail(what);
}

inline QString describe(const QList<SubtitleEntry> &entries)
{
    QString out;
    for (const SubtitleEntry &e : entries) {
        char *s = toString(e);
        out += QString::fromUtf8(s) + u'\n';
        delete[] s;
    }
    return out;
}

inline void require_equal(const QList<SubtitleEntry> &got, const QList<SubtitleEntry> &expected, const char *what)
{
    if (got != expected)
        fail(what, QStringLiteral("got:\n%1expected:\n%2").arg(describe(got), describe(expected)));
}

inline bool white_space(char16_t c)
{
    static constexpr char16_t singles[] = {0x0085, 0x00A0, 0x1680, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
    if ((c >= 0x0009 && c <= 0x000D) || (c >= 0x001C && c <= 0x0020) || (c >= 0x2000 && c <= 0x200A))
        return true;
    return std::find(std::begin(singles), std::end(singles), c) != std::end(singles);
}

// Run once per process: the library's white-space set against this one, over every code unit.
inline void check_white_space_set()
{
    for (unsigned c = 0; c <= 0xFFFF; ++c) {
        if (srt::is_white_space(char16_t(c)) != white_space(char16_t(c)))
            fail("srt::is_white_space disagrees", QString::number(c, 16));
    }
}

inline QStringView trim(QStringView s)
{
    while (!s.isEmpty() && white_space(s.front().unicode()))
        s = s.sliced(1);
    while (!s.isEmpty() && white_space(s.back().unicode()))
        s.chop(1);
    return s;
}

// Optional white space, an optional sign right before the digits, ASCII digits, optional white space; nothing that
// leaves the signed 64-bit range.
inline std::optional<qint64> integer(QStringView s)
{
    s = trim(s);
    bool negative = false;
    if (!s.isEmpty() && (s.front() == u'+' || s.front() == u'-')) {
        negative = s.front() == u'-';
        s = s.sliced(1);
    }
    if (s.isEmpty())
        return std::nullopt;
    wide_int value = 0;
    for (QChar c : s) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        if (value > wide_int(std::numeric_limits<qint64>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<qint64>::max())
        return std::nullopt;
    return qint64(value);
}

inline bool fits(wide_int v)
{
    return v >= std::numeric_limits<qint64>::min() && v <= std::numeric_limits<qint64>::max();
}

// ((hours * 3600 + minutes * 60) + seconds) * 1000 + milliseconds; 0 when any step leaves the 64-bit range.
inline qint64 time_code(QStringView s)
{
    const QList<QStringView> halves = s.split(u',');
    if (halves.size() != 2)
        return 0;
    const QList<QStringView> clock = halves[0].split(u':');
    if (clock.size() != 3)
        return 0;
    const auto h = integer(clock[0]);
    const auto m = integer(clock[1]);
    const auto sec = integer(clock[2]);
    const auto ms = integer(halves[1]);
    if (!h || !m || !sec || !ms)
        return 0;
    const wide_int hours = wide_int(*h) * 3600;
    const wide_int minutes = wide_int(*m) * 60;
    const wide_int clock_total = hours + minutes;
    const wide_int with_seconds = clock_total + *sec;
    const wide_int in_ms = with_seconds * 1000;
    const wide_int total = in_ms + *ms;
    for (wide_int step : {hours, minutes, clock_total, with_seconds, in_ms, total}) {
        if (!fits(step))
            return 0;
    }
    return qint64(total);
}

inline QString time_text(qint64 ms)
{
    const qint64 v = std::max<qint64>(ms, 0);
    const qint64 seconds = v / 1000;
    return QStringLiteral("%1:%2:%3,%4")
        .arg(seconds / 3600, 2, 10, QChar(u'0'))
        .arg(seconds % 3600 / 60, 2, 10, QChar(u'0'))
        .arg(seconds % 60, 2, 10, QChar(u'0'))
        .arg(v % 1000, 3, 10, QChar(u'0'));
}

inline QString document(const QList<SubtitleEntry> &entries)
{
    QStringList blocks;
    for (const SubtitleEntry &e : entries) {
        blocks << QString::number(e.index) + u'\n' + time_text(e.start_time) + QStringLiteral(" --> ") +
                      time_text(e.end_time) + u'\n' + e.text + u'\n';
    }
    return blocks.join(u'\n');
}

inline QList<SubtitleEntry> entries_of(QStringView text)
{
    QList<SubtitleEntry> out;
    const QStringView whole = trim(text);
    qsizetype pos = 0;
    for (;;) {
        const qsizetype cut = whole.indexOf(u"\n\n", pos);
        const QStringView block = trim(cut < 0 ? whole.sliced(pos) : whole.sliced(pos, cut - pos));
        const QList<QStringView> lines = block.split(u'\n');
        if (lines.size() >= 3) {
            const auto number = integer(lines[0]);
            const QList<QStringView> sides = lines[1].split(u" --> ");
            if (number && sides.size() == 2) {
                QStringList text_lines;
                for (qsizetype i = 2; i < lines.size(); ++i)
                    text_lines << lines[i].toString();
                out.emplace_back(*number, time_code(trim(sides[0])), time_code(trim(sides[1])), text_lines.join(u'\n'));
            }
        }
        if (cut < 0)
            break;
        pos = cut + 2;
    }
    return out;
}

using test_support::negative_times_as_zero;

// A text that comes back from writing and reading exactly as it is.
inline bool is_clean_text(const QString &text)
{
    return !text.isEmpty() && !text.contains(u"\n\n") && text.front() != u'\n' && !white_space(text.back().unicode());
}

inline void check_parsed_entries(const QList<SubtitleEntry> &entries)
{
    for (const SubtitleEntry &e : entries) {
        require(!e.text.isEmpty(), "parsed text is empty");
        require(!e.text.contains(u"\n\n"), "parsed text holds an empty line");
        require(e.text.front() != u'\n' && e.text.back() != u'\n', "parsed text has an LF at an end");
        require(!srt::is_white_space(e.text.back().unicode()), "parsed text ends in white space");
    }
}

// parse against the reference reader, the invariants, and the round trip through to_string.
inline void check_parse(QStringView text)
{
    const QList<SubtitleEntry> parsed = SRTParser::parse(text);
    check_parsed_entries(parsed);
    require_equal(parsed, entries_of(text), "parse differs from the reference reader");

    const QString written = SRTParser::to_string(parsed);
    if (written != document(parsed))
        fail("to_string differs from the reference writer", written);
    require_equal(SRTParser::parse(written), negative_times_as_zero(parsed), "parse(to_string(parse(x))) != parse(x)");
}

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF). Sets bad to the offset of the first
// sequence that is not well formed.
inline std::optional<QString> decode_utf8(const QByteArray &bytes, qsizetype &bad)
{
    QString out;
    const auto *s = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned c = s[i];
        int length = c < 0x80 ? 1 : c < 0xC0 ? 0 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF8 ? 4 : 0;
        if (length == 0 || i + length > n) {
            bad = i;
            return std::nullopt;
        }
        char32_t code = length == 1 ? c : c & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) {
                bad = i;
                return std::nullopt;
            }
            code = (code << 6) | (s[i + k] & 0x3F);
        }
        static constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            bad = i;
            return std::nullopt;
        }
        if (code < 0x10000) {
            out += QChar(char16_t(code));
        } else {
            out += QChar(QChar::highSurrogate(code));
            out += QChar(QChar::lowSurrogate(code));
        }
        i += length;
    }
    bad = -1;
    return out;
}

inline QByteArray encode_utf8(QStringView text)
{
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

inline bool has_lone_surrogate(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return true;
    }
    return false;
}

// CR LF, lone CR and LF each become one LF.
inline QString unified_line_ends(QStringView text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r') {
            out += u'\n';
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// What a file without a byte-order mark is taken for when its first 4,096 bytes decode as UTF-32 or UTF-16 (either
// byte order, UTF-32 first) into text with no control character but tab, LF and CR, whose line ends are more than
// half of the sample's LF and CR bytes; empty when none of them does.
inline QString unmarked_wide_encoding(const QByteArray &bytes)
{
    const QByteArray sample = bytes.left(4096);
    const std::pair<QStringConverter::Encoding, const char *> forms[] = {{QStringConverter::Utf32LE, "UTF-32"},
                                                                         {QStringConverter::Utf32BE, "UTF-32"},
                                                                         {QStringConverter::Utf16LE, "UTF-16"},
                                                                         {QStringConverter::Utf16BE, "UTF-16"}};
    for (const auto &[encoding, name] : forms) {
        QStringDecoder decoder(encoding, QStringDecoder::Flag::ConvertInitialBom);
        QString text = decoder.decode(sample);
        if (decoder.hasError())
            continue;
        // Qt's decoders let surrogates and, for UTF-32, units beyond U+10FFFF through: UTF-32 holds neither, UTF-16
        // surrogates only in pairs, the last one's partner perhaps beyond the sample.
        const bool utf32 = encoding == QStringConverter::Utf32LE || encoding == QStringConverter::Utf32BE;
        if (utf32) {
            bool invalid = false;
            for (qsizetype i = 0; i + 4 <= sample.size(); i += 4) {
                const auto byte = [&](int k) { return char32_t(static_cast<unsigned char>(sample[i + k])); };
                const char32_t unit = encoding == QStringConverter::Utf32LE
                                          ? byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24
                                          : byte(3) | byte(2) << 8 | byte(1) << 16 | byte(0) << 24;
                invalid = invalid || (unit >= 0xD800 && unit <= 0xDFFF) || unit > 0x10FFFF;
            }
            if (invalid)
                continue;
        } else if (!text.isEmpty() && text.back().isHighSurrogate()) {
            text.chop(1);
        }
        if (!text.isValidUtf16())
            continue;
        qsizetype line_ends = 0;
        bool control = false;
        for (QChar c : text) {
            line_ends += c == u'\n' || c == u'\r' ? 1 : 0;
            control = control || (c.unicode() < 0x20 && c != u'\n' && c != u'\r' && c != u'\t');
        }
        // Text in the wide form has most of the sample's LF and CR bytes in its line ends; a stray NUL beside a
        // line feed of UTF-8 text makes only that one such a line end.
        const qsizetype line_end_bytes = sample.count('\n') + sample.count('\r');
        if (line_ends > 0 && 2 * line_ends > line_end_bytes && !control)
            return QString::fromLatin1(name);
    }
    return {};
}

// The message of a file without a byte-order mark that the first 4,096 bytes refuse: a wide encoding, or valid
// UTF-8 with NUL in more than half of the even or of the odd places there; empty when neither.
inline QString refused_start(const QString &path, const QByteArray &bytes)
{
    const QString wide = unmarked_wide_encoding(bytes);
    if (!wide.isEmpty())
        return path + QStringLiteral(" looks %1 encoded; only UTF-8 is read").arg(wide);
    const QByteArray sample = bytes.left(4096);
    qsizetype bad = -1;
    decode_utf8(bytes, bad);
    if (bad >= 0 && bad < sample.size())
        return {};
    qsizetype even = 0;
    qsizetype odd = 0;
    for (qsizetype i = 0; i < sample.size(); ++i) {
        if (sample[i] == '\0')
            ++(i % 2 ? odd : even);
    }
    if (2 * even > (sample.size() + 1) / 2 || 2 * odd > sample.size() / 2) {
        return QStringLiteral("%1: %2 of its first %3 bytes are NUL, which SRT text never holds; it is not a text file")
            .arg(path)
            .arg(even + odd)
            .arg(sample.size());
    }
    return {};
}

} // namespace fuzz
