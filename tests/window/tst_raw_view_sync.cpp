// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#include "document_text.h"
#include "editor_text_mirror.h"
#include "subtitle_editor.h"
#include "window_test_support.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>

using namespace window_test;
using Probe = SubtitleEditorProbe;

namespace {

// Four blocks, the first with two lines of text and the third with a character that takes two
// UTF-16 units in a QString. The scripts look texts up by their first occurrence, so other wording
// here can move or break their cursor steps.
const QByteArray four_entries = "1\n00:00:01,000 --> 00:00:02,000\nHello\nworld\n\n"
                                "2\n00:00:03,000 --> 00:00:04,000\ntwo\n\n"
                                "3\n00:00:05,000 --> 00:00:06,500\nThree \U0001F600 x\n\n"
                                "4\n00:00:07,000 --> 00:00:08,000\nfour\n";

// Blank lines, a block that does not parse and numbers written another way: the writer's layout nowhere.
const QByteArray loose_entries = "\n\n1\n00:00:01,000 --> 00:00:02,000\nHello\nworld\n\n\n\n"
                                 "not a block\n\n"
                                 "+2\n00:00:03,000  -->  00:00:04,000\ntwo\n\n\n"
                                 "3\n00:00:05,000 --> 00:00:06,500\nThree\n  \n\n";

// Only U+000A becomes a space, so a U+2029 held in an entry stays in the text expected of the
// one-line label.
QString one_line(QString text)
{
    return text.replace(u'\n', u' ');
}

// The model as the whole-text rules make it, kept beside the window: a change of the raw view parses the whole
// text, a change of the entry editor stores its text and writes the whole list. The raw text as held keeps the
// characters the view shows as line breaks wherever an edit left them alone.
struct Reference
{
    QList<SubtitleEntry> entries;
    QString raw;
    QString held;
};

} // namespace

// Runs the same steps on a real window and on the Reference, and compares the two after each step
// that can change text. Qt Test calls the data function first and then the test once per row, so
// every row starts with a new window and a new Reference. Only the current index is taken from the
// window; the Reference does not work it out for itself.
class TestRawViewSync : public QObject
{
    Q_OBJECT

private slots:
    void edits_match_the_whole_text_rules_data();
    void edits_match_the_whole_text_rules();

private:
    QTemporaryDir dir;
};

