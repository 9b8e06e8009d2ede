// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QtGlobal>

#include <vector>

// Where each SRT block of a text sits, and what the entry list holds of it: a sequence of blocks kept in a balanced
// tree (a treap) with running totals, so that the block at a position, the block of the n-th entry and the first
// or last block with a mark are all found, and a run of blocks replaced, in O(log n).
//
// A block here is a run of lines that are not empty together with the empty lines after it: exactly what parse
// reads as one block, so that each gives at most one entry. Lengths count the positions of a QTextDocument, the
// break after each line included; the last line's break is the document's final one.
class BlockIndex
{
public:
    enum Flag : quint8 {
        parsed = 1,        // the block reads as an entry
        in_model = 2,      // the entry list holds an entry for it
        odd = 4,           // its text is not what to_string writes for that entry, or it has no entry
        pending = 8,       // new since the last read: the list does not hold its entry yet, but its orphans
        entry_differs = 16 // the list's entry for it is not what it reads as
    };

    struct Block
    {
        int length = 0;
        quint8 flags = 0;
        int orphans = 0; // entries of the blocks it replaced, still in the list until the next read
    };

    struct Found
    {
        int start = -1;
        int entries_before = 0; // entries the list holds for the blocks before this one
        Block block;

        bool valid() const { return start >= 0; }
        int end() const { return start + block.length; }
    };

    // What the list holds for a block: its orphans, and its own entry once it is no longer pending.
    static int entries_of(const Block &block);

    void assign(const std::vector<Block> &blocks);
    // Replaces the blocks that cover exactly [start, start + length) with blocks.
    void replace(int start, int length, const std::vector<Block> &blocks);
    // Sets the block that starts at start, whose length stays.
    void update(int start, const Block &block);

    Found at(int position) const;         // the block that holds the position
    Found holding_entry(int entry) const; // the block for which the list holds entry number entry
    Found last_odd() const;
    Found first_marked(int from) const; // the first pending or entry_differs block that starts at or after from
    int entries_before(int start) const;

    int length() const;
    int parsed_count() const;
    int entry_count() const;
    int odd_count() const;
    int marked_count() const;
    int block_count() const;

private:
    struct Node
    {
        int left = -1;
        int right = -1;
        quint32 priority = 0;
        Block block;
        int length = 0;
        int parsed = 0;
        int entries = 0;
        int odd = 0;
        int marked = 0;
        int count = 0;
    };

    int make(const Block &block);
    int build(const std::vector<Block> &blocks);
    void pull(int node);
    void pull_all(int node);
    void split(int node, int position, int &left, int &right);
    int merge(int left, int right);
    void release(int node);
    void update(int node, int position, const Block &block);
    Found first_marked(int node, int base, int entries, int from) const;
    const Node *get(int node) const { return node < 0 ? nullptr : &nodes[size_t(node)]; }

    std::vector<Node> nodes;
    std::vector<int> free_nodes;
    int root = -1;
    quint32 seed = 0x9E3779B9u;
};
