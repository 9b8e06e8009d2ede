// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#include "srt_parser.h"

#include "srt_text.h"

namespace {

// Turns SRT text into entries and back. parse cuts the trimmed document at empty lines and passes
// each trimmed block to read_block, which yields the fields or nothing. to_string lets each entry
// append its own block and sets an empty line between them. No state is kept between calls, and
// both directions know LF as the only line end.
const QStringView arrow = u" --> ";

// The generic substring search costs more than the rest of the reader together; both needles are short and fixed.
qsizetype find_arrow(QStringView line, qsizetype from)
{
    const char16_t *c = line.utf16();
    for (qsizetype at = from; at + arrow.size() <= line.size(); ++at) {
        if (c[at] == u' ' && c[at + 1] == u'-' && c[at + 2] == u'-' && c[at + 3] == u'>' && c[at + 4] == u' ')
            return at;
    }
    return -1;
}

qsizetype find_empty_line(QStringView text, qsizetype from)
{
    const char16_t *c = text.utf16();
    // A line holding only spaces does not separate blocks: the two LFs must touch.
    for (qsizetype at = from; at + 1 < text.size(); ++at) {
        if (c[at] == u'\n' && c[at + 1] == u'\n')
            return at;
    }
    return -1;
}

} // namespace

std::optional<srt::BlockFields> srt::read_block(QStringView block)
{
    const qsizetype first_lf = find_char(block, u'\n');
    if (first_lf < 0)
        return std::nullopt;
    const qsizetype second_lf = find_char(block, u'\n', first_lf + 1);
    // A number line and a time line with no LF after them are no entry.
    if (second_lf < 0)
        return std::nullopt;
    const auto index = parse_integer(block.first(first_lf));
    if (!index)
        return std::nullopt;
    const QStringView time_line = block.sliced(first_lf + 1, second_lf - first_lf - 1);
    const qsizetype at = find_arrow(time_line, 0);
    // The second search starts behind the first arrow, so a time line with two separate arrows is
    // refused.
    if (at < 0 || find_arrow(time_line, at + arrow.size()) >= 0)
        return std::nullopt;
    // A time that cannot be read becomes 0; the entry is kept.
    const qint64 start = SubtitleEntry::parse_time(trimmed(time_line.first(at)));
    const qint64 end = SubtitleEntry::parse_time(trimmed(time_line.sliced(at + arrow.size())));
    return BlockFields{*index, start, end, block.sliced(second_lf + 1)};
}

QList<SubtitleEntry> SRTParser::parse(QStringView text)
{
    QList<SubtitleEntry> entries;
    const QStringView document = srt::trimmed(text);
    qsizetype pos = 0;
    while (pos < document.size()) {
        qsizetype cut = find_empty_line(document, pos);
        if (cut < 0)
            cut = document.size();
        const QStringView block = srt::trimmed(document.sliced(pos, cut - pos));
        // Blocks that are not an entry are skipped without a trace.
        if (!block.isEmpty()) {
            if (const auto fields = srt::read_block(block))
                entries.emplace_back(fields->index, fields->start_time, fields->end_time, fields->text.toString());
        }
        // Steps over both LFs. With three in a row the third begins the next block and is trimmed
        // off there. After the last block this passes the end and stops the loop.
        pos = cut + 2;
    }
    return entries;
}

QString SRTParser::to_string(const QList<SubtitleEntry> &entries)
{
    qsizetype size = 0;
    for (const SubtitleEntry &entry : entries)
        size += entry.text.size() + 64;
    QString out;
    out.reserve(size);
    for (const SubtitleEntry &entry : entries) {
        // Each block already ends in LF, so one more makes the empty line; none follows the last
        // block.
        if (!out.isEmpty())
            out.append(u'\n');
        entry.append_block(out);
    }
    return out;
}
