// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#include "editor_text_mirror.h"
#include "text_replace.h"

#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>

// Checks the code that turns one text into another inside a QTextEdit by changing only the parts
// that differ. The comparison is tested on plain strings, where the spans it finds must rebuild
// the new text. The calls that use it are tested on live editors for text, cursor, scroll
// position, signals and undo history, and a mirror of the editor's text is compared with the
// editor after each kind of change. Qt Test runs a slot ending in _data first, then its partner
// once per row. The tests share no state, since each builds its own editor.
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
    void spans_data();
    void spans();
    void spans_rebuild_the_text_data();
    void spans_rebuild_the_text();
    void several_spans_keep_the_cursor();
    void edit_keeps_the_undo_history_data();
    void edit_keeps_the_undo_history();
    void mirror_follows_the_editor_data();
    void mirror_follows_the_editor();
    void amend_joins_the_last_edit();
};

namespace {

using Spans = QList<TextSpan>;

// The text that the spans make of old_text, applied from the last as the editor applies them.
QString applied(QString old_text, const QString &text, const Spans &spans)
{
    // Old positions count in the unchanged old text, so a later span has to go in before an
    // earlier one shifts it. For "a\nb\nc" with inserts at 1 and 5, starting at the front would
    // put the second "1" before the "c" instead of after it.
    for (auto it = spans.crbegin(); it != spans.crend(); ++it)
        old_text.replace(it->old_position, it->old_length, text.mid(it->new_position, it->new_length));
    return old_text;
}

// Writes each span as old position+length>new position+length, so a row can state its expected
// spans in one string. No spans give an empty string.
QString described(const Spans &spans)
{
    QStringList parts;
    for (const TextSpan &s : spans)
        parts << QStringLiteral("%1+%2>%3+%4")
                     .arg(s.old_position)
                     .arg(s.old_length)
                     .arg(s.new_position)
                     .arg(s.new_length);
    return parts.join(u' ');
}

} // namespace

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
    // The common prefix and the common suffix are both two characters long, more together than
    // either text holds. One of them has to be cut short, or the changed part would get a negative
    // length.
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
    // The two emoji share their high surrogate and differ only in the low one, so a comparison by
    // single QChar would start the change inside a pair.
    QTest::newRow("surrogate pair changed") << QString::fromUtf8("a\U0001F600b") << QString::fromUtf8("a\U0001F601b");
    QTest::newRow("surrogate pair inserted") << "ab" << QString::fromUtf8("a\U0001F600b");
}

void TestTextReplace::replaces()
{
    QFETCH(QString, before);
    QFETCH(QString, after);

    QTextEdit editor;
    editor.setPlainText(before);
    // Typing a letter and deleting it fills the undo history but leaves the text equal to before.
    // Without this the check at the end that no undo is available would prove nothing, because
    // setPlainText leaves the history empty.
    QTest::keyClick(&editor, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(&editor, "z");
    QTest::keyClick(&editor, Qt::Key_Backspace);
    QCOMPARE(editor.toPlainText(), before);
    QVERIFY(editor.document()->isUndoAvailable());

    replace_plain_text(&editor, after);
    QCOMPARE(editor.toPlainText(), after);
    // The raw text marks paragraph ends with U+2029 where toPlainText gives a line feed. Each is
    // one character, so the sizes must agree.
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
    // "third" starts at 21, and the five characters of " line" go in at 17, so the cursor is
    // expected at 26. In the other row the cursor at 2 lies ahead of the change and keeps its
    // number.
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
    // The scroll range depends on the text being laid out for the real viewport, so the window has
    // to be up before the bar is read.
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QStringList lines;
    for (int i = 0; i < 300; ++i)
        lines << QStringLiteral("line %1").arg(i);
    editor.setPlainText(lines.join(u'\n'));
    QScrollBar *bar = editor.verticalScrollBar();
    QVERIFY(bar->maximum() > 100);
    // Halfway down, both the line about to change and the cursor at position 0 are above the
    // visible part. Scrolling to either of them would move the bar.
    bar->setValue(bar->maximum() / 2);
    const int scrolled = bar->value();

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
    // Connected only after setPlainText, so that the signal from the first filling is not counted.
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
    // A carriage return with its line feed counts as one break, not two, and a lone carriage
    // return is a break as well.
    QTest::newRow("carriage return") << "a\r\nb\rc"
                                     << "a\nb\nc";
}

void TestTextReplace::characters_the_widget_changes()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);

    // First shows what the widget itself makes of the text, so that the replacement below is held
    // to the same result as setPlainText.
    QTextEdit whole;
    whole.setPlainText(text);
    QCOMPARE(whole.toPlainText(), shown);

    QTextEdit editor;
    // Shares its first letter with every row's text, so the special characters arrive as a change
    // within existing text and not as a whole new document.
    editor.setPlainText("a-b");
    replace_plain_text(&editor, text);
    QCOMPARE(editor.toPlainText(), shown);
}

