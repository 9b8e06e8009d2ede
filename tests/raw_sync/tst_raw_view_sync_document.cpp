// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

// RawViewSync on a bare QTextDocument, without a window: after each change of the document the list read_into makes
// is what a parse of the whole text gives, and after a change of one entry the text rewrite_entry makes is what
// to_string of the whole list gives.
#include "document_text.h"
#include "entry_support.h"
#include "raw_view_sync.h"
#include "srt_parser.h"

#include <QAbstractTextDocumentLayout>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

namespace {

const QString three_entries = "1\n00:00:01,000 --> 00:00:02,000\nHello\nworld\n\n"
                              "2\n00:00:03,000 --> 00:00:04,000\ntwo\n\n"
                              "3\n00:00:05,000 --> 00:00:06,500\nthree\n";

// Blank lines, a block that does not parse and a number written another way: the writer's layout nowhere.
const QString loose_entries = "\n\n1\n00:00:01,000 --> 00:00:02,000\nHello\n\n\n\n"
                              "not a block\n\n"
                              "+2\n00:00:03,000  -->  00:00:04,000\ntwo\n\n\n";

QString text_of(const QTextDocument &document)
{
    return editor_text(&document, 0, document.characterCount() - 1);
}

struct Raw
{
    explicit Raw(const QString &text) : sync(new RawViewSync(&document))
    {
        // Qt reports changes only to a document that has a layout, as an editor's has.
        document.documentLayout();
        document.setPlainText(text);
        entries = SRTParser::parse(text);
        sync->take_read(text);
    }

    void replace(int position, int removed, const QString &inserted)
    {
        QTextCursor cursor(&document);
        cursor.setPosition(position);
        cursor.setPosition(position + removed, QTextCursor::KeepAnchor);
        cursor.insertText(inserted);
    }

    QTextDocument document;
    RawViewSync *sync; // belongs to the document
    QList<SubtitleEntry> entries;
};

} // namespace

class TestRawViewSyncDocument : public QObject
{
    Q_OBJECT

private slots:
    void raw_edits_data();
    void raw_edits();
    void entry_edits_data();
    void entry_edits();
};

void TestRawViewSyncDocument::raw_edits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("find"); // the edit starts before the first occurrence of find
    QTest::addColumn<int>("removed");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<bool>("gives_entries");

    QTest::newRow("typing in a text") << three_entries << "two" << 0 << "a " << true;
    QTest::newRow("a time changed") << three_entries << "04,000" << 1 << "5" << true;
    QTest::newRow("an arrow broken") << three_entries << "> 00:00:04" << 1 << "" << true;
    QTest::newRow("a block split by an empty line") << three_entries << "world" << 0 << "\n" << true;
    QTest::newRow("two blocks joined") << three_entries << "\n2\n00:00:03" << 1 << "" << true;
    QTest::newRow("typing on the empty line between two blocks joins them")
        << three_entries << "\n2\n00:00:03" << 0 << "x" << true;
    QTest::newRow("deleting across two blocks") << three_entries << "world" << 18 << "9\n" << true;
    QTest::newRow("a new block pasted between two")
        << three_entries << "2\n00:00:03" << 0 << "7\n00:00:02,500 --> 00:00:02,900\nnew\n\n"
        << true;
    QTest::newRow("the last block deleted") << three_entries << "3\n00:00:05" << 40 << "" << true;
    QTest::newRow("everything deleted: the list stays") << three_entries << "1\n" << 86 << "" << false;
    QTest::newRow("typing in a loose document") << loose_entries << "two" << 0 << "x" << true;
    QTest::newRow("the block that did not parse now does")
        << loose_entries << "not a block" << 11 << "5\n00:00:02,000 --> 00:00:02,500\nnow" << true;
}

void TestRawViewSyncDocument::raw_edits()
{
    QFETCH(QString, text);
    QFETCH(QString, find);
    QFETCH(int, removed);
    QFETCH(QString, inserted);
    QFETCH(bool, gives_entries);

    Raw raw(text);
    const QList<SubtitleEntry> before = raw.entries;
    const int at = int(text.indexOf(find));
    QVERIFY(at >= 0);
    removed = qMin(removed, int(text.size()) - at);
    raw.replace(at, removed, inserted);
    const QString now = text.left(at) + inserted + text.mid(at + removed);
    QCOMPARE(text_of(raw.document), now);
    QCOMPARE(raw.sync->read_into(raw.entries), gives_entries);
    QCOMPARE(raw.entries, gives_entries ? SRTParser::parse(now) : before);

    // A second change after the read, and its undo, read back the same way.
    raw.replace(0, 0, "\n");
    QVERIFY(raw.sync->read_into(raw.entries) || !gives_entries);
    raw.document.undo();
    QCOMPARE(text_of(raw.document), now);
    QCOMPARE(raw.sync->read_into(raw.entries), gives_entries);
    QCOMPARE(raw.entries, gives_entries ? SRTParser::parse(now) : before);
}

void TestRawViewSyncDocument::entry_edits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("entry_text");
    QTest::addColumn<bool>("block_by_block"); // rewrite_entry does it without a whole rewrite

    QTest::newRow("the first entry") << three_entries << 0 << "Hello\nthere" << true;
    QTest::newRow("the middle entry, longer") << three_entries << 1 << "two\nlines now" << true;
    QTest::newRow("the last entry, shorter") << three_entries << 2 << "3" << true;
    QTest::newRow("a text that would end its block") << three_entries << 1 << "a\n\nb" << false;
    QTest::newRow("a loose document is put in the writer's layout") << loose_entries << 0 << "Hi" << true;
}

void TestRawViewSyncDocument::entry_edits()
{
    QFETCH(QString, text);
    QFETCH(int, entry);
    QFETCH(QString, entry_text);
    QFETCH(bool, block_by_block);

    Raw raw(text);
    raw.entries[entry].text = entry_text;
    const QString written = SRTParser::to_string(raw.entries);
    QCOMPARE(raw.sync->rewrite_entry(raw.entries, entry), block_by_block);
    if (block_by_block) {
        QCOMPARE(text_of(raw.document), written);
        QVERIFY(!raw.document.isUndoAvailable());
    }
    if (!block_by_block) {
        raw.document.setPlainText(written);
        raw.sync->take_written(written, raw.entries);
    }
    // What the list holds and the document's blocks agree afterwards: an edit of the raw text reads back as a parse.
    const QList<SubtitleEntry> entries = raw.entries;
    raw.replace(int(written.lastIndexOf(u'\n')), 0, "!");
    QVERIFY(raw.sync->read_into(raw.entries));
    QCOMPARE(raw.entries, SRTParser::parse(text_of(raw.document)));
    QCOMPARE(raw.entries.size(), entries.size());
}

QTEST_MAIN(TestRawViewSyncDocument)
#include "tst_raw_view_sync_document.moc"
