// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#include "raw_view_sync.h"

#include "document_text.h"
#include "srt_parser.h"
#include "srt_text.h"
#include "text_replace.h"

#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace {

using Block = BlockIndex::Block;
using Found = BlockIndex::Found;

// Past this many blocks out of the writer's layout, one whole rewrite costs less than rewriting them one by one.
constexpr int max_block_rewrites = 32;
// Past this many changed blocks, one parse of the whole text costs less than patching the list at each.
constexpr int max_patched_blocks = 256;

bool same_entry(const srt::BlockFields &fields, const SubtitleEntry &entry)
{
    return fields.index == entry.index && fields.start_time == entry.start_time && fields.end_time == entry.end_time &&
           fields.text == entry.text;
}

QString whole_text(const QTextDocument *document)
{
    return editor_text(document, 0, document->characterCount() - 1);
}

// A block's flags once the list holds what it reads as.
Block settled(Block block)
{
    if (block.flags & BlockIndex::entry_differs)
        block.flags |= BlockIndex::odd; // it was written for an entry it does not read back as
    block.flags &= quint8(~(BlockIndex::pending | BlockIndex::entry_differs | BlockIndex::in_model));
    if (block.flags & BlockIndex::parsed)
        block.flags |= BlockIndex::in_model;
    block.orphans = 0;
    return block;
}

// Entries at at of the list that give way to inserted. Runs next to each other in the list are one run, so that the
// list moves its tail once per run.
struct EntryRun
{
    qsizetype at;
    qsizetype removed;
    QList<SubtitleEntry> inserted;
};

// Replaces the runs of entries, given in list order, which leaves size entries. Everything that can fail to allocate
// is done before the list changes, so that it is either the old list or the new one.
void replace_runs(QList<SubtitleEntry> &entries, std::vector<EntryRun> &runs, qsizetype size)
{
    entries.detach();
    entries.reserve(std::max(size, entries.size()));
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        const qsizetype kept = std::min(run->removed, run->inserted.size());
        if (run->removed > kept)
            entries.remove(run->at + kept, run->removed - kept);
        else if (run->inserted.size() > kept)
            entries.insert(run->at + kept, run->inserted.size() - kept, run->inserted.front());
        for (qsizetype i = 0; i < run->inserted.size(); ++i)
            entries[run->at + i] = std::move(run->inserted[i]);
    }
}

// Keeps the index from taking our own changes of the document for the user's.
class Writing
{
public:
    explicit Writing(bool &flag) : writing(flag) { writing = true; }
    ~Writing() { writing = false; }
    Writing(const Writing &) = delete;
    Writing &operator=(const Writing &) = delete;

private:
    bool &writing;
};

} // namespace

RawViewSync::RawViewSync(QTextDocument *document_) : QObject(document_), document(document_)
{
    // The blocks are read when first wanted, unless a take_ call tells what the document holds first.
    stale = true;
    connect(document, &QTextDocument::contentsChange, this, &RawViewSync::note_change);
}

// A block's text is its lines with the breaks between them, the last break left out: the lines that are not empty,
// then one LF for each empty line but the last.
RawViewSync::Reading RawViewSync::read_text(QStringView text)
{
    qsizetype end = text.size();
    int empty_lines = 0;
    while (end > 0 && text[end - 1] == u'\n') {
        --end;
        ++empty_lines;
    }
    Reading reading;
    const QStringView lines = text.first(end);
    const QStringView trimmed = srt::trimmed(lines);
    if (!trimmed.isEmpty())
        reading.fields = srt::read_block(trimmed);
    if (!reading.fields)
        return reading;
    // The writer's layout: the number and time lines as it writes them, nothing trimmed, one empty line after.
    header.truncate(0);
    SubtitleEntry(reading.fields->index, reading.fields->start_time, reading.fields->end_time, QString())
        .append_block(header);
    reading.in_writers_layout =
        empty_lines == 1 && trimmed.size() == lines.size() && lines.startsWith(QStringView(header).chopped(1));
    return reading;
}

