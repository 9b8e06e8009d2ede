// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#include "srt_text.h"
#include "subtitle_entry.h"

#include <QTest>

#include <limits>

// Checks a single subtitle entry and the text helpers beside it: milliseconds to time code and
// back, strict integer reading, the white space set, and the block an entry is written as. Table
// slots supply rows to the slot named without _data, and one slot without a table checks that
// construction changes nothing. Many rows sit right at the 64-bit limits or just past a range of
// characters, where a small change in the arithmetic or the character tests would show first.
class TestSubtitleEntry : public QObject
{
    Q_OBJECT

private slots:
    void format_time_data();
    void format_time();
    void parse_time_data();
    void parse_time();
    void format_time_reads_back_data();
    void format_time_reads_back();
    void parse_integer_data();
    void parse_integer();
    void white_space_data();
    void white_space();
    void block_form_data();
    void block_form();
    void constructor_stores_values_unchanged();
};

// Used for rows where a result must be exact at the very edge of the type; one step further has to
// fail, not wrap.
static const qint64 max64 = std::numeric_limits<qint64>::max();
static const qint64 min64 = std::numeric_limits<qint64>::min();

void TestSubtitleEntry::format_time_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("expected");
    QTest::newRow("negative") << qint64(-1) << "00:00:00,000";
    // This value has no positive counterpart in 64 bits, so negating it is no way to handle the
    // sign; it has to become zero.
    QTest::newRow("most negative") << min64 << "00:00:00,000";
    QTest::newRow("zero") << qint64(0) << "00:00:00,000";
    QTest::newRow("5025") << qint64(5025) << "00:00:05,025";
    QTest::newRow("last ms of first hour") << qint64(3599999) << "00:59:59,999";
    // 1 x 3600000 + 2 x 60000 + 3 x 1000 + 4.
    QTest::newRow("3723004") << qint64(3723004) << "01:02:03,004";
    // Hours are a plain count, not a time of day: 86400000 / 3600000 = 24.
    QTest::newRow("one day does not wrap") << qint64(86400000) << "24:00:00,000";
    // Two digits are the least width for hours, not a limit.
    QTest::newRow("100 hours take three digits") << qint64(360000000) << "100:00:00,000";
    // 2562047788015 hours are 9223372036854000000 ms. The remaining 775807 ms are 12 minutes
    // (720000) and 55,807 seconds.
    QTest::newRow("largest") << max64 << "2562047788015:12:55,807";
}

void TestSubtitleEntry::format_time()
{
    QFETCH(qint64, ms);
    QFETCH(QString, expected);
    QCOMPARE(SubtitleEntry::format_time(ms), expected);
}

void TestSubtitleEntry::parse_time_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("plain") << "01:02:03,004" << qint64(3723004);
    QTest::newRow("three hour digits") << "100:00:00,000" << qint64(360000000);
    // A malformed code gives 0, the same result as a real 00:00:00,000, so the return value alone
    // cannot tell them apart.
    QTest::newRow("full stop instead of comma") << "00:00:01.500" << qint64(0);
    QTest::newRow("two fields before comma") << "01:02,500" << qint64(0);
    QTest::newRow("four fields before comma") << "00:01:02:03,500" << qint64(0);
    QTest::newRow("two commas") << "00:00:01,500,1" << qint64(0);
    // The last field is a count of milliseconds, not a decimal fraction: ",5" adds 5, not 500.
    QTest::newRow("one-digit ms counts ms") << "00:00:01,5" << qint64(1005);
    // Fields have no upper limit of 59 or 999: 60000 + 75000 + 1500 = 136500.
    QTest::newRow("fields beyond range add up") << "00:01:75,1500" << qint64(136500);
    QTest::newRow("negative hours") << "-01:00:00,000" << qint64(-3600000);
    // Signs belong to single fields, so 1000 - 500 = 500.
    QTest::newRow("negative ms subtract") << "00:00:01,-500" << qint64(500);
    // The minus applies to the hours field alone, and minus zero is zero; it does not turn the
    // whole time negative.
    QTest::newRow("minus on zero field") << "-00:00:01,000" << qint64(1000);
    QTest::newRow("plus sign") << "+00:00:01,000" << qint64(1000);
    QTest::newRow("spaces around fields") << " 00 : 00 : 01 , 500 " << qint64(1500);
    QTest::newRow("no-break space around field") << QString::fromUtf16(u"00:00:01,\u00A0500") << qint64(1500);
    QTest::newRow("space between sign and digits") << "00:00:01,- 500" << qint64(0);
    QTest::newRow("two signs") << "00:00:01,--500" << qint64(0);
    QTest::newRow("coordinates after ms") << "00:00:02,000  X1:10 X2:20" << qint64(0);
    QTest::newRow("empty") << "" << qint64(0);
    QTest::newRow("empty field") << "00::01,000" << qint64(0);
    QTest::newRow("full-width digits are not digits") << QString::fromUtf16(u"00:00:\uFF11,000") << qint64(0);
    QTest::newRow("byte-order mark is not white space") << QChar(0xFEFF) + QStringLiteral("00:00:01,000") << qint64(0);
    QTest::newRow("field overflows 64 bits") << "00:00:00,9223372036854775808" << qint64(0);
    QTest::newRow("largest ms field") << "00:00:00,9223372036854775807" << max64;
    // Every field fits by itself, but the sum is one more than the largest qint64. The next row,
    // one less, must still be read.
    QTest::newRow("total overflows") << "2562047788015:12:55,808" << qint64(0);
    QTest::newRow("largest total") << "2562047788015:12:55,807" << max64;
    // The hours fit in 64 bits, but their product does not, so the multiplication needs an
    // overflow check as well as the sum.
    QTest::newRow("hours times 3600 overflow") << "9223372036854775807:00:00,000" << qint64(0);
    // Reaches the smallest qint64 exactly. Adding up the size first and negating at the end would
    // overflow, as the limit on the positive side is one lower.
    QTest::newRow("most negative total") << "-2562047788015:-12:-55,-808" << min64;
}