void TestRawViewSync::edits_match_the_whole_text_rules_data()
{
    QTest::addColumn<QByteArray>("file");
    // One step per item: "raw" or "entry" picks the editor; "at TEXT" and "after TEXT" put its cursor before or
    // after the first TEXT in it, "start" and "end" at its ends; "select N" and "select-to TEXT" extend the
    // selection; "type TEXT" types (\n is Return), "paste TEXT" pastes; "bs N", "del N", "undo", "redo" press keys;
    // "next" and "prev" step.
    QTest::addColumn<QStringList>("script");

    QTest::newRow("typing in an entry's text") << four_entries << QStringList{"raw", "after two", "type abc", "bs 2"};
    QTest::newRow("an arrow broken and mended")
        << four_entries << QStringList{"raw", "after 00:00:03,000", "del 1", "type -", "del 1", "type  "};
    // The two steps forward put the window on index 2. With block 1 broken the list holds "two",
    // "Three" and "four", so index 2 is then "four", and the later search for "four!" succeeds
    // only if the exclamation mark went there. That entry edit also writes the raw text anew,
    // without block 1.
    QTest::newRow("a block that stops parsing before the current entry")
        << four_entries << QStringList{"next", "next",   "raw", "at --> 00:00:02", "del 2", "type --", "del 2", "entry",
                                       "end",  "type !", "raw", "after four!",     "type ?"};
    // The selection runs from "world" up to "two", so one Delete takes the second line of entry 1,
    // the blank line, and the number and times of block 2. After the typing, the lines "Hello",
    // "9" and "two" follow each other in one block.
    QTest::newRow("deleting across two blocks")
        << four_entries << QStringList{"raw", "at world", "select-to two", "del 1", "type 9\n", "undo", "undo"};
    QTest::newRow("typing into the empty line between two blocks joins them")
        << four_entries << QStringList{"raw", "after world\n", "type x", "bs 1", "type  ", "bs 1"};
    QTest::newRow("Return splits a block and Backspace joins it again")
        << four_entries << QStringList{"raw", "at 00:00:05", "type \n", "type \n", "bs 1", "bs 1"};
    QTest::newRow("pasting blank lines into a text")
        << four_entries << QStringList{"raw", "after Hello", "paste \n\n\n", "undo", "redo", "undo"};
    // The two selected characters are the line breaks after "world", so the paste makes the line
    // "world and 2", with the times of block 2 right below it.
    QTest::newRow("pasting over the blank line between blocks")
        << four_entries << QStringList{"raw", "after world", "select 2", "paste  and ", "undo"};
    // The paste begins with a line break and ends without a blank line: the one that stood after
    // "two" now closes block 8. The entry edit that follows writes the whole raw text from the
    // list, the pasted blocks included.
    QTest::newRow("pasting whole blocks in the middle")
        << four_entries
        << QStringList{"raw",
                       "after two\n",
                       "paste \n7\n00:00:09,000 --> 00:00:10,000\nnew\n\n8\n00:00:11,000 --> "
                       "00:00:12,000\nnewer\n",
                       "entry",
                       "end",
                       "type ?",
                       "raw",
                       "end",
                       "type \n\n9\n00:00:13,000 --> 00:00:14,000\nlast"};
    QTest::newRow("blank lines at the start and the end")
        << four_entries << QStringList{"raw", "start", "type \n\n ", "end", "type \n\n\n", "bs 3", "start", "del 3"};
    QTest::newRow("undo and redo across entry edits")
        << four_entries << QStringList{"raw", "after Three", "type 33", "undo",       "entry",  "end",  "type !",
                                       "raw", "undo",        "redo",    "after four", "type 4", "undo", "redo"};
    QTest::newRow("an entry text that does not read back as written")
        << four_entries << QStringList{"entry", "end", "type  ",      "raw", "after four",  "type !",
                                       "entry", "end", "type \nline", "raw", "after Hello", "bs 1"};
    QTest::newRow("an entry emptied in the entry editor")
        << four_entries << QStringList{"next", "entry",      "start",  "select 3", "del 1",
                                       "raw",  "after four", "type s", "entry",    "type back"};
    QTest::newRow("a loose layout rewritten by the first entry edit")
        << loose_entries << QStringList{"raw",         "after two", "type 2", "entry", "end",  "type !", "raw",
                                        "after Three", "type 3",    "entry",  "bs 1",  "next", "type ?"};
    QTest::newRow("a block typed in the raw view, then an entry edit")
        << four_entries << QStringList{"raw",   "end", "type \n5\n00:00:0",
                                       "entry", "end", "type !",
                                       "raw",   "end", "type \n6\n00:00:09,000 --> 00:00:10,000\nsix"};
    // "select-to four" stops before the word and "select 5" adds "four" and its line break, so the
    // whole text is selected. Once it is deleted nothing parses, and the Reference keeps the old
    // entries until the typed text does.
    QTest::newRow("the whole raw text deleted and typed anew")
        << four_entries << QStringList{"raw",      "start", "select-to four",
                                       "select 5", "del 1", "type 1\n00:00:01,000 --> 00:00:02,000\nX",
                                       "entry",    "end",   "type y",
                                       "raw",      "undo"};
    QTest::newRow("a line of spaces between two blocks")
        << four_entries
        << QStringList{"raw", "after two\n", "type   ", "entry", "end", "type !", "raw", "after two\n", "bs 1"};
    QTest::newRow("around a surrogate pair")
        << four_entries << QStringList{"raw", "after Three ", "del 1", "undo", "select 2", "paste \n\n", "undo"};
    // QTextDocument turns U+2029 and U+FDD0 into block breaks, so an editor shows line breaks
    // there. An edit beside them must leave the characters themselves in the list and not put
    // U+000A in their place.
    QTest::newRow("characters the raw view shows as line breaks")
        << QByteArray("1\n00:00:01,000 --> 00:00:02,000\nHello\u2029world\n\n"
                      "2\n00:00:03,000 --> 00:00:04,000\ntwo\uFDD0lines\n\n"
                      "3\n00:00:05,000 --> 00:00:06,000\nthree\n")
        << QStringList{"entry", "end",         "type !", "next",  "end", "type ?",
                       "raw",   "after three", "type 3", "entry", "end", "type ."};
    QTest::newRow("stepping between edits in both views")
        << four_entries << QStringList{"next",   "entry", "end",   "type 2", "next",   "type 3", "raw",   "after Hello",
                                       "type 1", "prev",  "entry", "end",    "type !", "prev",   "type ?"};
}

