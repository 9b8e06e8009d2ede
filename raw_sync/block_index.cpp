// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#include "block_index.h"

namespace {

// Keeps a text's blocks in order as an implicit treap: a node stores only its own block and the
// totals of its subtree, and a block's position comes from adding up the lengths to its left on
// the way down. Nodes live in one vector and link by index, with -1 for no child, so links survive
// when the vector grows. Changes go through split, merge, build or update, which restore totals
// from the bottom up. Lookups descend from the root and rely on those totals being current.
constexpr quint8 marks = BlockIndex::pending | BlockIndex::entry_differs;

} // namespace

int BlockIndex::entries_of(const Block &block)
{
    // A pending block's own entry doesn't count yet: in_model with pending and 2 orphans gives 2,
    // while in_model alone with no orphans gives 1.
    return block.orphans + ((block.flags & (in_model | pending)) == in_model ? 1 : 0);
}

// Reuses a released slot before growing the vector. Growth can move all nodes, so callers hold
// ids, not references, across this call.
int BlockIndex::make(const Block &block)
{
    // xorshift: the priorities need only be spread, not unpredictable.
    seed ^= seed << 13;
    // Shifts and xors never turn a nonzero seed into zero; a zero seed would stay zero and give
    // every node the same priority.
    seed ^= seed >> 17;
    seed ^= seed << 5;
    Node node;
    node.priority = seed;
    node.block = block;
    if (free_nodes.empty()) {
        nodes.push_back(node);
        return int(nodes.size()) - 1;
    }
    const int id = free_nodes.back();
    free_nodes.pop_back();
    nodes[size_t(id)] = node;
    return id;
}

// Recomputes a node's totals from its block and its children, whose own totals must already be
// right. Call it after any change to a node's block or links.
void BlockIndex::pull(int id)
{
    Node &n = nodes[size_t(id)];
    n.length = n.block.length;
    n.parsed = (n.block.flags & parsed) ? 1 : 0;
    n.entries = entries_of(n.block);
    n.odd = (n.block.flags & odd) ? 1 : 0;
    n.marked = (n.block.flags & marks) ? 1 : 0;
    n.count = 1;
    for (const int child : {n.left, n.right}) {
        if (child < 0)
            continue;
        const Node &c = nodes[size_t(child)];
        n.length += c.length;
        n.parsed += c.parsed;
        n.entries += c.entries;
        n.odd += c.odd;
        n.marked += c.marked;
        n.count += c.count;
    }
}

void BlockIndex::pull_all(int id)
{
    if (id < 0)
        return;
    pull_all(nodes[size_t(id)].left);
    pull_all(nodes[size_t(id)].right);
    pull(id);
}

// A Cartesian tree of the blocks in order, by the usual stack of its right spine: linear in their number.
int BlockIndex::build(const std::vector<Block> &blocks)
{
    std::vector<int> spine;
    for (const Block &block : blocks) {
        const int id = make(block);
        int last = -1;
        // Smaller priorities leave the spine, and the last one popped heads them all, so it
        // becomes the new node's left child. With priorities 5, 3, 4, the 4 pops the 3, takes it
        // as left child and becomes the right child of the 5.
        while (!spine.empty() && nodes[size_t(spine.back())].priority < nodes[size_t(id)].priority) {
            last = spine.back();
            spine.pop_back();
        }
        nodes[size_t(id)].left = last;
        if (!spine.empty())
            nodes[size_t(spine.back())].right = id;
        spine.push_back(id);
    }
    const int top = spine.empty() ? -1 : spine.front();
    // Totals wait until here because links still change while the loop runs.
    pull_all(top);
    return top;
}

// Blocks that end at or before position go left, the others right; no block is cut. With lengths
// 10, 5 and 7, position 15 puts two blocks left, and so does any position up to 21.
void BlockIndex::split(int id, int position, int &left, int &right)
{
    if (id < 0) {
        left = right = -1;
        return;
    }
    const Node *l = get(nodes[size_t(id)].left);
    const int before = (l ? l->length : 0) + nodes[size_t(id)].block.length;
    if (position >= before) {
        int rest = -1;
        split(nodes[size_t(id)].right, position - before, rest, right);
        nodes[size_t(id)].right = rest;
        left = id;
    } else {
        int rest = -1;
        split(nodes[size_t(id)].left, position, left, rest);
        nodes[size_t(id)].left = rest;
        right = id;
    }
    pull(id);
}

// Every block of left must come before those of right, since order is kept only by the links. The
// root with the higher priority stays on top, which keeps the tree balanced on average.
int BlockIndex::merge(int left, int right)
{
    if (left < 0)
        return right;
    if (right < 0)
        return left;
    if (nodes[size_t(left)].priority > nodes[size_t(right)].priority) {
        const int merged = merge(nodes[size_t(left)].right, right);
        nodes[size_t(left)].right = merged;
        pull(left);
        return left;
    }
    const int merged = merge(left, nodes[size_t(right)].left);
    nodes[size_t(right)].left = merged;
    pull(right);
    return right;
}

void BlockIndex::release(int id)
{
    std::vector<int> stack;
    if (id >= 0)
        stack.push_back(id);
    while (!stack.empty()) {
        const int top = stack.back();
        stack.pop_back();
        for (const int child : {nodes[size_t(top)].left, nodes[size_t(top)].right}) {
            if (child >= 0)
                stack.push_back(child);
        }
        // The node's links stay readable after this, as a slot is overwritten only when make hands
        // it out again.
        free_nodes.push_back(top);
    }
}

