// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

// Files far larger or stranger in shape than subtitles usually are: each reads and parses whole, nothing lost.
#include "entry_support.h"
#include "file_support.h"
#include "srt_file.h"
#include "srt_parser.h"

#include <QTemporaryDir>
#include <QTest>

using test_support::file_bytes;
using test_support::write_file;

namespace {

SubtitleEntry generated_entry(qint64 i)
{
    // Mixed scripts, two lines on every third entry, and times past 100 hours towards the end.
    QString text = QStringLiteral("Entry %1: the quick brown fox, déjà vu, 字幕 ✓").arg(i);
    if (i % 3 == 0)
        text += QStringLiteral("\n<i>second line of %1</i>").arg(i);
    // Entries start 1500 ms apart and last 1200 ms, leaving gaps of 300 ms: entry 2 runs from 3000
    // to 4200.
    return SubtitleEntry(i, i * 1500, i * 1500 + 1200, text);
}

QList<SubtitleEntry> generated_entries(qsizetype bytes)
{
    return test_support::entries_of_size(bytes, generated_entry);
}

} // namespace

// The tests build their input in memory, write its bytes directly, then read and parse them, so
// the expected text and entries come from the test and not from the reader.
class TestLargeFiles : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void twenty_megabyte_document();
    void one_ten_megabyte_line_data();
    void one_ten_megabyte_line();
    void million_empty_lines_data();
    void million_empty_lines();

private:
    std::unique_ptr<QTemporaryDir> dir;
};

void TestLargeFiles::init()
{
    // A new folder for every row; the old one goes with its large files.
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

void TestLargeFiles::twenty_megabyte_document()
{
    const QList<SubtitleEntry> entries = generated_entries(20 * 1024 * 1024);
    const QString text = SRTParser::to_string(entries);
    QByteArray bytes = text.toUtf8();
    // Makes sure that the generator really reached the size the test is about.
    QVERIFY(bytes.size() >= 20 * 1024 * 1024);
    const QString path = dir->filePath("large.srt");
    // replace() changes bytes in place, so from here on it holds CR LF; text still has the LF form
    // that the reader must give back.
    QVERIFY(write_file(path, bytes.replace("\n", "\r\n")));

    const srt::FileResult read = srt::read_srt_file(path);
    QVERIFY2(read.ok, qPrintable(read.error));
    // Sizes are compared first, and the whole texts with QVERIFY, so that a failure reports two
    // numbers instead of printing megabytes.
    QCOMPARE(read.text.size(), text.size());
    QVERIFY(read.text == text);
    const QList<SubtitleEntry> parsed = SRTParser::parse(read.text);
    QCOMPARE(parsed.size(), entries.size());
    // The first and last entries are compared on their own because they show a loss at either end
    // more clearly than the comparison of the whole lists.
    QCOMPARE(parsed.front(), entries.front());
    QCOMPARE(parsed.back(), entries.back());
    QVERIFY(parsed == entries);

    // Saved again, the file holds exactly what was read, in this platform's line ends.
    const QString saved = dir->filePath("saved.srt");
    const srt::FileResult write = srt::write_srt_file(saved, SRTParser::to_string(parsed), u"\n");
    QVERIFY2(write.ok, qPrintable(write.error));
    // Encoded again from text, since bytes now has the other line ends.
    QVERIFY(file_bytes(saved) == text.toUtf8());
}

void TestLargeFiles::one_ten_megabyte_line_data()
{
    // The file is before, the long line and after, joined; entries is how many the parser must
    // find in it.
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<int>("entries");
    QTest::newRow("as an entry's text") << QByteArray("7\n00:00:01,000 --> 00:00:02,000\n") << QByteArray("\n") << 1;
    QTest::newRow("as a whole file without a line end") << QByteArray() << QByteArray() << 0;
    // The start time is good and the end time is the long line. The block still counts as an
    // entry, with an end time of 0.
    QTest::newRow("as the time line") << QByteArray("7\n00:00:01,000 --> ") << QByteArray("\ntext\n") << 1;
}

void TestLargeFiles::one_ten_megabyte_line()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(int, entries);
    const qsizetype length = 10 * 1024 * 1024;
    // Two-byte characters between the ASCII ones, so that the decoding is not all one fast path.
    QByteArray line;
    line.reserve(length);
    while (line.size() < length)
        line += "word\xC3\xA9 ";
    // The pattern has 7 bytes and 10,485,760 leaves a remainder of 5, so the cut falls inside the
    // two-byte character, after "word\xC3".
    line.truncate(length);
    // Drops that half character, which would make the file invalid UTF-8, and any space at the
    // end, which the parser would trim from the entry's text. Here one byte goes, and the line
    // ends in "word".
    while ((line.back() & 0xC0) == 0x80 || (line.back() & 0xE0) == 0xC0 || line.back() == ' ')
        line.chop(1);
    const QString path = dir->filePath("one-line.srt");
    QVERIFY(write_file(path, before + line + after));

    const srt::FileResult read = srt::read_srt_file(path);
    QVERIFY2(read.ok, qPrintable(read.error));
    const QString line_text = QString::fromUtf8(line);
    // before and after are ASCII, so their byte counts are also their lengths as text; the line is
    // shorter once decoded and needs its decoded size.
    QCOMPARE(read.text.size(), before.size() + line_text.size() + after.size());
    const QList<SubtitleEntry> parsed = SRTParser::parse(read.text);
    QCOMPARE(parsed.size(), qsizetype(entries));
    // Only the first row has a lone line feed after the line. The row without entries matches
    // neither branch, as parsed[0] would not exist.
    if (after == "\n") {
        QCOMPARE(parsed[0].index, qint64(7));
        QCOMPARE(parsed[0].end_time, qint64(2000));
        QCOMPARE(parsed[0].text.size(), line_text.size());
        QVERIFY(parsed[0].text == line_text);
    } else if (entries == 1) {
        QCOMPARE(parsed[0].start_time, qint64(1000));
        QCOMPARE(parsed[0].end_time, qint64(0));
        QCOMPARE(parsed[0].text, QStringLiteral("text"));
    }
}

