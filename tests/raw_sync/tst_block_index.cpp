// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

// BlockIndex against a plain list of the same blocks whose running totals are summed afresh for every question: a
// table of edits (insert, erase, split, merge, replace a run, change a block's marks), then a seeded random run of
// thousands of them.
#include "block_index.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <vector>

namespace {

using Block = BlockIndex::Block;
using Blocks = std::vector<Block>;

// What the list holds for a block, written out here rather than taken from BlockIndex::entries_of.
int entries_in_list(const Block &block)
{
    // A pending block adds only its orphans, even when in_model is set: with two orphans it counts
    // 2, not 3.
    const bool own = (block.flags & BlockIndex::in_model) && !(block.flags & BlockIndex::pending);
    return block.orphans + (own ? 1 : 0);
}

bool marked(const Block &block)
{
    // Either flag alone is enough; this is the test behind both marked_count and first_marked in
    // agrees.
    return block.flags & (BlockIndex::pending | BlockIndex::entry_differs);
}

// The plain list: every answer by a walk from the start.
struct PlainBlocks
{
    Blocks blocks;

    // i may equal the number of blocks, which gives the total length; replace relies on that when
    // a run reaches the end.
    int start_of(size_t i) const
    {
        int start = 0;
        for (size_t j = 0; j < i; ++j)
            start += blocks[j].length;
        return start;
    }
    int entries_before(size_t i) const
    {
        int entries = 0;
        for (size_t j = 0; j < i; ++j)
            entries += entries_in_list(blocks[j]);
        return entries;
    }
    BlockIndex::Found found(size_t i) const { return {start_of(i), entries_before(i), blocks[i]}; }
    // A block owns the positions from its start up to, but not including, its end. With lengths 3
    // and 5, position 2 gives block 0 and position 3 gives block 1. A position at or past the end
    // gives the number of blocks.
    size_t index_at(int position) const
    {
        size_t i = 0;
        // The step adds the length of block i before moving i on, so start is the start of block i
        // whenever the condition is tested.
        for (int start = 0; i < blocks.size(); start += blocks[i++].length) {
            if (position < start + blocks[i].length)
                break;
        }
        return i;
    }
    // The blocks [first, first + count) replaced by others.
    void replace(size_t first, size_t count, const Blocks &with)
    {
        // After the erase, first still names the gap, so the new blocks go in there. A count of 0
        // makes this a plain insert, an empty with a plain erase.
        blocks.erase(blocks.begin() + qsizetype(first), blocks.begin() + qsizetype(first + count));
        blocks.insert(blocks.begin() + qsizetype(first), with.begin(), with.end());
    }
    int total(int (*of)(const Block &)) const
    {
        int sum = 0;
        for (const Block &block : blocks)
            sum += of(block);
        return sum;
    }
};

bool same(const BlockIndex::Found &a, const BlockIndex::Found &b)
{
    // Two answers of "no block" are equal whatever their other members hold; one against a real
    // block is a difference.
    if (!a.valid() || !b.valid())
        return a.valid() == b.valid();
    return a.start == b.start && a.entries_before == b.entries_before && a.block.length == b.block.length &&
           a.block.flags == b.block.flags && a.block.orphans == b.block.orphans;
}

QByteArray described(const BlockIndex::Found &found)
{
    if (!found.valid())
        return "none";
    return QByteArray("block at ") + QByteArray::number(found.start) + " after " +
           QByteArray::number(found.entries_before) + " entries, length " + QByteArray::number(found.block.length) +
           " flags " + QByteArray::number(found.block.flags) + " orphans " + QByteArray::number(found.block.orphans);
}

// Every question BlockIndex answers, asked of both: at every position and one past the end, for every entry and
// one past the last, the first marked block from every position, the last odd block and the totals.
bool agrees(const BlockIndex &index, const PlainBlocks &plain, QByteArray &why)
{
    // Writes why only on a mismatch, and agrees returns at once then, so the message describes the
    // first question that went wrong.
    const auto differs = [&why](const QByteArray &question, const BlockIndex::Found &got,
                                const BlockIndex::Found &expected) {
        if (same(got, expected))
            return false;
        why = question + ": " + described(got) + ", expected " + described(expected);
        return true;
    };
    const int length = plain.total([](const Block &b) { return b.length; });
    const int entries = plain.total(entries_in_list);
    // The order must match expected_totals and the names listed in the message below, since they
    // are paired by position alone.
    const int totals[] = {index.length(),    index.entry_count(),  index.parsed_count(),
                          index.odd_count(), index.marked_count(), index.block_count()};
    const int expected_totals[] = {length,
                                   entries,
                                   plain.total([](const Block &b) { return b.flags & BlockIndex::parsed ? 1 : 0; }),
                                   plain.total([](const Block &b) { return b.flags & BlockIndex::odd ? 1 : 0; }),
                                   plain.total([](const Block &b) { return marked(b) ? 1 : 0; }),
                                   int(plain.blocks.size())};
    for (size_t i = 0; i < std::size(totals); ++i) {
        if (totals[i] != expected_totals[i]) {
            why = "total " + QByteArray::number(qsizetype(i)) + " (length, entries, parsed, odd, marked, blocks) is " +
                  QByteArray::number(totals[i]) + ", expected " + QByteArray::number(expected_totals[i]);
            return false;
        }
    }
    // The last round asks at the total length, where no block is expected. An empty list is still
    // asked once, at position 0.
    for (int position = 0; position <= length; ++position) {
        const size_t i = plain.index_at(position);
        const BlockIndex::Found expected = i < plain.blocks.size() ? plain.found(i) : BlockIndex::Found();
        if (differs("at(" + QByteArray::number(position) + ")", index.at(position), expected))
            return false;
        BlockIndex::Found first;
        for (size_t j = 0; j < plain.blocks.size(); ++j) {
            // Only a block that starts at or after position counts; a marked block that starts
            // earlier and reaches over position is passed by.
            if (marked(plain.blocks[j]) && plain.start_of(j) >= position) {
                first = plain.found(j);
                break;
            }
        }
        if (differs("first_marked(" + QByteArray::number(position) + ")", index.first_marked(position), first))
            return false;
        const int before = i < plain.blocks.size() ? plain.entries_before(i) : entries;
        // entries_before is compared only where a block starts, not at positions inside one.
        if (expected.valid() && expected.start == position && index.entries_before(position) != before) {
            why = "entries_before(" + QByteArray::number(position) + ")";
            return false;
        }
    }
    for (int entry = 0; entry <= entries; ++entry) {
        BlockIndex::Found expected;
        // seen counts the entries up to and including block i, so the first block that lifts it
        // above entry holds that entry. With counts 1, 2 and 1, entry 2 is in the second block.
        // Blocks without entries leave seen unchanged and are skipped.
        for (size_t i = 0, seen = 0; i < plain.blocks.size(); ++i) {
            seen += size_t(entries_in_list(plain.blocks[i]));
            if (size_t(entry) < seen) {
                expected = plain.found(i);
                break;
            }
        }
        if (differs("holding_entry(" + QByteArray::number(entry) + ")", index.holding_entry(entry), expected))
            return false;
    }
    BlockIndex::Found last;
    // The test comes before the decrement, so the unsigned i gets down to block 0 without wrapping
    // and an empty list skips the loop.
    for (size_t i = plain.blocks.size(); i-- > 0;) {
        if (plain.blocks[i].flags & BlockIndex::odd) {
            last = plain.found(i);
            break;
        }
    }
    return !differs("last_odd()", index.last_odd(), last);
}

// One edit of both: blocks [first, first + count) replaced by with.
void replace(BlockIndex &index, PlainBlocks &plain, size_t first, size_t count, const Blocks &with)
{
    // The index is addressed by character positions, the plain list by block numbers. Both values
    // must be taken before either side changes: blocks 1 and 2 of five become start 3, length 7.
    const int start = plain.start_of(first);
    const int length = plain.start_of(first + count) - start;
    index.replace(start, length, with);
    plain.replace(first, count, with);
}

constexpr quint8 entry = BlockIndex::parsed | BlockIndex::in_model;

// Five blocks as a read leaves them (the third odd, not as written), lengths 3, 5, 2, 7 and 4.
const Blocks five = {{3, entry, 0}, {5, entry, 0}, {2, entry | BlockIndex::odd, 0}, {7, entry, 0}, {4, entry, 0}};

} // namespace