void TestSubtitleEntry::parse_time()
{
    QFETCH(QString, code);
    QFETCH(qint64, expected);
    QCOMPARE(SubtitleEntry::parse_time(code), expected);
}

void TestSubtitleEntry::format_time_reads_back_data()
{
    QTest::addColumn<qint64>("ms");
    // No negative values here, since format_time writes those as zero and they could not come
    // back.
    for (qint64 ms : {qint64(0), qint64(999), qint64(3723004), qint64(360000000), qint64(1) << 50, max64})
        QTest::newRow(qPrintable(QString::number(ms))) << ms;
}

void TestSubtitleEntry::format_time_reads_back()
{
    QFETCH(qint64, ms);
    QCOMPARE(SubtitleEntry::parse_time(SubtitleEntry::format_time(ms)), ms);
}

void TestSubtitleEntry::parse_integer_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("is_integer");
    QTest::addColumn<qint64>("value");
    // In rows with is_integer false the value is only a filler, which parse_integer() does not
    // compare.
    QTest::newRow("digits") << "42" << true << qint64(42);
    QTest::newRow("leading zeros") << "007" << true << qint64(7);
    QTest::newRow("plus sign") << "+5" << true << qint64(5);
    QTest::newRow("minus sign") << "-5" << true << qint64(-5);
    QTest::newRow("white space around") << " \t5 \r" << true << qint64(5);
    QTest::newRow("ideographic space after") << QString::fromUtf16(u"5\u3000") << true << qint64(5);
    QTest::newRow("line separator before") << QString::fromUtf16(u"\u20285") << true << qint64(5);
    // A control character that counts as white space here, as do the other separators from U+001C
    // on.
    QTest::newRow("unit separator U+001F") << QString::fromUtf16(u"\u001F5") << true << qint64(5);
    QTest::newRow("largest") << "9223372036854775807" << true << max64;
    // Its digits without the sign are one too large for a qint64, so a reader that converts first
    // and negates afterwards would reject it.
    QTest::newRow("smallest") << "-9223372036854775808" << true << min64;
    QTest::newRow("one past largest") << "9223372036854775808" << false << qint64(0);
    QTest::newRow("one past smallest") << "-9223372036854775809" << false << qint64(0);
    // Far past the limit, so a check made only at the end could be fooled by a total that has
    // wrapped around.
    QTest::newRow("many digits") << QString(400, u'9') << false << qint64(0);
    QTest::newRow("empty") << "" << false << qint64(0);
    QTest::newRow("white space only") << "  " << false << qint64(0);
    QTest::newRow("sign only") << "-" << false << qint64(0);
    QTest::newRow("two signs") << "+-5" << false << qint64(0);
    // White space is dropped at the two ends only; between sign and digits it makes the text
    // invalid.
    QTest::newRow("space after sign") << "- 5" << false << qint64(0);
    QTest::newRow("space inside") << "1 2" << false << qint64(0);
    QTest::newRow("full stop after") << "5." << false << qint64(0);
    QTest::newRow("second word") << "5 a" << false << qint64(0);
    // This row and the next two are number notations used elsewhere; only a sign and decimal
    // digits are accepted.
    QTest::newRow("exponent") << "1e3" << false << qint64(0);
    QTest::newRow("radix prefix") << "0x10" << false << qint64(0);
    QTest::newRow("underscore") << "1_000" << false << qint64(0);
    QTest::newRow("byte-order mark") << QChar(0xFEFF) + QStringLiteral("5") << false << qint64(0);
    QTest::newRow("zero-width space") << QString::fromUtf16(u"\u200B5") << false << qint64(0);
    // A decimal digit in Unicode, so a test such as QChar::isDigit would accept it. Only 0 to 9
    // count.
    QTest::newRow("arabic-indic digit") << QString::fromUtf16(u"\u0665") << false << qint64(0);
}

