// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "block_index.h"
#include "srt_parser.h"
#include "subtitle_entry.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>
#include <vector>

class QTextDocument;

// Keeps the entry list and the raw view's document in step block by block, so that a keystroke in either costs the
// blocks it touches rather than the whole document. The result is always that of the whole-text operations: after
// read_into the list is SRTParser::parse of the document's text (or as it was, when that gives no entry), and after
// rewrite_entry the document's text is SRTParser::to_string of the list.
//
// It follows every change of the document through contentsChange and reads the blocks a change touched when the
// list is next wanted. Where it cannot tell cheaply what the list or the text should become (after a change it did
// not see the origin of, or a document far from the writer's layout), it falls back to the whole-text operations.
class RawViewSync : public QObject
{
public:
    // Belongs to document and follows it for its life.
    explicit RawViewSync(QTextDocument *document);

    // The document has just been set to text, and entries were parsed from that text.
    void take_read(const QString &text);
    // The document has just been set to text, which SRTParser::to_string gave for entries.
    void take_written(const QString &text, const QList<SubtitleEntry> &entries);

    // The list was set by other means: until the next read or whole rewrite it has nothing to do with the blocks.
    void lose_entries() { detached = true; }

    // After a change of the document: makes entries what parse gives for its text, when that is at least one entry,
    // and says whether it was.
    bool read_into(QList<SubtitleEntry> &entries);

    // After a change of entries[list_index] alone (a position in the list, not the entry's number): rewrites its block,
    // and every block not in the writer's layout, so that the document's text becomes to_string of entries. False, with
    // the document changed in part or not at all, when a whole rewrite is the cheaper or the only way; the caller then
    // writes the whole text.
    bool rewrite_entry(const QList<SubtitleEntry> &entries, qsizetype list_index);

private:
    // What one block's text reads as; the fields point into that text.
    struct Reading
    {
        std::optional<srt::BlockFields> fields;
        bool in_writers_layout = false;
    };
    // How the blocks scanned relate to the list: it holds what they read as, it does not yet, or it holds the
    // entries they were written from.
    enum class Scan { read, pending, written };

    void note_change(int position, int removed, int added);
    void catch_up();
    void rebuild_from(QStringView text);
    void settle_all();
    Reading read_text(QStringView text);
    std::vector<BlockIndex::Block> scan(QStringView text, Scan mode, const QList<SubtitleEntry> *written);
    bool rewrite_block(const QList<SubtitleEntry> &entries, const BlockIndex::Found &found);

    QTextDocument *document;
    BlockIndex index;
    int known_length = 1; // the document's characterCount as last seen

    // Positions changed since the blocks were last read: [dirty_start, dirty_end) of the document now, which was
    // [dirty_start, dirty_end - dirty_growth) when the index was last brought up to date.
    bool dirty = false;
    int dirty_start = 0;
    int dirty_end = 0;
    int dirty_growth = 0;

    bool detached = false; // the list and the document have nothing to do with each other until the next read
    bool stale = false;    // the index lost track of the document: read it again whole
    bool writing = false;  // our own change: the index is brought up to date by the writer
    QString header;        // scratch for the writer's number and time lines
};