// Lets QTest::addColumn and QFETCH carry a Blocks value. It specialises a Qt template, so it has
// to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Blocks)

class TestBlockIndex : public QObject
{
    Q_OBJECT

private slots:
    void edits_data();
    void edits();
    void pending_blocks_count_their_orphans();
    void random_edits();
};

void TestBlockIndex::edits_data()
{
    QTest::addColumn<Blocks>("initial");
    QTest::addColumn<int>("first"); // block number
    QTest::addColumn<int>("count"); // of blocks replaced
    QTest::addColumn<Blocks>("with");

    // Without in_model and with pending set, such a block adds no entry of its own, only its
    // orphans.
    const quint8 pending_entry = BlockIndex::parsed | BlockIndex::pending;
    QTest::newRow("insert at the start") << five << 0 << 0 << Blocks{{6, pending_entry, 0}};
    QTest::newRow("insert in the middle") << five << 2 << 0 << Blocks{{1, 0, 0}, {6, pending_entry, 0}};
    QTest::newRow("insert at the end") << five << 5 << 0 << Blocks{{6, pending_entry, 0}};
    QTest::newRow("insert into an empty index") << Blocks{} << 0 << 0 << Blocks{{6, pending_entry, 0}};
    QTest::newRow("erase the first") << five << 0 << 1 << Blocks{};
    QTest::newRow("erase the odd one") << five << 2 << 1 << Blocks{};
    QTest::newRow("erase the last") << five << 4 << 1 << Blocks{};
    QTest::newRow("erase all") << five << 0 << 5 << Blocks{};
    QTest::newRow("split one block in two, the second new")
        << five << 1 << 1 << Blocks{{2, entry, 0}, {3, pending_entry, 0}};
    // The lengths 5 and 2 become 7. The two entries they held give way to one orphan, so the entry
    // count drops from 5 to 4.
    QTest::newRow("merge two blocks, the entry of the second an orphan")
        << five << 1 << 2 << Blocks{{7, pending_entry, 1}};
    // 3 + 5 + 2 + 7 + 4 is 21, and the five orphans keep the entry count at 5 although a single
    // block is left.
    QTest::newRow("merge all into one") << five << 0 << 5 << Blocks{{21, pending_entry, 5}};
    // The run shrinks from 14 characters to 10, so the untouched last block moves from 17 to 13
    // and its start has to follow.
    QTest::newRow("replace a run by a longer one")
        << five << 1 << 3
        << Blocks{{1, entry, 0}, {2, pending_entry, 1}, {3, BlockIndex::odd, 2}, {4, pending_entry, 0}};
    QTest::newRow("replace a run by blocks of no entry")
        << five << 0 << 4 << Blocks{{8, BlockIndex::odd, 4}, {9, BlockIndex::odd, 0}};
    // Such a block still counts its own entry, but it is a marked one.
    QTest::newRow("the list's entry is not what the block reads as")
        << five << 3 << 1 << Blocks{{7, entry | BlockIndex::entry_differs, 0}};
    QTest::newRow("replace by nothing, nothing") << five << 3 << 0 << Blocks{};
}

