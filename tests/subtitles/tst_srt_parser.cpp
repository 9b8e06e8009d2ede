// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#include "entry_support.h"
#include "srt_parser.h"

#include <QRandomGenerator>
#include <QTest>

using Entries = QList<SubtitleEntry>;

// Checks SRTParser in both directions: text read into entries, entries written as text, and
// written text read again. Each slot ending in _data fills a table, and Qt Test then runs the slot
// of the same name without the suffix once per row, which fetches the columns by name and makes
// one comparison. The last two slots have no table: one runs generated documents through read,
// write and read, the other follows a single awkward document the same way.
class TestSrtParser : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void to_string_data();
    void to_string();
    void reading_back_data();
    void reading_back();
    void round_trip_of_generated_documents();
    void joined_block_stays_one_entry();
};

static SubtitleEntry entry(qint64 index, qint64 start, qint64 end, const QString &text)
{
    return SubtitleEntry(index, start, end, text);
}

void TestSrtParser::parse_data()
{
    QTest::addColumn<QString>("text");
    // Column names and types must match the QFETCH lines in parse(); a mismatch shows up only at
    // run time.
    QTest::addColumn<Entries>("expected");

    // Shared by the rows that vary only the blank space around the same two blocks.
    const Entries two = {entry(1, 1000, 2000, "Hello\nworld"), entry(2, 3000, 4000, "Bye")};
    QTest::newRow("empty") << "" << Entries{};
    QTest::newRow("white space only") << " \n\n\t\n " << Entries{};
    QTest::newRow("two blocks") << "1\n00:00:01,000 --> 00:00:02,000\nHello\nworld\n\n2\n00:00:03,000 --> "
                                   "00:00:04,000\nBye\n"
                                << two;
    QTest::newRow("white space before and after the document")
        << "\n \n1\n00:00:01,000 --> 00:00:02,000\nHello\nworld\n\n2\n00:00:03,000 --> 00:00:04,000\nBye\n\n\n  "
        << two;
    // Three LFs: a cut after the first two leaves the second block starting with an LF, which must
    // not count as an empty number line.
    QTest::newRow("two empty lines between blocks")
        << "1\n00:00:01,000 --> 00:00:02,000\nHello\nworld\n\n\n2\n00:00:03,000 --> 00:00:04,000\nBye" << two;
    QTest::newRow("three empty lines between blocks")
        << "1\n00:00:01,000 --> 00:00:02,000\nHello\nworld\n\n\n\n2\n00:00:03,000 --> 00:00:04,000\nBye" << two;
    // Block 2 has a number and times but no text. Only that block is dropped, and the next one
    // keeps its number 3 instead of moving up to 2.
    QTest::newRow("two-line block skipped, neighbours read")
        << "1\n00:00:01,000 --> 00:00:02,000\nA\n\n2\n00:00:02,000 --> 00:00:03,000\n\n3\n00:00:03,000 --> "
           "00:00:04,000\nC"
        << Entries{entry(1, 1000, 2000, "A"), entry(3, 3000, 4000, "C")};
    QTest::newRow("no number lines") << "00:00:01,000 --> 00:00:02,000\nA\n\n00:00:03,000 --> 00:00:04,000\nB"
                                     << Entries{};
    QTest::newRow("plus sign and spaces after number")
        << "+5  \n00:00:01,000 --> 00:00:02,000\nA" << Entries{entry(5, 1000, 2000, "A")};
    QTest::newRow("full stop after number skips") << "5.\n00:00:01,000 --> 00:00:02,000\nA" << Entries{};
    QTest::newRow("second word on number line skips") << "5 a\n00:00:01,000 --> 00:00:02,000\nA" << Entries{};
    // One more than a qint64 can hold. The block is dropped; the number is neither wrapped nor
    // clamped.
    QTest::newRow("number too large skips") << "9223372036854775808\n00:00:01,000 --> 00:00:02,000\nA" << Entries{};
    QTest::newRow("arrow without spaces skips") << "1\n00:00:01,000-->00:00:02,000\nA" << Entries{};
    QTest::newRow("arrow with tab skips") << "1\n00:00:01,000\t--> 00:00:02,000\nA" << Entries{};
    QTest::newRow("arrow twice skips") << "1\n00:00:01,000 --> 00:00:02,000 --> 00:00:03,000\nA" << Entries{};
    // The arrow is matched with its spaces. The first match uses up the space in the middle, so
    // the second arrow has none in front and stays in the end time, which then is no time code and
    // reads as 0.
    QTest::newRow("arrow sharing a space with another counts once")
        << "1\n00:00:01,000 --> --> 00:00:02,000\nA" << Entries{entry(1, 1000, 0, "A")};
    QTest::newRow("two spaces around arrow")
        << "1\n00:00:01,000  -->  00:00:02,000\nA" << Entries{entry(1, 1000, 2000, "A")};
    QTest::newRow("spaces at both ends of time line")
        << "1\n  00:00:01,000 --> 00:00:02,000  \nA" << Entries{entry(1, 1000, 2000, "A")};
    // A bad time code costs only that time, which becomes 0, while a bad number or arrow costs the
    // whole block.
    QTest::newRow("coordinates after end make it 0")
        << "1\n00:00:01,000 --> 00:00:02,000  X1:40 X2:600 Y1:20 Y2:50\nA" << Entries{entry(1, 1000, 0, "A")};
    QTest::newRow("full stop before ms makes it 0")
        << "1\n00:00:01.500 --> 00:00:02,000\nA" << Entries{entry(1, 0, 2000, "A")};
    QTest::newRow("missing start without space skips") << "1\n--> 00:00:02,000\nA" << Entries{};
    // Here the arrow has its leading space, so the line is accepted and the blank start reads as
    // 0.
    QTest::newRow("missing start with spaces") << "1\n      --> 00:00:02,000\nA" << Entries{entry(1, 0, 2000, "A")};
    // LF, space, LF holds no two LFs in a row, so the second block's number and time lines become
    // text of the first entry.
    QTest::newRow("line of one space joins blocks")
        << "1\n00:00:01,000 --> 00:00:02,000\nA\n \n2\n00:00:03,000 --> 00:00:04,000\nB"
        << Entries{entry(1, 1000, 2000, "A\n \n2\n00:00:03,000 --> 00:00:04,000\nB")};
    // Trimming applies to the end of the block alone: "last \t\n" becomes "last", but the two
    // spaces before "lead" and after "mid" stay.
    QTest::newRow("text lines keep their spaces but the block end is trimmed")
        << "1\n00:00:01,000 --> 00:00:02,000\n  lead\n\tmid  \nlast \t\n"
        << Entries{entry(1, 1000, 2000, "  lead\n\tmid  \nlast")};
    QTest::newRow("no-break space trims the block end")
        << QString::fromUtf16(u"1\n00:00:01,000 --> 00:00:02,000\nA\u00A0\u3000") << Entries{entry(1, 1000, 2000, "A")};
    QTest::newRow("zero-width space is text") << QString::fromUtf16(u"1\n00:00:01,000 --> 00:00:02,000\nA\u200B")
                                              << Entries{entry(1, 1000, 2000, QString::fromUtf16(u"A\u200B"))};
    // The mark is not white space, so the first number line is not an integer. The damage ends at
    // the next empty line.
    QTest::newRow("byte-order mark in front skips the first block")
        << (QChar(0xFEFF) +
            QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nA\n\n2\n00:00:03,000 --> 00:00:04,000\nB"))
        << Entries{entry(2, 3000, 4000, "B")};
    // The reader does not sort, merge equal numbers or swap times: 3 appears twice, and the first
    // entry runs from 5000 to 1000.
    QTest::newRow("repeats, disorder, overlaps and start after end kept in order")
        << "3\n00:00:05,000 --> 00:00:01,000\nC\n\n3\n00:00:00,500 --> 00:00:09,000\nD\n\n-1\n00:00:02,000 --> "
           "00:00:03,000\nE"
        << Entries{entry(3, 5000, 1000, "C"), entry(3, 500, 9000, "D"), entry(-1, 2000, 3000, "E")};
    // Each field carries its own sign: -04 seconds gives -4000, but -00 hours is just zero, so the
    // 2,345 after it stays positive.
    QTest::newRow("negative field, and minus on a zero field")
        << "1\n00:00:-04,000 --> -00:00:02,345\nA" << Entries{entry(1, -4000, 2345, "A")};
    // The CR between the LFs keeps them apart, so all that follows the first time line is one
    // text. The CR ending the time line is trimmed with the milliseconds, so the end is still
    // 2000.
    QTest::newRow("CR LF is not a block separator for parse")
        << "1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\nB\r\n"
        << Entries{entry(1, 1000, 2000, "A\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\nB")};
    QTest::newRow("CR around the number is white space")
        << "\r1\r\n00:00:01,000 --> 00:00:02,000\nA" << Entries{entry(1, 1000, 2000, "A")};
    QTest::newRow("four LFs leave an empty block")
        << "1\n00:00:01,000 --> 00:00:02,000\nA\n\n\n\n2\n00:00:03,000 --> 00:00:04,000\nB"
        << Entries{entry(1, 1000, 2000, "A"), entry(2, 3000, 4000, "B")};
    QTest::newRow("number line alone at the end")
        << "1\n00:00:01,000 --> 00:00:02,000\nA\n\n3" << Entries{entry(1, 1000, 2000, "A")};
}

void TestSrtParser::parse()
{
    QFETCH(QString, text);
    QFETCH(Entries, expected);
    QCOMPARE(SRTParser::parse(text), expected);
}

void TestSrtParser::to_string_data()
{
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty list") << Entries{} << "";
    // Each block ends with one LF and another LF separates blocks, so the last block is not
    // followed by an empty line.
    QTest::newRow("one entry") << Entries{entry(1, 1000, 2000, "A")} << "1\n00:00:01,000 --> 00:00:02,000\nA\n";
    QTest::newRow("numbers kept with gaps and disorder")
        << Entries{entry(4, 0, 1, "a\nb"), entry(2, -5, 360000000, "c")}
        << "4\n00:00:00,000 --> 00:00:00,001\na\nb\n\n2\n00:00:00,000 --> 100:00:00,000\nc\n";
    // Three LFs follow the first time line: its own, the one ending the empty text, and the
    // separator.
    QTest::newRow("empty text written unchanged") << Entries{entry(1, 0, 0, ""), entry(2, 0, 0, "x")}
                                                  << "1\n00:00:00,000 --> 00:00:00,000\n\n\n2\n00:00:00,000 --> "
                                                     "00:00:00,000\nx\n";
}

void TestSrtParser::to_string()
{
    QFETCH(Entries, entries);
    QFETCH(QString, expected);
    QCOMPARE(SRTParser::to_string(entries), expected);
}

// Where the two columns differ, the row records a loss that writing and reading again is expected
// to cause.
void TestSrtParser::reading_back_data()
{
    QTest::addColumn<Entries>("held");
    QTest::addColumn<Entries>("read_back");
    // Neighbours on both sides show that a damaged entry does not take others with it.
    const SubtitleEntry before = entry(1, 0, 1000, "before");
    const SubtitleEntry after = entry(9, 5000, 6000, "after");
    QTest::newRow("plain entry unchanged")
        << Entries{entry(3, 1000, 2000, " x\n y")} << Entries{entry(3, 1000, 2000, " x\n y")};
    QTest::newRow("negative times come back as 0") << Entries{entry(1, -10, -1, "a")} << Entries{entry(1, 0, 0, "a")};
    QTest::newRow("white space at the end is lost")
        << Entries{entry(1, 0, 1, "a \t\n")} << Entries{entry(1, 0, 1, "a")};
    QTest::newRow("empty text is lost") << Entries{before, entry(2, 0, 1, ""), after} << Entries{before, after};
    QTest::newRow("white space text is lost")
        << Entries{before, entry(2, 0, 1, " \n "), after} << Entries{before, after};
    // The empty line ends the block early. "not an entry" becomes a block without a number and is
    // dropped, and the spaces after "keep" are trimmed as a block end.
    QTest::newRow("empty line keeps the part before it")
        << Entries{entry(2, 0, 1, "keep  \n\nnot an entry"), after} << Entries{entry(2, 0, 1, "keep"), after};
    // Same cut, but here the remainder is a complete block, so one entry held becomes two read
    // back.
    QTest::newRow("empty line with a block after it makes an extra entry")
        << Entries{entry(2, 0, 1, "keep\n\n7\n00:00:03,000 --> 00:00:04,000\nextra")}
        << Entries{entry(2, 0, 1, "keep"), entry(7, 3000, 4000, "extra")};
    // The LF of the time line and the leading LF form an empty line, leaving a two-line block and
    // a stray "lost", both skipped.
    QTest::newRow("leading LF loses the entry")
        << Entries{before, entry(2, 0, 1, "\nlost"), after} << Entries{before, after};
    QTest::newRow("lines of spaces are not empty lines")
        << Entries{entry(2, 0, 1, "a\n  \nb")} << Entries{entry(2, 0, 1, "a\n  \nb")};
}

void TestSrtParser::reading_back()
{
    QFETCH(Entries, held);
    QFETCH(Entries, read_back);
    QCOMPARE(SRTParser::parse(SRTParser::to_string(held)), read_back);
}

// Documents built from pieces that exercise the reader's rules: odd number lines, arrows, time codes, blank lines
// and white space of every kind.
static QString generated_document(QRandomGenerator &random)
{
    // Five of the eight read as integers, including the largest 64-bit value; "5.", "x" and the
    // empty string do not.
    static const QStringList numbers = {"1", "+2", "-3", " 04 ", "5.", "x", "9223372036854775807", ""};
    static const QStringList times = {"00:00:01,000",    "-00:00:02,5",        "01:02:03.004",
                                      "1:2:3,4",         " 00 : 01 : 02 , 3 ", "",
                                      "99999:00:00,000", "00:00:00,000 X1:1"};
    // The bare arrow can still match, when the time before it ends in a space and the time after
    // it starts with one.
    static const QStringList arrows = {" --> ", "  -->  ", "-->", " --> --> "};
    // An empty line inside the text splits the block, and the "1" and time lines can then pass for
    // the start of another.
    static const QStringList lines = {"Hello",  " lead",    "trail \t", "",  " ",
                                      "\u00A0", "<i>x</i>", "日本語",   "1", "00:00:01,000 --> 00:00:02,000",
                                      "\r",     "\u2028"};
    // Only the three made purely of two or more LFs separate blocks by themselves; the others can
    // join neighbours.
    static const QStringList separators = {"\n\n", "\n\n\n", "\n \n", "\n", "\n\n\n\n", "\r\n\r\n"};
    QString doc;
    const int blocks = random.bounded(8);
    for (int b = 0; b < blocks; ++b) {
        doc += numbers[random.bounded(numbers.size())] + u'\n';
        doc += times[random.bounded(times.size())] + arrows[random.bounded(arrows.size())] +
               times[random.bounded(times.size())] + u'\n';
        // Gives 0 to 3 lines, so blocks without text occur too.
        const int text_lines = random.bounded(4);
        for (int l = 0; l < text_lines; ++l)
            doc += lines[random.bounded(lines.size())] + (l + 1 < text_lines ? "\n" : "");
        doc += separators[random.bounded(separators.size())];
    }
    return doc;
}

void TestSrtParser::round_trip_of_generated_documents()
{
    // The fixed seed gives the same documents on each run of a build, so a failure can be
    // repeated.
    QRandomGenerator random(20261220);
    int entries_seen = 0;
    for (int i = 0; i < 5000; ++i) {
        const QString doc = generated_document(random);
        const Entries once = SRTParser::parse(doc);
        // A document that reads as nothing passes the checks below trivially, hence the running
        // total tested after the loop.
        entries_seen += once.size();
        for (const SubtitleEntry &e : once) {
            // These are the properties that let a text survive being written: an empty text, an
            // empty line inside or an LF at either end would lose or change something on the next
            // read.
            QVERIFY2(!e.text.isEmpty() && !e.text.contains(u"\n\n") && !e.text.startsWith(u'\n') &&
                         !e.text.endsWith(u'\n'),
                     qPrintable(doc));
        }
        // Negative times are written as 00:00:00,000, so the expected list allows for that one
        // change. Numbers, texts and order must match exactly.
        QCOMPARE(SRTParser::parse(SRTParser::to_string(once)), test_support::negative_times_as_zero(once));
    }
    // The generator must reach the interesting paths, not only produce documents that read as nothing.
    QVERIFY(entries_seen > 3000);
}

void TestSrtParser::joined_block_stays_one_entry()
{
    const Entries once =
        SRTParser::parse(u"1\n00:00:01,000 --> 00:00:02,000\nA\n \n2\n00:00:03,000 --> 00:00:04,000\nB");
    // Needed beside the next check: a reader that split at the line of one space would give two
    // plain entries, and those would also read back unchanged.
    QCOMPARE(once.size(), 1);
    QCOMPARE(SRTParser::parse(SRTParser::to_string(once)), once);
}

// Creates no application object, so slots here cannot rely on an event loop. The moc include below
// is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_APPLESS_MAIN(TestSrtParser)
#include "tst_srt_parser.moc"