void TestTextReplace::spans_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("max_spans");
    QTest::addColumn<QString>("spans"); // old position + length > new position + length, in text order

    const QString three = "1\nA\n\n2\nB\n\n3\nC\n";
    QTest::newRow("identical") << three << three << 16 << "";
    QTest::newRow("one character typed") << three << "1\nA\n\n2\nBx\n\n3\nC\n" << 16 << "8+0>8+1";
    QTest::newRow("one character deleted") << three << "1\nA\n\n2\n\n\n3\nC\n" << 16 << "7+1>7+0";
    // Both texts are 15 characters long, one added and one dropped, so equal length must not be
    // taken for a single change. Of the two line feeds at the end, the first, at 13, is the one
    // reported as removed.
    QTest::newRow("edit and an empty line dropped at the end") << three + "\n"
                                                               << "1\nAx\n\n2\nB\n\n3\nC\n"
                                                               << 16 << "3+0>3+1 13+1>14+0";
    QTest::newRow("two entries changed far apart") << three << "1\nAy\n\n2\nB\n\n3\nCz\n" << 16 << "3+0>3+1 13+0>14+1";
    // The offset between the texts changes sign on the way: the added "1" puts the new text one
    // ahead, and dropping "c\n" puts it one behind. That is why old position 9 pairs with new
    // position 8.
    QTest::newRow("a line removed between two changes") << "a\nb\nc\nd\ne\n"
                                                        << "a1\nb\nd\ne1\n"
                                                        << 16 << "1+0>1+1 4+2>5+0 9+0>8+1";
    QTest::newRow("lines added between unchanged ones") << "a\nb\nc\n"
                                                        << "a\nx\nb\ny\nc\n"
                                                        << 16 << "2+0>2+2 4+0>6+2";
    // Three lines differ but only one span is allowed. What remains is the text between the common
    // "a" and the common last line feed: 1 to 7 in the old text, 1 to 10 in the new.
    QTest::newRow("past the bound: one span from the first difference to the last") << "a\nb\nc\nd\n"
                                                                                    << "a1\nb\nc1\nd1\n"
                                                                                    << 1 << "1+6>1+9";
    // Each span covers two QChars, the whole pair, although the high surrogate is the same on both
    // sides.
    QTest::newRow("surrogate pairs changed in two lines")
        << QString::fromUtf8("\U0001F600\nx\n\U0001F600\n") << QString::fromUtf8("\U0001F601\nx\n\U0001F602\n") << 16
        << "0+2>0+2 5+2>5+2";
    // The new emoji starts with the same high surrogate as the old one after it. Matching by QChar
    // would run one too far, to 2, so the start has to step back to 1.
    QTest::newRow("surrogate pair inserted before another")
        << QString::fromUtf8("a\U0001F600\nb\nc\U0001F600\n")
        << QString::fromUtf8("a\U0001F601\U0001F600\nb\nc\U0001F600x\n") << 16 << "1+0>1+2 9+0>11+1";
    QTest::newRow("no line feed at the end") << "a\nb\nc"
                                             << "a1\nb\nc1" << 16 << "1+0>1+1 5+0>6+1";
    QTest::newRow("from empty") << ""
                                << "a\nb\n"
                                << 16 << "0+0>0+4";
    QTest::newRow("to empty") << "a\nb\n"
                              << "" << 16 << "0+4>0+0";
}

void TestTextReplace::spans()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(int, max_spans);
    QFETCH(QString, spans);

    const Spans found = differing_spans(before, after, max_spans);
    QCOMPARE(described(found), spans);
    // Rebuilding the text also tests the row itself, since a wrongly written expectation could not
    // pass both checks.
    QCOMPARE(applied(before, after, found), after);
}

