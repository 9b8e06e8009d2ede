/*
 * Checks replace_plain_text on bare QTextEdit widgets, without a window or subtitles around them.
 * Each test gives an editor a first text, brings it into a state that a careless replacement would
 * spoil, replaces the text and looks at what is left. The text must be the new one and the undo
 * history empty, while the cursor and the scroll position stay with what the user was looking at.
 * Every test makes its own editors, so no state passes between them.
 */
#include "text_replace.h"

#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>

class TestTextReplace : public QObject
{
    Q_OBJECT

private slots:
    void replaces_data();
    void replaces();
    void cursor_stays_with_its_text_data();
    void cursor_stays_with_its_text();
    void scroll_position_stays();
    void one_change_signal();
    void characters_the_widget_changes_data();
    void characters_the_widget_changes();
};

void TestTextReplace::replaces_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");

    QTest::newRow("identical") << "a\nb\n"
                               << "a\nb\n";
    QTest::newRow("insert in the middle") << "one\ntwo\n"
                                          << "one\ntw-o\n";
    QTest::newRow("delete at the end") << "one\ntwo\n"
                                       << "one\n";
    QTest::newRow("change at the start") << "1\nx\n"
                                         << "2\nx\n";
    QTest::newRow("everything differs") << "abc"
                                        << "xyz";
    QTest::newRow("from empty") << ""
                                << "1\n00:00:01,000 --> 00:00:02,000\nx\n";
    QTest::newRow("to empty") << "some\ntext"
                              << "";
    // Two characters match from the front and two from the back, four in all, though the new text
    // has only two. Prefix and suffix must not claim the same character twice.
    QTest::newRow("prefix and suffix overlap") << "aaa"
                                               << "aa";
    QTest::newRow("repeated lines") << "x\n\nx\n\nx\n"
                                    << "x\n\nx\n";
    QTest::newRow("line breaks added") << "ab"
                                       << "a\n\nb";
    QTest::newRow("line breaks removed") << "a\n\nb"
                                         << "ab";
    QTest::newRow("trailing line feed") << "a"
                                        << "a\n";
    // Both characters share their first UTF-16 unit and differ in the second, so a comparison unit
    // by unit finds the difference in the middle of a pair.
    QTest::newRow("surrogate pair changed") << QString::fromUtf8("a\U0001F600b") << QString::fromUtf8("a\U0001F601b");
    QTest::newRow("surrogate pair inserted") << "ab" << QString::fromUtf8("a\U0001F600b");
}

void TestTextReplace::replaces()
{
    QFETCH(QString, before);
    QFETCH(QString, after);

    QTextEdit editor;
    editor.setPlainText(before);
    // Typing a character and deleting it restores the text but fills the undo history, which
    // setPlainText leaves empty. Without this the undo check after the replacement would prove
    // nothing.
    QTest::keyClick(&editor, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(&editor, "z");
    QTest::keyClick(&editor, Qt::Key_Backspace);
    QCOMPARE(editor.toPlainText(), before);
    QVERIFY(editor.document()->isUndoAvailable());

    replace_plain_text(&editor, after);
    QCOMPARE(editor.toPlainText(), after);
    // The raw text has one character per line break, so equal sizes show that nothing extra
    // entered the document unseen.
    QCOMPARE(editor.document()->toRawText().size(), after.size());
    QVERIFY(!editor.document()->isUndoAvailable());
    QVERIFY(!editor.document()->isRedoAvailable());
}

void TestTextReplace::cursor_stays_with_its_text_data()
{
    QTest::addColumn<int>("cursor");
    QTest::addColumn<int>("moved_to");

    const QString before = "1\nfirst\n\n2\nsecond\n\n3\nthird\n";
    // The change turns "second" into "second line".
    QTest::newRow("before the change") << int(before.indexOf("first")) << int(before.indexOf("first"));
    // " line" adds five characters, so "third" moves from 21 to 26.
    QTest::newRow("after the change") << int(before.indexOf("third")) << int(before.indexOf("third") + 5);
}

void TestTextReplace::cursor_stays_with_its_text()
{
    QFETCH(int, cursor);
    QFETCH(int, moved_to);

    QTextEdit editor;
    editor.setPlainText("1\nfirst\n\n2\nsecond\n\n3\nthird\n");
    QTextCursor placed = editor.textCursor();
    placed.setPosition(cursor);
    editor.setTextCursor(placed);

    replace_plain_text(&editor, "1\nfirst\n\n2\nsecond line\n\n3\nthird\n");
    QCOMPARE(editor.textCursor().position(), moved_to);
}

void TestTextReplace::scroll_position_stays()
{
    QTextEdit editor;
    editor.resize(400, 200);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QStringList lines;
    for (int i = 0; i < 300; ++i)
        lines << QStringLiteral("line %1").arg(i);
    editor.setPlainText(lines.join(u'\n'));
    QScrollBar *bar = editor.verticalScrollBar();
    QVERIFY(bar->maximum() > 100);
    bar->setValue(bar->maximum() / 2);
    const int scrolled = bar->value();

    // The changed line lies far above the visible part and still fits on one row, so the height of
    // the text, and with it the right scroll value, stays the same.
    lines[2] = QStringLiteral("line two, longer");
    replace_plain_text(&editor, lines.join(u'\n'));
    QCOMPARE(bar->value(), scrolled);
    QCOMPARE(editor.textCursor().position(), 0);
}

void TestTextReplace::one_change_signal()
{
    QTextEdit editor;
    editor.setPlainText("one\ntwo\nthree");
    int changes = 0;
    // Connected after setPlainText, whose own signal must not count. Swapping "two" for "2" both
    // removes and inserts, yet listeners may hear of it only once.
    connect(&editor, &QTextEdit::textChanged, this, [&changes] { ++changes; });
    replace_plain_text(&editor, "one\n2\nthree");
    QCOMPARE(changes, 1);
}

void TestTextReplace::characters_the_widget_changes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    // QTextEdit's plain text gives these back as other characters, whichever way they were put in.
    QTest::newRow("no-break space") << QStringLiteral("a\u00A0b") << "a b";
    QTest::newRow("line separator") << QStringLiteral("a\u2028b") << "a\nb";
    QTest::newRow("paragraph separator") << QStringLiteral("a\u2029b") << "a\nb";
    QTest::newRow("carriage return") << "a\r\nb\rc"
                                     << "a\nb\nc";
}

void TestTextReplace::characters_the_widget_changes()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);

    QTextEdit whole;
    // Shows first what the widget itself makes of the text, so that the replacement is held to the
    // same result as setPlainText.
    whole.setPlainText(text);
    QCOMPARE(whole.toPlainText(), shown);

    QTextEdit editor;
    // Shares its "a", and in most rows its "b", with the new text, so the special character goes
    // in as a small change in the middle.
    editor.setPlainText("a-b");
    replace_plain_text(&editor, text);
    QCOMPARE(editor.toPlainText(), shown);
}

QTEST_MAIN(TestTextReplace)
#include "tst_text_replace.moc"
