// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#include "editor_text_mirror.h"
#include "subtitle_editor.h"
#include "window_test_support.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>

using namespace window_test;
using Probe = SubtitleEditorProbe;

namespace {

// The three entries written with more blank lines than the serialiser writes, so that a rewrite shows.
const QByteArray loose_three_entries = "1\n00:00:01,000 --> 00:00:02,000\nHello\nworld\n\n\n\n"
                                       "2\n00:00:03,000 --> 00:00:04,000\ntwo\n\n\n"
                                       "3\n00:00:05,000 --> 00:00:06,500\nThree\n\n\n";

// The text the raw view must hold after a rewrite. It is built from the model as it is at the
// moment of the call, so a comparison with it proves only that view and model agree; the tests
// check the model's content on its own.
QString serialised(const SubtitleEditor &window)
{
    return SRTParser::to_string(Probe::subtitles(window));
}

// QTextEdit::textCursor hands out a copy, so moving it changes nothing on screen until
// setTextCursor puts it back. Setting the position without KeepAnchor also drops a selection.
void put_cursor(QTextEdit *editor, int position)
{
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(position);
    editor->setTextCursor(cursor);
}

} // namespace

// Each test builds its own SubtitleEditor, so the tests share nothing but the directory and can
// run alone or in another order.
class TestSync : public QObject
{
    Q_OBJECT

private slots:
    void entry_typing_rewrites_raw_view_data();
    void entry_typing_rewrites_raw_view();
    void typing_without_entries_stores_nothing();
    void raw_typing_replaces_model();
    void deleting_raw_text_keeps_model();
    void raw_cursor_and_scroll_survive_entry_edit_data();
    void raw_cursor_and_scroll_survive_entry_edit();
    void current_entry_change_keeps_raw_text();
    void characters_the_widget_would_alter_survive();
    void entry_editor_keeps_no_empty_line_data();
    void entry_editor_keeps_no_empty_line();
    void typed_empty_line_loses_nothing_at_save();

private:
    // Holds the files the windows open and save, and is removed with the test object. The copied
    // corpus file stays in it from one data row to the next.
    QTemporaryDir dir;
};

// The entry counts from 0, so 2 is the last of the three. The rows with an unparsed block put text
// in the raw view that belongs to no entry and must be gone after the first rewrite.
void TestSync::entry_typing_rewrites_raw_view_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<bool>("unparsed_block");

    QTest::newRow("first entry") << 0 << false;
    QTest::newRow("middle entry") << 1 << false;
    QTest::newRow("last entry") << 2 << false;
    QTest::newRow("first entry, unparsed block in the raw view") << 0 << true;
    QTest::newRow("last entry, unparsed block in the raw view") << 2 << true;
}

// Types into the entry editor one character at a time and checks after each that model, raw view,
// display line and counter have followed. The raw view starts out different from the serialised
// list, so agreement can only come from a rewrite.
void TestSync::entry_typing_rewrites_raw_view()
{
    QFETCH(int, entry);
    QFETCH(bool, unparsed_block);

    SubtitleEditor window;
    window.show();
    QVERIFY(open_srt_text(window, dir.path(), "loose.srt", loose_three_entries));
    QTextEdit *raw = raw_editor(window);
    QTextEdit *editor = subtitle_editor(window);
    // A copy of its own, so it keeps the entries as loaded while the model changes under the
    // typing.
    const QList<SubtitleEntry> loaded = Probe::subtitles(window);

    // The file ends in empty lines, so the typed words form a block of their own and do not join
    // the text of the third entry. Having neither number nor times, the block leaves the model
    // equal to what was loaded.
    if (unparsed_block) {
        raw->moveCursor(QTextCursor::End);
        type_text(raw, "not a block\nat all\n");
        QCOMPARE(Probe::subtitles(window), loaded);
    }
    for (int i = 0; i < entry; ++i)
        click_button(window, "next_button");
    QCOMPARE(Probe::current_subtitle_index(window), entry);
    // Guards the comparison in the loop below: if the raw view already held the serialised text
    // here, that comparison would pass without any rewrite.
    QVERIFY(raw->toPlainText() != serialised(window));

    editor->moveCursor(QTextCursor::End);
    // The line feed in the middle makes one step leave the entry ending in an empty line. For the
    // middle entry the texts run "two!", "two!\n", "two!\nn" and so on, and the model must hold
    // the second one untrimmed.
    const QString typed = "!\nnew line";
    for (qsizetype i = 0; i < typed.size(); ++i) {
        type_text(editor, typed.mid(i, 1));
        const QString text = loaded[entry].text + typed.left(i + 1);
        QCOMPARE(Probe::subtitles(window)[entry].text, text);
        QCOMPARE(raw->toPlainText(), serialised(window));
        QCOMPARE(label(window, "subtitle_display")->text(), QString(text).replace(u'\n', u' '));
        QCOMPARE(label(window, "subtitle_info")->text(), QStringLiteral("%1 / 3").arg(entry + 1));
        QVERIFY(handlers_attached_once(window));
    }
    // The rewrite is made from the model alone, so raw text that never became an entry does not
    // outlive it.
    QVERIFY(!raw->toPlainText().contains("not a block"));
    // A rewrite leaves no undo step behind; undo in the raw view cannot bring back text that the
    // model no longer matches.
    QVERIFY(!raw->document()->isUndoAvailable());
    // Only the text of the edited entry changed.
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(Probe::subtitles(window)[i].start_time, loaded[i].start_time);
        if (i != entry)
            QCOMPARE(Probe::subtitles(window)[i], loaded[i]);
    }
}