void TestTextReplace::spans_rebuild_the_text_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");

    // Documents of many entries changed in the ways a keystroke, a load and a save change them.
    QStringList blocks;
    // The seconds wrap at 60, so entry 59 runs from 59 to 00. Only the text matters here, not
    // whether the times make sense. Each block ends in a line feed and the join adds another,
    // which makes the empty line between entries.
    for (int i = 1; i <= 300; ++i)
        blocks << QStringLiteral("%1\n00:00:%2,000 --> 00:00:%3,500\nline %1 \u00E9\U0001F600\n")
                      .arg(i)
                      .arg(i % 60, 2, 10, QChar(u'0'))
                      .arg((i + 1) % 60, 2, 10, QChar(u'0'));
    const QString document = blocks.join(u'\n');
    QStringList edited = blocks;
    // Goes in before the block's closing line feed, right after the emoji, so the change touches a
    // surrogate pair.
    edited[150].insert(edited[150].size() - 1, u'x');
    QTest::newRow("keystroke in the middle") << document << edited.join(u'\n');
    QTest::newRow("keystroke with the file's last empty line") << document + "\n\n" << edited.join(u'\n');
    QStringList spread = blocks;
    // Changes nine blocks, 0, 37, 74 and so on up to 296, each by one dropped zero.
    for (int i = 0; i < spread.size(); i += 37)
        spread[i].replace(QStringLiteral(",000"), QStringLiteral(",00"));
    QTest::newRow("time codes written another way in places") << spread.join(u'\n') << document;
    QStringList everywhere = blocks;
    for (QString &b : everywhere)
        b.replace(QStringLiteral(" -->"), QStringLiteral("-->"));
    QTest::newRow("every entry differs") << everywhere.join(u'\n') << document;
    QStringList dropped = blocks;
    dropped.removeAt(10);
    // Counts in the list already shortened by the line above, so this drops what was block 201 at
    // first, the entry numbered 202.
    dropped.removeAt(200);
    QTest::newRow("blocks that did not parse dropped") << document << dropped.join(u'\n');
    QTest::newRow("surrogate pair split by the edit")
        << QString::fromUtf8("x\U0001F600y\n") << QString::fromUtf8("x\U0001F601y\n");
}

void TestTextReplace::spans_rebuild_the_text()
{
    QFETCH(QString, before);
    QFETCH(QString, after);

    const Spans found = differing_spans(before, after);
    QCOMPARE(applied(before, after, found), after);
    // Ends of the previous span in both texts. Each span must start at or after them, which proves
    // that the spans are in order and do not overlap; applying them from the last relies on that.
    qsizetype old_end = 0, new_end = 0;
    for (const TextSpan &span : found) {
        QVERIFY(span.old_position >= old_end && span.new_position >= new_end);
        // A span that neither removes nor adds anything would be a needless edit.
        QVERIFY(span.old_length > 0 || span.new_length > 0);
        // Neither end of a span may fall between the halves of a surrogate pair. The size is
        // tested first because a span may end at the end of the text, where there is no character
        // to look at.
        for (qsizetype at : {span.old_position, span.old_position + span.old_length})
            QVERIFY(at == 0 || at == before.size() || !before[at].isLowSurrogate());
        for (qsizetype at : {span.new_position, span.new_position + span.new_length})
            QVERIFY(at == 0 || at == after.size() || !after[at].isLowSurrogate());
        old_end = span.old_position + span.old_length;
        new_end = span.new_position + span.new_length;
    }

    QTextEdit editor;
    editor.setPlainText(before);
    replace_plain_text(&editor, after);
    QCOMPARE(editor_text(&editor), after);
    QVERIFY(!editor.document()->isUndoAvailable());
}

void TestTextReplace::several_spans_keep_the_cursor()
{
    QTextEdit editor;
    const QString before = "1\nfirst\n\n2\nsecond\n\n3\nthird\n\n";
    editor.setPlainText(before);
    QTextCursor placed = editor.textCursor();
    placed.setPosition(int(before.indexOf("third")));
    editor.setTextCursor(placed);

    // A longer first entry and the empty line at the end gone: the cursor moves with "third".
    const QString after = "1\nfirst line\n\n2\nsecond\n\n3\nthird\n";
    // Makes sure that the texts really differ in two separate places, or the cursor check below
    // would only repeat the single change case.
    QCOMPARE(differing_spans(before, after).size(), 2);
    replace_plain_text(&editor, after);
    QCOMPARE(editor.toPlainText(), after);
    // "third" moves from 21 to 26 through the first span alone, as the second removes text behind
    // it.
    QCOMPARE(editor.textCursor().position(), int(after.indexOf("third")));
}

void TestTextReplace::edit_keeps_the_undo_history_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");

    const QString three = "1\nfirst\n\n2\nsecond\n\n3\nthird\n";
    QTest::newRow("nothing differs") << three << three;
    QTest::newRow("one line") << three << "1\nfirst\n\n2\nsecond line\n\n3\nthird\n";
    QTest::newRow("two places") << three << "1\nfirst line\n\n2\nsecond\n\n3\nthird line\n";
    // Only the part after "typed " goes, because the test puts that prefix in front of both texts.
    QTest::newRow("all of it") << three << "";
}

