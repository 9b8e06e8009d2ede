// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later
#include "entry_text.h"
#include "srt_text.h"

#include <QTest>

// Two table-driven tests on plain strings, with no window: one of the check for empty lines, one
// of the function that takes them out after an edit.
class TestEntryText : public QObject
{
    Q_OBJECT

private slots:
    void empty_line_data();
    void empty_line();
    void kept_data();
    void kept();
};

void TestEntryText::empty_line_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("holds");
    QTest::newRow("empty text") << "" << false;
    QTest::newRow("one line") << "a" << false;
    // A line feed at the very end opens no empty line, while one at the very start does.
    QTest::newRow("trailing line feed") << "a\n" << false;
    QTest::newRow("two lines") << "a\nb" << false;
    // A space is enough to make a line count as not empty.
    QTest::newRow("line of spaces") << "a\n \nb" << false;
    QTest::newRow("line feed at the start") << "\na" << true;
    QTest::newRow("two line feeds in a row") << "a\n\nb" << true;
    QTest::newRow("two at the end") << "a\n\n" << true;
}

void TestEntryText::empty_line()
{
    QFETCH(QString, text);
    QFETCH(bool, holds);
    QCOMPARE(srt::holds_empty_line(text), holds);
}

void TestEntryText::kept_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // The position in the text after the edit: in "a\n\nb", 3 is behind both line feeds and 2 is
    // between them.
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("kept");
    QTest::newRow("no empty line: kept as it is") << "ab"
                                                  << "a\nb" << 2 << "a\nb";
    QTest::newRow("Return after a line feed") << "a\nb"
                                              << "a\n\nb" << 3 << "a\nb";
    QTest::newRow("Return before a line feed") << "a\nb"
                                               << "a\n\nb" << 2 << "a\nb";
    QTest::newRow("Return at the start") << "a"
                                         << "\na" << 1 << "a";
    // The cursor at 6 is right behind the pasted "x\n\n\ny".
    QTest::newRow("pasted run") << "ab"
                                << "ax\n\n\nyb" << 6 << "ax\nyb";
    QTest::newRow("pasted line feed before one") << "a\nb"
                                                 << "ax\n\nb" << 3 << "ax\nb";
    QTest::newRow("paste of line feeds only") << "a\nb"
                                              << "a\n\n\n\nb" << 5 << "a\nb";
    // Dropping a line feed would give "a\nc"; the text from before the edit is expected instead.
    QTest::newRow("Backspace joining two") << "a\nb\nc"
                                           << "a\n\nc" << 2 << "a\nb\nc";
    QTest::newRow("Delete of the first line's only character") << "a\nb"
                                                               << "\nb" << 0 << "a\nb";
    QTest::newRow("a text with empty lines before loses them all") << "a\n\nb"
                                                                   << "a\n\nbc" << 5 << "a\nbc";
}

void TestEntryText::kept()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(int, cursor);
    QFETCH(QString, kept);
    QCOMPARE(without_empty_lines(before, after, cursor), kept);
    // Guards the table itself: no expected text may hold an empty line.
    QVERIFY(!srt::holds_empty_line(kept));
}

QTEST_MAIN(TestEntryText)
#include "tst_entry_text.moc"
