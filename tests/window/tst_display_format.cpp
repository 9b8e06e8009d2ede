// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#include "display_format.h"

#include <QTest>

// Tests, without a window, the two functions that prepare an entry's text for the display line:
// one chooses between automatic format detection and plain text, the other cuts a text that is too
// long. Both are table driven, each _data slot feeding the slot named like it. The rows sit on
// both sides of each limit, so a limit moved by one makes a row fail.
class TestDisplayFormat : public QObject
{
    Q_OBJECT

private slots:
    void format_data();
    void format();
    void shortened_data();
    void shortened();
};

void TestDisplayFormat::format_data()
{
    QTest::addColumn<QString>("text");
    // True stands for Qt::AutoText and false for Qt::PlainText. True does not mean that the text
    // has tags: a text without any is true as well.
    QTest::addColumn<bool>("formatted");

    QTest::newRow("no tags") << "Hello, world" << true;
    QTest::newRow("entity only") << "Tom &amp; Jerry" << true;
    QTest::newRow("italic") << "<i>x</i>" << true;
    QTest::newRow("upper case") << "<I>x</I>" << true;
    QTest::newRow("bold underline strike") << "<b><u><s>x</s></u></b>" << true;
    QTest::newRow("space before the bracket") << "<i >x</i >" << true;
    QTest::newRow("font colour quoted") << "<font color=\"#ff0000\">x</font>" << true;
    QTest::newRow("font attributes unquoted") << "<FONT color=red size=4 face=Arial>x</FONT>" << true;
    QTest::newRow("font single quotes") << "<font face='Times New Roman'>x</font>" << true;
    QTest::newRow("bare font") << "<font>x</font>" << true;
    QTest::newRow("closing tag alone") << "x</font>" << true;
    // Sixteen levels is the deepest nesting accepted; the row with 17 further down is the first
    // refused.
    QTest::newRow("nested 16 deep") << QString("<b>").repeated(16) + "x" + QString("</b>").repeated(16) << true;
    // 32 repeats of an opening and a closing tag make 64, the most accepted. The row that adds one
    // more tag, 65 in all, must turn plain.
    QTest::newRow("64 tags") << QString("<i>x</i> ").repeated(32) << true;
    // Each closing tag has to lower the depth again. There are 32 opening tags here but never more
    // than two open at once, so counting openings alone would wrongly pass 16.
    QTest::newRow("closed tags do not add up to depth") << QString("<b><i>x</i></b>").repeated(16) << true;

    QTest::newRow("nested tables") << QString("<table><tr><td>").repeated(20) << false;
    QTest::newRow("image") << "<img src=\"/etc/hostname\">" << false;
    QTest::newRow("line break tag") << "one<br>two" << false;
    QTest::newRow("span") << "<span style=\"color:red\">x</span>" << false;
    QTest::newRow("font style attribute") << "<font style=\"background-image:url(x.png)\">x</font>" << false;
    QTest::newRow("font with a bracket in a value") << "<font color=\"a>b\">x</font>" << false;
    // One tag outside the accepted set makes the whole text plain, whatever stands beside it.
    QTest::newRow("safe tag beside another") << "<i>x</i><table>" << false;
    QTest::newRow("anchor") << "<a href=\"file:///etc\">x</a>" << false;
    QTest::newRow("comment") << "<!-- x -->" << false;
    // The two comparison signs look like a pair of brackets but enclose no accepted tag, so the
    // text must be shown literally.
    QTest::newRow("less-than in text") << "2<3 and 5>1" << false;
    QTest::newRow("unclosed bracket") << "<i" << false;
    QTest::newRow("65 tags") << QString("<i>x</i> ").repeated(32) + "<i>" << false;
    // The depth never passes 1 here, so it is the number of tags alone that refuses the text.
    QTest::newRow("10,000 tags one after another") << QString("<i>x</i> ").repeated(5000) << false;
    QTest::newRow("nested 17 deep") << QString("<b>").repeated(17) + "x" + QString("</b>").repeated(17) << false;
    // Only 17 tags, far below the limit on their number, so this row fails on depth alone and
    // shows that unclosed tags count.
    QTest::newRow("17 opened, none closed") << QString("<u>").repeated(17) + "x" << false;
    QTest::newRow("10,000 nested bold") << QString("<b>").repeated(10000) + "x" + QString("</b>").repeated(10000)
                                        << false;
}

void TestDisplayFormat::format()
{
    QFETCH(QString, text);
    QFETCH(bool, formatted);
    QCOMPARE(display_text_format(text), formatted ? Qt::AutoText : Qt::PlainText);
}

void TestDisplayFormat::shortened_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    const QString ellipsis(QChar(0x2026));
    const QString at_limit(display_line_length, u'x');
    QTest::newRow("short") << "Hello, world"
                           << "Hello, world";
    QTest::newRow("exactly at the limit") << at_limit << at_limit;
    // The ellipsis comes on top of the kept characters, so a cut text can be one character longer
    // than the limit.
    QTest::newRow("one beyond") << at_limit + "y" << at_limit + ellipsis;
    // One place is left before the limit and the emoji needs two UTF-16 units. Cutting at the
    // limit would leave half a pair, so both units go.
    const QString before_pair(display_line_length - 1, u'x');
    const QString pair = QString::fromUtf16(u"\U0001F600");
    QTest::newRow("a surrogate pair across the limit stays whole")
        << before_pair + pair + "tail" << before_pair + ellipsis;
    // Three places are left before the limit. Cutting there would leave "<fo" of the font tag, so
    // the cut moves back to before its bracket; "<i>" fills the three places exactly and stays; "2
    // <" stays too, since no closing bracket follows.
    const QString before_tag(display_line_length - 3, u'x');
    QTest::newRow("a tag across the limit goes whole")
        << before_tag + "<font color=red>y</font>" << before_tag + ellipsis;
    QTest::newRow("a tag closed before the limit stays") << before_tag + "<i>y" << before_tag + "<i>" + ellipsis;
    QTest::newRow("a less-than sign that no bracket closes is text")
        << before_tag + "2 < 3 and more" << before_tag + "2 <" + ellipsis;
}

void TestDisplayFormat::shortened()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(shortened_for_display(text), shown);
}

QTEST_MAIN(TestDisplayFormat)
#include "tst_display_format.moc"
