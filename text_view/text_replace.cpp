// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#include "text_replace.h"

#include <QHash>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <vector>

namespace {

// How many line edits the diff looks for before it settles for one span: it costs about this many passes over the
// lines between the first and the last difference.
constexpr qsizetype max_line_edits = 48;

struct Line
{
    QStringView text; // with its LF, if it has one
    size_t hash;
};

std::vector<Line> lines_of(QStringView text)
{
    std::vector<Line> lines;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        end = end < 0 ? text.size() : end + 1;
        const QStringView line = text.sliced(start, end - start);
        lines.push_back({line, qHash(line)});
        start = end;
    }
    return lines;
}

bool same(const Line &a, const Line &b)
{
    return a.hash == b.hash && a.text == b.text;
}

// Myers' shortest edit script over lines, as runs of removed and inserted lines; false when it needs more than
// max_line_edits edits.
struct LineRun
{
    qsizetype old_line, old_count, new_line, new_count;
};

bool line_edits(const std::vector<Line> &a, const std::vector<Line> &b, std::vector<LineRun> &runs)
{
    const qsizetype n = qsizetype(a.size()), m = qsizetype(b.size());
    const qsizetype offset = max_line_edits + 1;
    std::vector<qsizetype> v(size_t(2 * offset + 1), 0);
    std::vector<std::vector<qsizetype>> trace;
    qsizetype found = -1;
    for (qsizetype d = 0; d <= max_line_edits && found < 0; ++d) {
        trace.push_back(v);
        for (qsizetype k = -d; k <= d; k += 2) {
            qsizetype x = (k == -d || (k != d && v[size_t(offset + k - 1)] < v[size_t(offset + k + 1)]))
                              ? v[size_t(offset + k + 1)]
                              : v[size_t(offset + k - 1)] + 1;
            qsizetype y = x - k;
            while (x < n && y < m && same(a[size_t(x)], b[size_t(y)])) {
                ++x;
                ++y;
            }
            v[size_t(offset + k)] = x;
            if (x >= n && y >= m) {
                found = d;
                break;
            }
        }
    }
    if (found < 0)
        return false;

    // Walk back from the end, one edit per step, and gather consecutive edits into runs.
    std::vector<LineRun> reversed;
    qsizetype x = n, y = m;
    for (qsizetype d = found; d > 0; --d) {
        const std::vector<qsizetype> &pv = trace[size_t(d)];
        const qsizetype k = x - y;
        const bool down = k == -d || (k != d && pv[size_t(offset + k - 1)] < pv[size_t(offset + k + 1)]);
        const qsizetype prev_k = down ? k + 1 : k - 1;
        const qsizetype prev_x = pv[size_t(offset + prev_k)];
        const qsizetype prev_y = prev_x - prev_k;
        while (x > prev_x + (down ? 0 : 1) && y > prev_y + (down ? 1 : 0)) {
            --x;
            --y;
        }
        // One edit: an inserted line of b (down) or a removed line of a.
        LineRun edit = down ? LineRun{x, 0, prev_y, 1} : LineRun{prev_x, 1, y, 0};
        if (!reversed.empty()) {
            LineRun &last = reversed.back();
            if (edit.old_line + edit.old_count == last.old_line && edit.new_line + edit.new_count == last.new_line) {
                last = {edit.old_line, edit.old_count + last.old_count, edit.new_line, edit.new_count + last.new_count};
                x = prev_x;
                y = prev_y;
                continue;
            }
        }
        reversed.push_back(edit);
        x = prev_x;
        y = prev_y;
    }
    runs.assign(reversed.rbegin(), reversed.rend());
    return true;
}

qsizetype offset_of(const std::vector<Line> &lines, QStringView text, qsizetype line)
{
    return line < qsizetype(lines.size()) ? lines[size_t(line)].text.data() - text.data() : text.size();
}

} // namespace