void TestBlockIndex::edits()
{
    QFETCH(Blocks, initial);
    QFETCH(int, first);
    QFETCH(int, count);
    QFETCH(Blocks, with);

    BlockIndex index;
    PlainBlocks plain{initial};
    index.assign(initial);
    QByteArray why;
    // Checked before the edit too, so a failure of assign is not taken for one of replace.
    QVERIFY2(agrees(index, plain, why), why);
    replace(index, plain, size_t(first), size_t(count), with);
    QVERIFY2(agrees(index, plain, why), why);
    // Reading the blocks again marks them as in the list: update changes flags and orphans, never the length.
    for (size_t i = 0; i < plain.blocks.size(); ++i) {
        Block read = plain.blocks[i];
        read.flags = (read.flags & ~(BlockIndex::pending | BlockIndex::entry_differs)) | BlockIndex::in_model;
        read.orphans = 0;
        // The 999 must have no effect: plain keeps the real length, and the check after the loop
        // would show every later start shifted.
        index.update(plain.start_of(i), {999, read.flags, read.orphans});
        plain.blocks[i] = read;
    }
    QVERIFY2(agrees(index, plain, why), why);
    // The loop cleared both marking flags on every block, so none may be left, whatever the edit
    // put in.
    QCOMPARE(index.marked_count(), 0);
}