std::vector<Block> RawViewSync::scan(QStringView text, Scan mode, const QList<SubtitleEntry> *written)
{
    std::vector<Block> blocks;
    qsizetype block_start = 0;
    bool open = false;      // a block has begun
    bool has_lines = false; // it holds lines that are not empty
    bool after_empty = false;
    const auto finish = [&](qsizetype end) {
        const Reading reading = read_text(text.sliced(block_start, end - 1 - block_start));
        Block block;
        block.length = int(end - block_start);
        if (reading.fields)
            block.flags |= BlockIndex::parsed;
        if (mode == Scan::written) {
            const size_t entry = blocks.size();
            if (written && entry < size_t(written->size()) && has_lines) {
                block.flags |= BlockIndex::in_model;
                if (!reading.fields || !same_entry(*reading.fields, written->at(qsizetype(entry))))
                    block.flags |= BlockIndex::entry_differs;
            } else {
                block.flags |= BlockIndex::odd;
            }
        } else {
            if (reading.fields)
                block.flags |= BlockIndex::in_model;
            if (!reading.in_writers_layout)
                block.flags |= BlockIndex::odd;
            if (mode == Scan::pending)
                block.flags |= BlockIndex::pending;
        }
        blocks.push_back(block);
    };

    qsizetype line_start = 0;
    for (;;) {
        qsizetype line_end = srt::find_char(text, u'\n', line_start);
        if (line_end < 0)
            line_end = text.size();
        const bool empty = line_end == line_start;
        // A line with text after an empty line, or after the empty lines at the very start, begins a block.
        if (!empty && open && (after_empty || !has_lines)) {
            finish(line_start);
            open = false;
        }
        if (!open) {
            open = true;
            block_start = line_start;
            has_lines = false;
            after_empty = false;
        }
        if (empty)
            after_empty = true;
        else
            has_lines = true;
        if (line_end == text.size())
            break;
        line_start = line_end + 1;
    }
    finish(text.size() + 1);
    return blocks;
}

void RawViewSync::rebuild_from(QStringView text)
{
    index.assign(scan(text, Scan::read, nullptr));
    dirty = false;
    stale = false;
    known_length = document->characterCount();
}

void RawViewSync::take_read(const QString &text)
{
    if (reads_back_as_set(text)) {
        rebuild_from(text);
        detached = false;
    } else {
        rebuild_from(whole_text(document));
        detached = true;
    }
}

void RawViewSync::take_written(const QString &text, const QList<SubtitleEntry> &entries)
{
    // Characters the document holds as block breaks count as line feeds: the blocks are those the document shows.
    if (!text.contains(u'\r')) {
        index.assign(scan(as_editor_shows(text), Scan::written, &entries));
        dirty = false;
        stale = false;
        known_length = document->characterCount();
        detached = false;
        if (index.block_count() == entries.size() && index.entry_count() == entries.size() &&
            index.length() == known_length)
            return;
    }
    // Entries that do not come back as blocks of their own (an empty line in a text): the next read parses the
    // whole text and the next rewrite writes it whole.
    rebuild_from(whole_text(document));
    detached = true;
}

void RawViewSync::note_change(int position, int removed, int added)
{
    Q_UNUSED(removed); // Qt counts the document's final break in it at times; the lengths tell what went
    const int length = document->characterCount();
    if (writing) {
        known_length = length;
        return;
    }
    if (position < 0 || position >= length) {
        stale = true;
        known_length = length;
        return;
    }
    added = std::clamp(added, 0, length - position);
    const int gone = known_length - length + added;
    known_length = length;
    if (gone < 0) {
        stale = true;
        return;
    }
    if (!dirty) {
        dirty = true;
        dirty_start = position;
        dirty_end = position + added;
        dirty_growth = added - gone;
        return;
    }
    // The two stretches together, in the positions before this change, then this change's growth.
    const int start = std::min(dirty_start, position);
    const int end = std::max(dirty_end, position + gone);
    dirty_start = start;
    dirty_end = end + added - gone;
    dirty_growth += added - gone;
}

void RawViewSync::catch_up()
{
    if (index.length() + (dirty ? dirty_growth : 0) != document->characterCount())
        stale = true;
    if (stale) {
        rebuild_from(whole_text(document));
        detached = true;
        return;
    }
    if (!dirty)
        return;
    dirty = false;

    // The blocks that hold the first and the last position changed, widened by a neighbour where the change
    // joined the stretch to it: text before an empty line that was typed into, or empty lines typed at the start.
    const int old_length = index.length();
    const int old_first = std::clamp(dirty_start, 0, old_length - 1);
    const int old_last = std::clamp(dirty_end - dirty_growth, old_first, old_length - 1);
    int start = index.at(old_first).start;
    int old_stop = index.at(old_last).end();
    for (;;) {
        const QString text = editor_text(document, start, old_stop + dirty_growth - 1);
        if ((text.isEmpty() || text.front() == u'\n') && start > 0) {
            start = index.at(start - 1).start;
            continue;
        }
        if (!(text.isEmpty() || text.back() == u'\n') && old_stop < old_length) {
            old_stop = index.at(old_stop).end();
            continue;
        }
        std::vector<Block> blocks = scan(text, detached ? Scan::read : Scan::pending, nullptr);
        if (!detached)
            blocks.front().orphans = index.entries_before(old_stop) - index.entries_before(start);
        index.replace(start, old_stop - start, blocks);
        return;
    }
}