// With an empty list there is no entry to take the typed text. It stays in the entry editor, while
// the model and the raw view stay empty and the display line keeps its placeholder.
void TestSync::typing_without_entries_stores_nothing()
{
    SubtitleEditor window;
    window.show();
    QTest::keyClicks(subtitle_editor(window), "abc");
    QCOMPARE(Probe::subtitles(window), QList<SubtitleEntry>());
    QCOMPARE(raw_editor(window)->toPlainText(), QString());
    QCOMPARE(label(window, "subtitle_display")->text(), QStringLiteral("No subtitle loaded"));
    QCOMPARE(subtitle_editor(window)->toPlainText(), QStringLiteral("abc"));
    QVERIFY(handlers_attached_once(window));
}

// The opposite direction: text typed into the raw view of a window without a file is parsed into
// the model, and the first entry found becomes current.
void TestSync::raw_typing_replaces_model()
{
    SubtitleEditor window;
    window.show();
    window.findChild<QTabWidget *>(QStringLiteral("tab_widget"))->setCurrentIndex(1);
    QTextEdit *raw = raw_editor(window);

    // Between two good entries stands a block without number or times, followed by surplus blank
    // lines, and the last entry has no closing line feed. The parse must step over the block and
    // still give two entries.
    const QString typed = "1\n00:00:01,000 --> 00:00:02,000\nHi\n\nbroken block\n\n\n"
                          "2\n00:00:03,000 --> 00:00:04,000\nYo";
    type_text(raw, typed);

    // The raw view is the source of this change and must keep the text just as typed, broken block
    // included. Writing the serialised list back would drop that block under the user's hands.
    QCOMPARE(raw->toPlainText(), typed);
    QCOMPARE(Probe::subtitles(window), SRTParser::parse(typed));
    // Equality with the parser's result would also hold if both lists were empty, so the count is
    // checked too.
    QCOMPARE(Probe::subtitles(window).size(), 2);
    QCOMPARE(Probe::current_subtitle_index(window), 0);
    QCOMPARE(label(window, "subtitle_display")->text(), QStringLiteral("Hi"));
    QCOMPARE(label(window, "subtitle_info")->text(), QStringLiteral("1 / 2"));
    QCOMPARE(subtitle_editor(window)->toPlainText(), QStringLiteral("Hi"));
    // Typing entries gives the window a list but no file, so the path stays null.
    QVERIFY(Probe::srt_file_path(window).isNull());
    QVERIFY(handlers_attached_once(window));
}