TextSpan differing_span(QStringView old_text, QStringView text, qsizetype prefix_limit)
{
    const qsizetype shorter = std::min(old_text.size(), text.size());
    const qsizetype limit = std::clamp(prefix_limit, qsizetype(0), shorter);
    qsizetype prefix = 0;
    while (prefix < limit && old_text[prefix] == text[prefix])
        ++prefix;
    if (prefix > 0 && old_text[prefix - 1].isHighSurrogate())
        --prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix && old_text[old_text.size() - 1 - suffix] == text[text.size() - 1 - suffix])
        ++suffix;
    if (suffix > 0 && old_text[old_text.size() - suffix].isLowSurrogate())
        --suffix;
    return {prefix, old_text.size() - suffix - prefix, prefix, text.size() - suffix - prefix};
}

QList<TextSpan> differing_spans(QStringView old_text, QStringView text, qsizetype max_spans)
{
    const TextSpan whole = differing_span(old_text, text);
    if (whole.old_length == 0 && whole.new_length == 0)
        return {};
    const qsizetype prefix = whole.old_position;
    const qsizetype suffix = old_text.size() - whole.old_position - whole.old_length;

    // The lines between the first and the last difference, cut at the line starts around them.
    qsizetype start = prefix;
    while (start > 0 && old_text[start - 1] != u'\n')
        --start;
    // Both ends lie in the common suffix, so they move on together to the end of their line.
    qsizetype old_end = old_text.size() - suffix, new_end = text.size() - suffix;
    while (old_end < old_text.size() && (old_end == 0 || old_text[old_end - 1] != u'\n')) {
        ++old_end;
        ++new_end;
    }
    const QStringView old_middle = old_text.sliced(start, old_end - start);
    const QStringView new_middle = text.sliced(start, new_end - start);
    const std::vector<Line> old_lines = lines_of(old_middle);
    const std::vector<Line> new_lines = lines_of(new_middle);
    std::vector<LineRun> runs;
    if (!line_edits(old_lines, new_lines, runs) || qsizetype(runs.size()) > max_spans || runs.size() <= 1)
        return {whole};

    QList<TextSpan> spans;
    for (const LineRun &run : runs) {
        const qsizetype old_from = offset_of(old_lines, old_middle, run.old_line);
        const qsizetype old_to = offset_of(old_lines, old_middle, run.old_line + run.old_count);
        const qsizetype new_from = offset_of(new_lines, new_middle, run.new_line);
        const qsizetype new_to = offset_of(new_lines, new_middle, run.new_line + run.new_count);
        const TextSpan span = differing_span(old_middle.sliced(old_from, old_to - old_from),
                                             new_middle.sliced(new_from, new_to - new_from));
        spans.append({start + old_from + span.old_position, span.old_length, start + new_from + span.new_position,
                      span.new_length});
    }
    return spans;
}

namespace {

void replace_spans(QTextCursor &cursor, const QString &old_text, const QString &text)
{
    // Positions in the document are the UTF-16 offsets of editor_text: a block break is one position and one LF.
    // The spans go in from the last, so that the positions of those before stay as they were.
    const QList<TextSpan> spans = differing_spans(old_text, text);
    for (auto it = spans.crbegin(); it != spans.crend(); ++it) {
        cursor.setPosition(int(it->old_position));
        cursor.setPosition(int(it->old_position + it->old_length), QTextCursor::KeepAnchor);
        cursor.insertText(text.mid(it->new_position, it->new_length));
    }
}

} // namespace

void replace_plain_text(QTextDocument *document, const QString &old_text, const QString &text)
{
    QTextCursor cursor(document);
    replace_spans(cursor, old_text, text);
    document->clearUndoRedoStacks();
}

void edit_plain_text(QTextDocument *document, const QString &old_text, const QString &text)
{
    if (old_text == text)
        return;
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    replace_spans(cursor, old_text, text);
    cursor.endEditBlock();
}