void TestBlockIndex::pending_blocks_count_their_orphans()
{
    // Spelt out once without the plain list: a pending block holds its orphans in the list, not its own entry.
    BlockIndex index;
    index.assign(
        {{3, entry, 0}, {4, BlockIndex::parsed | BlockIndex::pending | BlockIndex::in_model, 2}, {5, entry, 0}});
    // One entry, two orphans and one entry: entry 0 is in the first block, 1 and 2 in the pending
    // one at 3, and 3 in the last at 7.
    QCOMPARE(index.entry_count(), 4);
    QCOMPARE(index.holding_entry(2).start, 3);
    QCOMPARE(index.holding_entry(3).start, 7);
    QCOMPARE(index.at(7).entries_before, 3);
    QCOMPARE(index.first_marked(0).start, 3);
    // The pending block starts at 3 and covers position 4, yet it is no answer, because only
    // starts from 4 on count.
    QVERIFY(!index.first_marked(4).valid());
    QVERIFY(!index.last_odd().valid());
}

void TestBlockIndex::random_edits()
{
    // A fixed seed, so that a failure comes back the same; the step is in the message.
    QRandomGenerator random(25);
    const auto some_block = [&random] {
        static const quint8 flags[] = {BlockIndex::parsed, BlockIndex::in_model, BlockIndex::odd, BlockIndex::pending,
                                       BlockIndex::entry_differs};
        Block block;
        // The upper bound is exclusive, so lengths run from 1 to 11. No block is empty, which
        // gives each a start of its own to be addressed by.
        block.length = random.bounded(1, 12);
        for (const quint8 flag : flags) {
            // Each flag is drawn by itself, one time in three, so mixtures such as pending
            // together with in_model turn up as well.
            if (random.bounded(3) == 0)
                block.flags |= flag;
        }
        block.orphans = random.bounded(4) == 0 ? random.bounded(1, 4) : 0;
        return block;
    };
    const auto some_blocks = [&](int most) {
        // Gives 0 to most blocks; an empty result turns a replacement into an erase.
        Blocks blocks(size_t(random.bounded(most + 1)));
        std::generate(blocks.begin(), blocks.end(), some_block);
        return blocks;
    };

    BlockIndex index;
    PlainBlocks plain{some_blocks(40)};
    index.assign(plain.blocks);
    QByteArray why;
    for (int step = 0; step < 5000; ++step) {
        const size_t size = plain.blocks.size();
        switch (random.bounded(5)) {
        case 0: { // change a block's marks
            // With no block there is nothing to update; the break leaves the switch, and the
            // comparison after it still runs.
            if (size == 0)
                break;
            const size_t i = size_t(random.bounded(int(size)));
            Block block = some_block();
            // update keeps the length the index has, so the plain list must keep it too or the two
            // would part here.
            block.length = plain.blocks[i].length;
            index.update(plain.start_of(i), block);
            plain.blocks[i] = block;
            break;
        }
        case 1: // a whole read again, now and then
            // About one step in 250 assigns a new list; the other draws of this case go on to the
            // replacement below.
            if (random.bounded(50) == 0) {
                plain.blocks = some_blocks(60);
                index.assign(plain.blocks);
                break;
            }
            Q_FALLTHROUGH();
        default: { // a run of blocks, maybe empty, replaced by up to four others; the list stays under 80 blocks
            // first may be one past the last block, which appends. count is at most 5 and never
            // reaches beyond the end.
            const size_t first = size_t(random.bounded(int(size) + 1));
            const size_t count = size_t(random.bounded(int(std::min<size_t>(size - first, 5)) + 1));
            // Above 80 blocks at most one comes in while up to five go out, so the list tends to
            // shrink again and agrees, which walks it for every position, stays affordable.
            replace(index, plain, first, count, some_blocks(size > 80 ? 1 : 4));
            break;
        }
        }
        // Compared after every step, so the step reported is the first at which the two part.
        if (!agrees(index, plain, why))
            QFAIL(qPrintable("step " + QByteArray::number(step) + ": " + why));
    }
}

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestBlockIndex)
#include "tst_block_index.moc"