// Empty raw text holds no entries, and that does not empty the model: the three loaded entries,
// the display line and the counter all stay as they were.
void TestSync::deleting_raw_text_keeps_model()
{
    SubtitleEditor window;
    window.show();
    QVERIFY(open_srt_text(window, dir.path(), "loose.srt", loose_three_entries));
    const QList<SubtitleEntry> loaded = Probe::subtitles(window);
    QTextEdit *raw = raw_editor(window);

    raw->selectAll();
    QTest::keyClick(raw, Qt::Key_Delete);
    QCOMPARE(raw->toPlainText(), QString());
    QCOMPARE(Probe::subtitles(window), loaded);
    QCOMPARE(label(window, "subtitle_display")->text(), QStringLiteral("Hello world"));
    QCOMPARE(label(window, "subtitle_info")->text(), QStringLiteral("1 / 3"));

    // The next change of the entry's text fills the raw view again.
    subtitle_editor(window)->moveCursor(QTextCursor::End);
    QTest::keyClicks(subtitle_editor(window), "!");
    QCOMPARE(raw->toPlainText(), serialised(window));
    QCOMPARE(Probe::subtitles(window).size(), 3);
    QVERIFY(handlers_attached_once(window));
}

void TestSync::raw_cursor_and_scroll_survive_entry_edit_data()
{
    QTest::addColumn<bool>("edit_last_entry");
    QTest::newRow("edit above the cursor") << false;
    QTest::newRow("edit below the cursor") << true;
}

// Edits one entry while the raw view is scrolled to its middle with the cursor near one end. After
// the rewrite the cursor must stand before the same characters and the scroll bar must not have
// moved.
void TestSync::raw_cursor_and_scroll_survive_entry_edit()
{
    QFETCH(bool, edit_last_entry);

    SubtitleEditor window;
    window.show();
    // The scroll bar's range follows from the layout, so the window has to be on screen before the
    // range means anything.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QString path = dir.filePath(QStringLiteral("tos_en.srt"));
    // QFile::copy does not overwrite and fails when the target exists. The second data row finds
    // the copy made by the first, so the existence check has to come before the copy.
    QVERIFY(QFile::exists(path) || QFile::copy(QStringLiteral(LYRANDEL_TEST_DATA "/corpus/tos_en.srt"), path));
    QVERIFY(open_srt(window, path));
    // Pins the size of the corpus file, because the 75 clicks below reach the last entry, index
    // 75, only if there are 76.
    QCOMPARE(Probe::subtitles(window).size(), 76);
    if (edit_last_entry) {
        for (int i = 0; i < 75; ++i)
            click_button(window, "next_button");
        QCOMPARE(Probe::current_subtitle_index(window), 75);
    }
    // One edit first, so that the raw view holds the serialised list and the cursor's text is the same after.
    subtitle_editor(window)->moveCursor(QTextCursor::End);
    QTest::keyClicks(subtitle_editor(window), "!");

    // Brings the raw view's tab to the front, so that it is laid out before its scroll range is
    // read.
    window.findChild<QTabWidget *>(QStringLiteral("tab_widget"))->setCurrentIndex(1);
    QTextEdit *raw = raw_editor(window);
    const QString before = raw->toPlainText();
    // The cursor goes to the far side of the edit: position 40 lies above the last entry's text,
    // and ten characters before the end lies below the first entry's text.
    const int cursor = edit_last_entry ? 40 : int(before.size()) - 10;
    put_cursor(raw, cursor);
    QScrollBar *bar = raw->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    // Set after the cursor is placed, so that placing the cursor cannot shift the view later. The
    // middle is used because at either end of the range the bar's limits could hide a jump.
    bar->setValue(bar->maximum() / 2);
    const int scrolled = bar->value();

    QTest::keyClicks(subtitle_editor(window), "?");
    const QString after = raw->toPlainText();
    QCOMPARE(after, serialised(window));
    QCOMPARE(after.size(), before.size() + 1);
    // One character was added. With the edit above the cursor, a cursor at 5000 has to move to
    // 5001 to stay with its text; with the edit below, it keeps its position.
    const int moved = edit_last_entry ? cursor : cursor + 1;
    QCOMPARE(raw->textCursor().position(), moved);
    QCOMPARE(after.mid(moved, 10), before.mid(cursor, 10));
    QCOMPARE(bar->value(), scrolled);
}