void BlockIndex::assign(const std::vector<Block> &blocks)
{
    nodes.clear();
    free_nodes.clear();
    nodes.reserve(blocks.size());
    root = build(blocks);
}

void BlockIndex::replace(int start, int length, const std::vector<Block> &blocks)
{
    int before = -1, rest = -1, middle = -1, after = -1;
    split(root, start, before, rest);
    // rest starts at position 0 again, so the second cut is at length, not at start + length.
    split(rest, length, middle, after);
    // Released before build runs, so the new blocks can take over these slots.
    release(middle);
    root = merge(merge(before, build(blocks)), after);
}

void BlockIndex::update(int start, const Block &block)
{
    update(root, start, block);
}

void BlockIndex::update(int id, int position, const Block &block)
{
    if (id < 0)
        return;
    Node &n = nodes[size_t(id)];
    const Node *l = get(n.left);
    const int left_length = l ? l->length : 0;
    if (position < left_length) {
        update(n.left, position, block);
    } else if (position == left_length) {
        // The length is left alone because the positions of all later blocks depend on it. If no
        // block starts at the given position, the descent ends at -1 and nothing changes.
        n.block.flags = block.flags;
        n.block.orphans = block.orphans;
    } else {
        update(n.right, position - left_length - n.block.length, block);
    }
    pull(id);
}

// With lengths 10, 5 and 7, position 12 finds the block starting at 10. A position that is
// negative or past the end gives an invalid Found.
BlockIndex::Found BlockIndex::at(int position) const
{
    int id = root, base = 0, entries = 0;
    while (id >= 0) {
        const Node &n = nodes[size_t(id)];
        const Node *l = get(n.left);
        const int left_length = l ? l->length : 0;
        if (position < left_length) {
            id = n.left;
            continue;
        }
        const int left_entries = l ? l->entries : 0;
        if (position < left_length + n.block.length)
            return {base + left_length, entries + left_entries, n.block};
        position -= left_length + n.block.length;
        base += left_length + n.block.length;
        entries += left_entries + entries_of(n.block);
        id = n.right;
    }
    return {};
}

BlockIndex::Found BlockIndex::holding_entry(int entry) const
{
    int id = root, base = 0, entries = 0;
    while (id >= 0) {
        const Node &n = nodes[size_t(id)];
        const Node *l = get(n.left);
        const int left_entries = l ? l->entries : 0;
        const int left_length = l ? l->length : 0;
        if (entry < left_entries) {
            id = n.left;
            continue;
        }
        // A block with no entries is passed over here, while one with several orphans answers for
        // each of their numbers.
        const int own = entries_of(n.block);
        if (entry < left_entries + own)
            return {base + left_length, entries + left_entries, n.block};
        entry -= left_entries + own;
        base += left_length + n.block.length;
        entries += left_entries + own;
        id = n.right;
    }
    return {};
}

BlockIndex::Found BlockIndex::last_odd() const
{
    if (root < 0 || nodes[size_t(root)].odd == 0)
        return {};
    int id = root, base = 0, entries = 0;
    while (id >= 0) {
        const Node &n = nodes[size_t(id)];
        const Node *l = get(n.left);
        const Node *r = get(n.right);
        if (r && r->odd > 0) {
            base += (l ? l->length : 0) + n.block.length;
            entries += (l ? l->entries : 0) + entries_of(n.block);
            id = n.right;
        } else if (n.block.flags & odd) {
            return {base + (l ? l->length : 0), entries + (l ? l->entries : 0), n.block};
        } else {
            // The subtree is known to hold an odd block, so if neither the right side nor this
            // node has it, the left side must.
            id = n.left;
        }
    }
    return {};
}

BlockIndex::Found BlockIndex::first_marked(int from) const
{
    return first_marked(root, 0, 0, from);
}

BlockIndex::Found BlockIndex::first_marked(int id, int base, int entries, int from) const
{
    const Node *n = get(id);
    // Skips subtrees with no mark and those that end at or before from, which keeps the search
    // from visiting every node.
    if (!n || n->marked == 0 || base + n->length <= from)
        return {};
    const Node *l = get(n->left);
    if (const Found found = first_marked(n->left, base, entries, from); found.valid())
        return found;
    const int start = base + (l ? l->length : 0);
    const int before = entries + (l ? l->entries : 0);
    // A marked block that merely contains from is skipped, so passing the end() of the last result
    // moves on to the next block.
    if ((n->block.flags & marks) && start >= from)
        return {start, before, n->block};
    return first_marked(n->right, start + n->block.length, before + entries_of(n->block), from);
}

int BlockIndex::entries_before(int start) const
{
    const Found found = at(start);
    // A start equal to the total length finds no block, and the answer is then the count of all
    // entries.
    return found.valid() ? found.entries_before : entry_count();
}

int BlockIndex::length() const
{
    return root < 0 ? 0 : nodes[size_t(root)].length;
}

int BlockIndex::parsed_count() const
{
    return root < 0 ? 0 : nodes[size_t(root)].parsed;
}

int BlockIndex::entry_count() const
{
    return root < 0 ? 0 : nodes[size_t(root)].entries;
}

int BlockIndex::odd_count() const
{
    return root < 0 ? 0 : nodes[size_t(root)].odd;
}

int BlockIndex::marked_count() const
{
    return root < 0 ? 0 : nodes[size_t(root)].marked;
}

int BlockIndex::block_count() const
{
    return root < 0 ? 0 : nodes[size_t(root)].count;
}