void TestRawViewSync::edits_match_the_whole_text_rules()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, script);

    SubtitleEditor window;
    window.show();
    Probe::subtitle_timer(window)->stop();
    QVERIFY(open_srt_text(window, dir.path(), "script.srt", file));
    auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("tab_widget"));
    QTextEdit *raw = raw_editor(window);
    QTextEdit *entry = subtitle_editor(window);
    QTextEdit *editor = entry;
    Reference reference{SRTParser::parse(QString::fromUtf8(file)), as_editor_shows(QString::fromUtf8(file)),
                        QString::fromUtf8(file)};

    const auto put_cursor = [&](int position, QTextCursor::MoveMode mode) {
        QTextCursor cursor = editor->textCursor();
        cursor.setPosition(position, mode);
        editor->setTextCursor(cursor);
    };
    const auto position_of = [&](const QString &text) {
        const int at = int(editor_text(editor).indexOf(text));
        // qFail records the failure but does not leave the test, and -1 still goes back to the
        // caller, so the calls stand inside CHECKED.
        if (at < 0)
            QTest::qFail(qPrintable(QStringLiteral("no \"%1\" in the editor").arg(text)), __FILE__, __LINE__);
        return at;
    };

    for (const QString &step : script) {
        const QString op = step.section(u' ', 0, 0);
        // Section 1 runs to the end of the step and keeps further spaces: "paste  and " pastes
        // "and" with a space on each side, and "type   " types two spaces.
        const QString arg = step.section(u' ', 1).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        const bool in_raw = editor == raw;
        const QString raw_before = editor_text(raw);
        if (op == "raw" || op == "entry") {
            editor = op == "raw" ? raw : entry;
            tabs->setCurrentIndex(editor == raw ? 1 : 0);
            editor->setFocus();
            continue;
        }
        if (op == "at" || op == "after") {
            CHECKED(put_cursor(position_of(arg) + (op == "after" ? int(arg.size()) : 0), QTextCursor::MoveAnchor));
            continue;
        }
        if (op == "start" || op == "end") {
            editor->moveCursor(op == "start" ? QTextCursor::Start : QTextCursor::End);
            continue;
        }
        if (op == "select" || op == "select-to") {
            // position() is the moving end of the selection, so a second select step extends the
            // first and keeps its anchor.
            CHECKED(put_cursor(op == "select" ? editor->textCursor().position() + arg.toInt() : position_of(arg),
                               QTextCursor::KeepAnchor));
            continue;
        }
        if (op == "next" || op == "prev") {
            click_button(window, op == "next" ? "next_button" : "prev_button");
        } else if (op == "type") {
            type_text(editor, arg);
        } else if (op == "paste") {
            QGuiApplication::clipboard()->setText(arg);
            QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        } else if (op == "bs" || op == "del") {
            for (int i = arg.toInt(); i > 0; --i)
                QTest::keyClick(editor, op == "bs" ? Qt::Key_Backspace : Qt::Key_Delete);
        } else if (op == "undo" || op == "redo") {
            QTest::keyClick(editor, Qt::Key_Z,
                            op == "undo" ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier);
        } else {
            QFAIL(qPrintable("unknown step " + step));
        }

        // What the whole-text rules make of the step.
        const qsizetype current = Probe::current_subtitle_index(window);
        const bool in_range = current >= 0 && current < reference.entries.size();
        // An entry edit changes the raw text too, so a change counts as a raw edit only when the
        // raw view was the editor picked for the step.
        if (in_raw && editor_text(raw) != raw_before) {
            reference.raw = editor_text(raw);
            reference.held = with_held_characters(reference.held, reference.raw);
            const QList<SubtitleEntry> parsed = SRTParser::parse(reference.held);
            // A text that parses to nothing leaves the last entries in place, as when everything
            // is deleted.
            if (!parsed.isEmpty())
                reference.entries = parsed;
        } else if (in_range) {
            // The editor gives line breaks where the entry may hold U+2029; the old text supplies
            // those characters again. Without that, merely stepping onto such an entry would look
            // like an edit.
            const QString text = with_held_characters(reference.entries[current].text, editor_text(entry));
            if (text != reference.entries[current].text) {
                reference.entries[current].text = text;
                // The order matters: the whole list is written from the changed entry, and the
                // shown text is made from what was written. A loose layout in the raw text ends
                // here.
                reference.held = SRTParser::to_string(reference.entries);
                reference.raw = as_editor_shows(reference.held);
            }
        }

        // The step a failure comes after, printed only then.
        auto name_step = qScopeGuard([&] { qWarning("after step \"%s\"", qPrintable(step)); });
        // A failing comparison returns from the function, and the guard above then names the step
        // on the way out.
        QCOMPARE(Probe::subtitles(window), reference.entries);
        QCOMPARE(editor_text(raw), reference.raw);
        // Tested again, not taken from in_range, because the step may have changed the number of
        // entries: index 3 is valid among four and not among three.
        if (current >= 0 && current < reference.entries.size()) {
            QCOMPARE(label(window, "subtitle_display")->text(), one_line(reference.entries[current].text));
            QCOMPARE(editor_text(entry), as_editor_shows(reference.entries[current].text));
            QCOMPARE(label(window, "subtitle_info")->text(),
                     QStringLiteral("%1 / %2").arg(current + 1).arg(reference.entries.size()));
        }
        QVERIFY(handlers_attached_once(window));
        name_step.dismiss();
    }
}

QTEST_MAIN(TestRawViewSync)
#include "tst_raw_view_sync.moc"