// A change of the current entry, by a tick or by the step buttons, is no change of the model.
// Half-typed text in the raw view must survive it.
void TestSync::current_entry_change_keeps_raw_text()
{
    // The second entry holds position 0, where the stopped player without a video stands.
    const QByteArray srt = "1\n00:00:01,000 --> 00:00:02,000\nOne\n\n"
                           "2\n00:00:00,000 --> 00:00:10,000\nTwo\n\n"
                           "3\n00:00:05,000 --> 00:00:06,000\nThree\n";
    SubtitleEditor window;
    window.show();
    // With the timer stopped, the current entry changes only by the calls and clicks made here,
    // and no tick falls between the typing and the checks.
    Probe::subtitle_timer(window)->stop();
    QVERIFY(open_srt_text(window, dir.path(), "held.srt", srt));
    QTextEdit *raw = raw_editor(window);

    raw->moveCursor(QTextCursor::End);
    // An entry broken off in the middle of its start time. It does not parse, so it exists only in
    // the raw view, and a rewrite from the three entries would lose it.
    type_text(raw, "\n4\n00:00:0");
    const QString typed = raw->toPlainText();
    const int cursor = raw->textCursor().position();
    QCOMPARE(Probe::subtitles(window).size(), 3);

    // The undo check catches even a rewrite that puts back the same text and cursor, because a
    // rewrite clears the undo history.
    const auto raw_kept = [&] {
        return raw->toPlainText() == typed && raw->textCursor().position() == cursor &&
               raw->document()->isUndoAvailable() && handlers_attached_once(window);
    };

    // Position 0 lies before the first entry, which starts at 1000 ms, and inside the second,
    // which runs from 0 to 10000 ms, so the index goes from 0 to 1.
    Probe::update_current_subtitle(window);
    QCOMPARE(Probe::current_subtitle_index(window), 1);
    QCOMPARE(label(window, "subtitle_display")->text(), QStringLiteral("Two"));
    QVERIFY(raw_kept());

    click_button(window, "next_button");
    QCOMPARE(label(window, "subtitle_display")->text(), QStringLiteral("Three"));
    QVERIFY(raw_kept());
    click_button(window, "prev_button");
    click_button(window, "prev_button");
    QCOMPARE(label(window, "subtitle_display")->text(), QStringLiteral("One"));
    QVERIFY(raw_kept());

    // A change from the entry editor is a change of the model: the raw view follows it.
    subtitle_editor(window)->moveCursor(QTextCursor::End);
    QTest::keyClicks(subtitle_editor(window), "!");
    QCOMPARE(raw->toPlainText(), serialised(window));
    QCOMPARE(Probe::subtitles(window)[0].text, QStringLiteral("One!"));
}

void TestSync::characters_the_widget_would_alter_survive()
{
    // No-break spaces (French typography) and line separators; QTextEdit::toPlainText would turn them into a space
    // and a line feed, and every step or save would then write them away.
    const QString first = QString::fromUtf16(u"Quand\u00A0m\u00EAme\u00A0!");
    const QString second = QString::fromUtf16(u"a\u2028b\u00A0c");
    const QList<SubtitleEntry> entries = {SubtitleEntry(1, 1000, 2000, first), SubtitleEntry(2, 3000, 4000, second)};
    const QByteArray bytes = SRTParser::to_string(entries).toUtf8();

    SubtitleEditor window;
    window.show();
    QVERIFY(open_srt_text(window, dir.path(), "nbsp.srt", bytes));
    QCOMPARE(Probe::subtitles(window), entries);

    // Stepping away and back shows the first entry in the editor again. If the text were read back
    // from the widget as plain text on the way, the entries would differ here.
    click_button(window, "next_button");
    click_button(window, "prev_button");
    QCOMPARE(Probe::subtitles(window), entries);

    QTextEdit *raw = raw_editor(window);
    raw->moveCursor(QTextCursor::End);
    // Two changes that cancel out, yet each goes from the raw view into the model. The list must
    // come out equal, special characters included.
    type_text(raw, "x");
    QTest::keyClick(raw, Qt::Key_Backspace);
    QCOMPARE(Probe::subtitles(window), entries);

    subtitle_editor(window)->moveCursor(QTextCursor::End);
    type_text(subtitle_editor(window), "?");
    QCOMPARE(Probe::subtitles(window)[0].text, first + "?");
    QCOMPARE(Probe::subtitles(window)[1], entries[1]);
    // Read with editor_text and not toPlainText, which would give the no-break spaces back as
    // plain spaces and fail against the serialised list.
    QCOMPARE(editor_text(raw), serialised(window));
}