void TestSubtitleEntry::parse_integer()
{
    QFETCH(QString, text);
    QFETCH(bool, is_integer);
    QFETCH(qint64, value);
    const std::optional<qint64> result = srt::parse_integer(text);
    QCOMPARE(result.has_value(), is_integer);
    // An empty optional must not be dereferenced, so the value is looked at only when one is
    // expected.
    if (is_integer)
        QCOMPARE(*result, value);
}

void TestSubtitleEntry::white_space_data()
{
    QTest::addColumn<int>("code_point");
    QTest::addColumn<bool>("is_white");
    // Takes in both ends of the runs U+0009 to U+000D, U+001C to U+001F and U+2000 to U+200A,
    // along with the single members.
    const int members[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x1C,   0x1F,   0x20,   0x85,  0xA0,
                           0x1680, 0x2000, 0x2005, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
    // Mostly direct neighbours of the members above, such as U+0008 and U+000E around the first
    // run, so a range that is one too wide fails.
    const int others[] = {0x00,   0x08,   0x0E,   0x1B,   0x21,   0x84,   0x86,  0x9F,
                          0x200B, 0x200C, 0x2027, 0x202A, 0x205E, 0x3001, 0xFEFF};
    for (int c : members)
        QTest::newRow(qPrintable(QStringLiteral("U+%1").arg(c, 4, 16, QLatin1Char('0')))) << c << true;
    for (int c : others)
        QTest::newRow(qPrintable(QStringLiteral("U+%1").arg(c, 4, 16, QLatin1Char('0')))) << c << false;
}

void TestSubtitleEntry::white_space()
{
    QFETCH(int, code_point);
    QFETCH(bool, is_white);
    // The cast loses nothing because all the code points in the table lie below 0x10000.
    QCOMPARE(srt::is_white_space(char16_t(code_point)), is_white);
    // The character stands on both sides of the x, so one comparison covers both ends: a space
    // leaves "x", while U+200B leaves all three characters.
    const QString padded = QString(QChar(code_point)) + u'x' + QChar(code_point);
    QCOMPARE(srt::trimmed(padded).toString(), is_white ? QStringLiteral("x") : padded);
}

void TestSubtitleEntry::block_form_data()
{
    QTest::addColumn<qint64>("index");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("end");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("block");
    QTest::newRow("two lines") << qint64(7) << qint64(3723004) << qint64(3725500) << "Hello\nworld"
                               << "7\n01:02:03,004 --> 01:02:05,500\nHello\nworld\n";
    // The block then ends in two LFs: one for the time line and one for the empty text.
    QTest::newRow("empty text gives an empty third line") << qint64(1) << qint64(0) << qint64(1) << ""
                                                          << "1\n00:00:00,000 --> 00:00:00,001\n\n";
    // The number keeps its sign, while both times are written as zero.
    QTest::newRow("negative number and times") << qint64(-3) << qint64(-5) << qint64(-1) << "x"
                                               << "-3\n00:00:00,000 --> 00:00:00,000\nx\n";
    QTest::newRow("most negative number") << min64 << qint64(0) << qint64(0) << "x"
                                          << "-9223372036854775808\n00:00:00,000 --> 00:00:00,000\nx\n";
    QTest::newRow("start after end kept") << qint64(2) << qint64(9000) << qint64(1000) << "y"
                                          << "2\n00:00:09,000 --> 00:00:01,000\ny\n";
}

void TestSubtitleEntry::block_form()
{
    QFETCH(qint64, index);
    QFETCH(qint64, start);
    QFETCH(qint64, end);
    QFETCH(QString, text);
    QFETCH(QString, block);
    // The block ends with a single LF; the empty line between blocks is not part of it.
    QCOMPARE(SubtitleEntry(index, start, end, text).to_block(), block);
}

void TestSubtitleEntry::constructor_stores_values_unchanged()
{
    // Values that writing or reading would alter: negative numbers, an end before the start, and
    // LFs around the text. They must be held as given, since clamping and trimming belong to those
    // later steps.
    const SubtitleEntry entry(-4, 9, -9, QStringLiteral("\n a\n\n"));
    QCOMPARE(entry.index, qint64(-4));
    QCOMPARE(entry.start_time, qint64(9));
    QCOMPARE(entry.end_time, qint64(-9));
    QCOMPARE(entry.text, QStringLiteral("\n a\n\n"));
    // The texts differ by one LF at the end, so comparison must not ignore white space.
    QVERIFY(entry != SubtitleEntry(-4, 9, -9, QStringLiteral("\n a\n")));
}

QTEST_APPLESS_MAIN(TestSubtitleEntry)
#include "tst_subtitle_entry.moc"