void TestTextReplace::edit_keeps_the_undo_history()
{
    QFETCH(QString, before);
    QFETCH(QString, after);

    QTextEdit editor;
    editor.setPlainText(before);
    // setPlainText leaves the cursor at the start, so the typed text lands in front of before and
    // becomes the first undo step.
    QTest::keyClicks(&editor, "typed ");
    const int revision = editor.document()->revision();
    int changes = 0;
    // Connected after the typing. The document reports once per finished edit block, so the row
    // with two places gives a count of 1 only if both changes share a block.
    connect(editor.document(), &QTextDocument::contentsChange, this, [&changes] { ++changes; });
    edit_plain_text(editor.document(), "typed " + before, "typed " + after);
    QCOMPARE(editor_text(&editor), "typed " + after);
    QCOMPARE(changes, before == after ? 0 : 1);
    // With equal texts the document must not be touched at all, and an unchanged revision shows
    // that no edit took place.
    if (before == after)
        QCOMPARE(editor.document()->revision(), revision);
    // The edit is one step of the history, and what was typed before it is still there to undo.
    if (before != after) {
        QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editor_text(&editor), "typed " + before);
    }
    QVERIFY(editor.document()->isUndoAvailable());
    // Takes back the typing itself. For the row where nothing differs this is the first undo,
    // which shows that the call added no empty step of its own.
    editor.undo();
    QCOMPARE(editor_text(&editor), before);
}

void TestTextReplace::mirror_follows_the_editor_data()
{
    QTest::addColumn<QString>("set");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("read");

    QTest::newRow("plain") << "1\nA\n"
                           << ""
                           << "1\nA\n";
    QTest::newRow("typed after setting") << "1\nA\n"
                                         << "zz"
                                         << "zz1\nA\n";
    QTest::newRow("paragraph separator read back as a line feed") << QStringLiteral("a\u2029b") << ""
                                                                  << "a\nb";
    // toPlainText would return an ordinary space here, so the mirror has to get its text in a way
    // that keeps U+00A0.
    QTest::newRow("no-break space kept") << QStringLiteral("a\u00A0b") << "c" << QStringLiteral("ca\u00A0b");
}

void TestTextReplace::mirror_follows_the_editor()
{
    QFETCH(QString, set);
    QFETCH(QString, typed);
    QFETCH(QString, read);

    QTextEdit editor;
    EditorTextMirror mirror;
    mirror.edit(&editor, set);
    // The rows expect the typed characters in front, as in "zz1\nA\n", wherever the edit left the
    // cursor.
    editor.moveCursor(QTextCursor::Start);
    QTest::keyClicks(&editor, typed);
    QCOMPARE(mirror.text(&editor), read);
    // Compared with the editor's own text as well as the row's, since editor_text takes no mirror
    // and so cannot repeat a mistake the mirror holds.
    QCOMPARE(mirror.text(&editor), editor_text(&editor));

    // A replacement from the mirror leaves the editor and the mirror holding the same text.
    mirror.replace(&editor, read + "tail\n");
    QCOMPARE(editor_text(&editor), read + "tail\n");
    QCOMPARE(mirror.text(&editor), editor_text(&editor));
    QTest::keyClick(&editor, Qt::Key_Home, Qt::ControlModifier);
    // Removes the first character behind the mirror's back, and the undo below puts it back. The
    // mirror is told of neither and must still give the current text.
    QTest::keyClick(&editor, Qt::Key_Delete);
    QCOMPARE(mirror.text(&editor), editor_text(&editor));
    QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(mirror.text(&editor), editor_text(&editor));
}

void TestTextReplace::amend_joins_the_last_edit()
{
    QTextEdit editor;
    editor.setPlainText("Hello");
    editor.moveCursor(QTextCursor::End);
    // Brings the text to 12 characters and the widget's cursor to its end. The amendment drops one
    // of the two line feeds, which is why the cursor is then expected at 11.
    editor.textCursor().insertText("\n\nworld");
    amend_last_edit(&editor, editor.toPlainText(), "Hello\nworld");
    QCOMPARE(editor.toPlainText(), QStringLiteral("Hello\nworld"));
    QCOMPARE(editor.textCursor().position(), 11);
    // One undo takes back the edit and its amendment together.
    editor.undo();
    // Had the amendment been a step of its own, this undo would have stopped at the text with two
    // line feeds.
    QCOMPARE(editor.toPlainText(), QStringLiteral("Hello"));
}

// Supplies main with the application object that widgets need. The include after it is required
// because a Q_OBJECT class defined in a .cpp file has its moc output compiled in here.
QTEST_MAIN(TestTextReplace)
#include "tst_text_replace.moc"