// The rule behind the rows: no line feed at the very start and no two in a row, while a single one
// at the end may stay, since the user is about to type the next line.
void TestSync::entry_editor_keeps_no_empty_line_data()
{
    QTest::addColumn<QString>("start");  // the first entry's text as loaded
    QTest::addColumn<int>("position");   // where the cursor goes first; -1: the end
    QTest::addColumn<int>("selected");   // how many characters after it are selected
    QTest::addColumn<QString>("keys");   // typed: LF is Return, \b Backspace, \x7f Delete
    QTest::addColumn<QString>("pasted"); // then pasted, when not empty
    QTest::addColumn<QString>("kept");   // what the editor and the entry hold after
    QTest::newRow("Return at the end of a line starts a line") << "Hello" << -1 << 0 << "\n"
                                                               << ""
                                                               << "Hello\n";
    // The refused Return leaves the cursor on the line the first one opened, so "after" lands
    // there.
    QTest::newRow("a second Return does nothing") << "Hello" << -1 << 0 << "\n\nafter"
                                                  << ""
                                                  << "Hello\nafter";
    QTest::newRow("Return at the very start does nothing") << "Hello" << 0 << 0 << "\n"
                                                           << ""
                                                           << "Hello";
    QTest::newRow("Return before a line feed does nothing") << "Hello\nworld" << 5 << 0 << "\n"
                                                            << ""
                                                            << "Hello\nworld";
    QTest::newRow("Return after a line feed does nothing") << "Hello\nworld" << 6 << 0 << "\n"
                                                           << ""
                                                           << "Hello\nworld";
    // Position 2 with one character selected is the "b". Replacing it would give "a", three line
    // feeds and "c", so the key is refused whole and the selected text stays.
    QTest::newRow("Return over a whole line does nothing") << "a\nb\nc" << 2 << 1 << "\n"
                                                           << ""
                                                           << "a\nb\nc";
    QTest::newRow("Backspace that joins two line feeds does nothing") << "a\nb\nc" << 3 << 0 << "\b"
                                                                      << ""
                                                                      << "a\nb\nc";
    QTest::newRow("Delete that joins two line feeds does nothing") << "a\nb\nc" << 2 << 0 << "\x7f"
                                                                   << ""
                                                                   << "a\nb\nc";
    QTest::newRow("Backspace that empties the first line does nothing") << "a\nb" << 1 << 0 << "\b"
                                                                        << ""
                                                                        << "a\nb";
    QTest::newRow("Backspace over a line feed joins two lines") << "a\nb" << 2 << 0 << "\b"
                                                                << ""
                                                                << "ab";
    // Undo must not bring the refused line feed back, nor take away the one that was accepted.
    QTest::newRow("undo after a refused Return") << "Hello" << -1 << 0 << "\n\n\x1a"
                                                 << ""
                                                 << "Hello\n";
    QTest::newRow("undo after a refused Backspace") << "a\nb\nc" << 3 << 0 << "\b\x1a"
                                                    << ""
                                                    << "a\nb\nc";
    QTest::newRow("pasted runs of line feeds collapse") << "Hello" << -1 << 0 << ""
                                                        << "x\n\n\ny\n\n"
                                                        << "Hellox\ny\n";
    // Pasting at position 1 would give "ax", two line feeds and "b". Only the surplus line feed
    // goes; the "x" stays.
    QTest::newRow("a pasted line feed next to another goes") << "a\nb" << 1 << 0 << ""
                                                             << "x\n"
                                                             << "ax\nb";
    QTest::newRow("pasted line feeds at the very start go") << "b" << 0 << 0 << ""
                                                            << "\n\nx"
                                                            << "xb";
    QTest::newRow("pasted CR LF line ends") << "a" << -1 << 0 << ""
                                            << "\r\n\r\nb"
                                            << "a\nb";
    // Nothing of this paste can stay, so the selected "b" is not removed either.
    QTest::newRow("paste over a line that leaves an empty one") << "a\nb\nc" << 2 << 1 << ""
                                                                << "\n"
                                                                << "a\nb\nc";
}

