#include "srt_parser.h"

#include "srt_text.h"

namespace {

const QStringView arrow = u" --> ";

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
    const qsizetype at = time_line.indexOf(arrow);
    if (at < 0 || time_line.indexOf(arrow, at + arrow.size()) >= 0)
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
        qsizetype cut = document.indexOf(u"\n\n", pos);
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
