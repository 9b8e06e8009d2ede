#include "srt_parser.h"

#include "srt_text.h"

namespace {

const QStringView arrow = u" --> ";

// The generic substring search costs more than the rest of the reader together; these two needles are short and
// fixed, so a character search with a check of the neighbours does better.
qsizetype find_arrow(QStringView line, qsizetype from)
{
    for (qsizetype at = line.indexOf(u'>', from + 3); at >= 0; at = line.indexOf(u'>', at + 1)) {
        if (at + 1 < line.size() && line[at + 1] == u' ' && line.sliced(at - 3, 3) == u" --")
            return at - 3;
    }
    return -1;
}

qsizetype find_empty_line(QStringView text, qsizetype from)
{
    for (qsizetype at = text.indexOf(u'\n', from); at >= 0; at = text.indexOf(u'\n', at + 1)) {
        if (at + 1 < text.size() && text[at + 1] == u'\n')
            return at;
    }
    return -1;
}

// Reads one trimmed block; blocks that are not an entry are skipped without a trace.
void read_block(QStringView block, QList<SubtitleEntry> &out)
{
    const qsizetype first_lf = block.indexOf(u'\n');
    if (first_lf < 0)
        return;
    const qsizetype second_lf = block.indexOf(u'\n', first_lf + 1);
    if (second_lf < 0)
        return;
    const auto index = srt::parse_integer(block.first(first_lf));
    if (!index)
        return;
    const QStringView time_line = block.sliced(first_lf + 1, second_lf - first_lf - 1);
    const qsizetype at = find_arrow(time_line, 0);
    if (at < 0 || find_arrow(time_line, at + arrow.size()) >= 0)
        return;
    const qint64 start = SubtitleEntry::parse_time(srt::trimmed(time_line.first(at)));
    const qint64 end = SubtitleEntry::parse_time(srt::trimmed(time_line.sliced(at + arrow.size())));
    out.emplace_back(*index, start, end, block.sliced(second_lf + 1).toString());
}

} // namespace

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
        if (!block.isEmpty())
            read_block(block, entries);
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
        if (!out.isEmpty())
            out.append(u'\n');
        entry.append_block(out);
    }
    return out;
}