void TestSync::entry_editor_keeps_no_empty_line()
{
    QFETCH(QString, start);
    QFETCH(int, position);
    QFETCH(int, selected);
    QFETCH(QString, keys);
    QFETCH(QString, pasted);
    QFETCH(QString, kept);

    // The second entry is never edited and shows whether a change spills over into its neighbour.
    const QList<SubtitleEntry> entries = {SubtitleEntry(1, 1000, 2000, start), SubtitleEntry(2, 3000, 4000, "two")};
    SubtitleEditor window;
    window.show();
    QVERIFY(open_srt_text(window, dir.path(), "lines.srt", SRTParser::to_string(entries).toUtf8()));
    QTextEdit *editor = subtitle_editor(window);
    editor->setFocus();
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(position < 0 ? int(start.size()) : position);
    // KeepAnchor leaves the anchor at the first position and so selects the characters between;
    // with 0 selected the cursor stays a plain one.
    cursor.setPosition(cursor.position() + selected, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);

    // Control characters in the row stand for keys, and \x1a is Ctrl+Z. All other characters are
    // typed as they are.
    for (QChar c : keys) {
        if (c == u'\b')
            QTest::keyClick(editor, Qt::Key_Backspace);
        else if (c == u'\x7f')
            QTest::keyClick(editor, Qt::Key_Delete);
        else if (c == u'\x1a')
            QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
        else
            type_text(editor, QString(c));
    }
    if (!pasted.isEmpty()) {
        QGuiApplication::clipboard()->setText(pasted);
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    }

    QCOMPARE(editor_text(editor), kept);
    QCOMPARE(Probe::subtitles(window).at(0).text, kept);
    QCOMPARE(Probe::subtitles(window).at(1), entries.at(1));
    QCOMPARE(label(window, "subtitle_display")->text(), QString(kept).replace(u'\n', u' '));
    // Where the text ends up as it began, the raw view may still hold the file's own text, so it
    // is compared only after a real change.
    if (kept != start)
        QCOMPARE(editor_text(raw_editor(window)), serialised(window));
    QVERIFY(handlers_attached_once(window));
}

// An empty line inside an entry would end its block in the file, and the lines after it would be
// lost at the next parse. Typing and pasting such lines and then saving twice must lose no word.
void TestSync::typed_empty_line_loses_nothing_at_save()
{
    SubtitleEditor window;
    window.show();
    QVERIFY(open_srt_text(window, dir.path(), "three.srt", three_entries));
    const QList<SubtitleEntry> loaded = Probe::subtitles(window);
    QTextEdit *editor = subtitle_editor(window);
    editor->moveCursor(QTextCursor::End);
    type_text(editor, "\n\nafter");
    QGuiApplication::clipboard()->setText("\n\npasted\n\n\nline\n\n");
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(editor_text(editor), QStringLiteral("Hello\nworld\nafter\npasted\nline\n"));

    QList<SubtitleEntry> expected = loaded;
    expected[0].text = QStringLiteral("Hello\nworld\nafter\npasted\nline");
    // The first save writes the line feed the text ends in, which the parse back trims; nothing else changes.
    for (int save = 1; save <= 2; ++save) {
        // Taken before the save, because afterwards the model holds the trimmed text. In the first
        // round this text still has the closing line feed, in the second it does not.
        const QString written = serialised(window);
        auto box = std::make_shared<BoxSeen>();
        // Has to be set up before the trigger, since the box opens and closes while the action
        // runs; its title is read straight after.
        close_next_box(box);
        action(window, "save_action")->trigger();
        QCOMPARE(box->title, QStringLiteral("Success"));
        QCOMPARE(file_bytes(dir.filePath("three.srt")), saved_bytes(written));
        QCOMPARE(Probe::subtitles(window), expected);
        QCOMPARE(editor_text(editor), expected[0].text);
    }
    // After the second save the file equals the serialised expected list, so further saves would
    // have nothing left to trim.
    QCOMPARE(file_bytes(dir.filePath("three.srt")), saved_bytes(SRTParser::to_string(expected)));
    QVERIFY(handlers_attached_once(window));
}

// QTEST_MAIN also creates the application object that widgets need. The moc file is included below
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestSync)
#include "tst_sync.moc"