void RawViewSync::settle_all()
{
    for (Found found = index.first_marked(0); found.valid(); found = index.first_marked(found.end()))
        index.update(found.start, settled(found.block));
}

bool RawViewSync::read_into(QList<SubtitleEntry> &entries)
{
    catch_up();
    if (index.parsed_count() == 0) {
        settle_all();
        detached = true;
        return false;
    }
    if (detached || index.marked_count() > max_patched_blocks) {
        const QString text = whole_text(document);
        QList<SubtitleEntry> parsed = SRTParser::parse(text);
        rebuild_from(text);
        entries = std::move(parsed);
        detached = false;
        return true;
    }

    // Each block read anew replaces the entries it took the place of; each block whose entry was written for a text
    // it does not read back as gets the entry it reads as.
    std::vector<EntryRun> runs;
    std::vector<std::pair<int, Block>> settled_blocks;
    qsizetype size = entries.size();
    for (Found found = index.first_marked(0); found.valid(); found = index.first_marked(found.end())) {
        const QString text = editor_text(document, found.start, found.end() - 1);
        const Reading reading = read_text(text);
        const qsizetype removed = found.block.orphans + ((found.block.flags & BlockIndex::entry_differs) ? 1 : 0);
        if (runs.empty() || runs.back().at + runs.back().removed != found.entries_before)
            runs.push_back({found.entries_before, 0, {}});
        runs.back().removed += removed;
        size -= removed;
        Block block = found.block;
        block.flags = reading.in_writers_layout ? 0 : BlockIndex::odd;
        block.orphans = 0;
        if (reading.fields) {
            block.flags |= BlockIndex::parsed | BlockIndex::in_model;
            const srt::BlockFields &f = *reading.fields;
            runs.back().inserted.emplace_back(f.index, f.start_time, f.end_time, f.text.toString());
            ++size;
        }
        settled_blocks.emplace_back(found.start, block);
    }

    replace_runs(entries, runs, size);
    for (const auto &[start, block] : settled_blocks)
        index.update(start, block);
    return true;
}

bool RawViewSync::rewrite_entry(const QList<SubtitleEntry> &entries, qsizetype list_index)
{
    catch_up();
    if (detached || index.marked_count() > 0 || index.entry_count() != entries.size() ||
        index.odd_count() >= max_block_rewrites || list_index < 0 || list_index >= entries.size())
        return false;
    const Found target = index.holding_entry(int(list_index));
    Block marked = target.block;
    marked.flags |= BlockIndex::odd;
    index.update(target.start, marked);

    // From the last block on, so that the positions of those before stay.
    const Writing guard(writing);
    while (index.odd_count() > 0) {
        if (!rewrite_block(entries, index.last_odd())) {
            stale = true;
            return false;
        }
    }
    if (index.length() != document->characterCount()) {
        stale = true;
        return false;
    }
    // A whole rewrite clears the undo history; so does this one, or an undo would take back a change of the model.
    document->clearUndoRedoStacks();
    return true;
}

bool RawViewSync::rewrite_block(const QList<SubtitleEntry> &entries, const Found &found)
{
    QTextCursor cursor(document);
    if (!(found.block.flags & BlockIndex::in_model)) {
        // A block without an entry goes; the last one with the break before it, which then ends the document.
        const bool last = found.end() == index.length();
        if (last && found.start == 0)
            return false;
        cursor.setPosition(last ? found.start - 1 : found.start);
        cursor.setPosition(last ? found.end() - 1 : found.end(), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        index.replace(found.start, found.block.length, {});
        return true;
    }

    const SubtitleEntry &entry = entries.at(found.entries_before);
    // The block as the document will show it, where some characters are block breaks.
    const QString text = as_editor_shows(entry.to_block());
    // A text that would not stay one block, or one whose CR LF would become one break.
    if (srt::holds_empty_line(as_editor_shows(entry.text)) || entry.text.contains(u'\r'))
        return false;
    const QString old_text = editor_text(document, found.start, found.end() - 1);
    const TextSpan span = differing_span(old_text, text);
    if (span.old_length > 0 || span.new_length > 0) {
        cursor.setPosition(found.start + int(span.old_position));
        cursor.setPosition(found.start + int(span.old_position + span.old_length), QTextCursor::KeepAnchor);
        cursor.insertText(text.sliced(span.new_position, span.new_length));
    }
    const Reading reading = read_text(text);
    Block block;
    block.length = int(text.size()) + 1;
    block.flags = BlockIndex::in_model;
    if (reading.fields)
        block.flags |= BlockIndex::parsed;
    if (!reading.fields || !same_entry(*reading.fields, entry))
        block.flags |= BlockIndex::entry_differs;
    index.replace(found.start, found.block.length, {block});
    return true;
}