void TestLargeFiles::million_empty_lines_data()
{
    QTest::addColumn<QByteArray>("line_end");
    // When false, the file is nothing but line ends and must parse to no entries.
    QTest::addColumn<bool>("between_entries");
    QTest::newRow("LF") << QByteArray("\n") << false;
    QTest::newRow("CR LF") << QByteArray("\r\n") << false;
    QTest::newRow("CR") << QByteArray("\r") << false;
    QTest::newRow("LF between two entries") << QByteArray("\n") << true;
    QTest::newRow("CR LF between two entries") << QByteArray("\r\n") << true;
}

void TestLargeFiles::million_empty_lines()
{
    QFETCH(QByteArray, line_end);
    QFETCH(bool, between_entries);
    const QByteArray first = "1\n00:00:01,000 --> 00:00:02,000\nfirst";
    const QByteArray last = "2\n00:00:03,000 --> 00:00:04,000\nlast\n";
    const QByteArray empty_lines(1000000, '\n');
    // The extra line feed ends the line "first"; the million after it are then all empty lines.
    QByteArray bytes = between_entries ? first + "\n" + empty_lines + last : empty_lines;
    const QString path = dir->filePath("empty-lines.srt");
    // Puts the row's line end in place of each LF, in bytes itself. With CR LF the empty lines
    // take 2,000,000 bytes and must read back as 1,000,000 characters.
    QVERIFY(write_file(path, bytes.replace("\n", line_end)));

    const srt::FileResult read = srt::read_srt_file(path);
    QVERIFY2(read.ok, qPrintable(read.error));
    // Built again from the parts, as bytes no longer has the LF form that the reader returns.
    const QString expected = QString::fromUtf8(between_entries ? first + "\n" + empty_lines + last : empty_lines);
    QCOMPARE(read.text.size(), expected.size());
    QVERIFY(read.text == expected);
    const QList<SubtitleEntry> parsed = SRTParser::parse(read.text);
    if (between_entries) {
        const QList<SubtitleEntry> two{{1, 1000, 2000, "first"}, {2, 3000, 4000, "last"}};
        QCOMPARE(parsed, two);
    } else {
        QCOMPARE(parsed, QList<SubtitleEntry>{});
    }
}

QTEST_GUILESS_MAIN(TestLargeFiles)
#include "tst_large_files.moc"
