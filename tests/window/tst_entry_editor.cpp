// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

// The entry editor holds texts up to a subtitle's measure many times over; a longer entry shows as its beginning,
// read-only, and a paste that would make the text longer than that is refused, so no keystroke waits for Qt to lay
// out millions of characters.
#include "entry_editor.h"
#include "srt_file.h"
#include "srt_parser.h"
#include "window_test_support.h"

#include <QClipboard>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>

using namespace window_test;
using Probe = SubtitleEditorProbe;

namespace {

constexpr qsizetype limit = EntryEditor::longest_text;

QByteArray file_of(const QList<SubtitleEntry> &entries)
{
    return SRTParser::to_string(entries).toUtf8();
}

} // namespace

class TestEntryEditor : public QObject
{
    Q_OBJECT

private slots:
    void long_entry_shows_excerpt_data();
    void long_entry_shows_excerpt();
    void paste_beyond_limit_refused_data();
    void paste_beyond_limit_refused();
    void shown_again_after_raw_edit_data();
    void shown_again_after_raw_edit();
};

void TestEntryEditor::long_entry_shows_excerpt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown"); // in the entry editor; empty: the text itself, editable
    const QString note =
        QStringLiteral("\u2026\n(This entry holds %1 characters, too many to edit here: edit it on the Raw SRT tab.)");
    // Typing one character more brings it to the limit, where it is still shown whole.
    QTest::newRow("below the limit") << QString(limit - 1, u'w') << QString();
    QTest::newRow("one past the limit") << QString(limit + 1, u'w') << QString(2000, u'w') + note.arg(limit + 1);
    QTest::newRow("10 MB unbroken word") << QString(10'000'000, u'w') << QString(2000, u'w') + note.arg(10'000'000);
    // The cut falls between the two halves of an emoji, which goes whole.
    const QString emoji = QStringLiteral("\U0001F600");
    const QString pairs = QString(1999, u'a') + emoji.repeated(limit);
    QTest::newRow("cut inside a surrogate pair") << pairs << QString(1999, u'a') + note.arg(1999 + 2 * limit);
}

void TestEntryEditor::long_entry_shows_excerpt()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QTemporaryDir dir;
    SubtitleEditor window;
    window.show();
    const QList<SubtitleEntry> entries = {{1, 1000, 2000, text}, {2, 3000, 4000, "short"}};
    QVERIFY(open_srt_text(window, dir.path(), "long.srt", file_of(entries)));
    QTextEdit *editor = subtitle_editor(window);

    const bool excerpt = !shown.isEmpty();
    QCOMPARE(editor->toPlainText(), excerpt ? shown : text);
    QCOMPARE(editor->isReadOnly(), excerpt);

    // Typing into an excerpt changes nothing; into a whole text it edits the entry.
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, "!");
    QList<SubtitleEntry> expected = entries;
    if (!excerpt)
        expected[0].text += u'!';
    QCOMPARE(Probe::subtitles(window), expected);
    QCOMPARE(raw_editor(window)->toPlainText(),
             excerpt ? QString::fromUtf8(file_of(entries)) : SRTParser::to_string(expected));

    // The next entry is editable again, and the long one comes back as it was.
    click_button(window, "next_button");
    QCOMPARE(editor->toPlainText(), QStringLiteral("short"));
    QVERIFY(!editor->isReadOnly());
    QTest::keyClicks(editor, "?");
    expected[1].text.prepend(u'?');
    click_button(window, "prev_button");
    QCOMPARE(editor->toPlainText(), excerpt ? shown : expected[0].text);
    QCOMPARE(editor->isReadOnly(), excerpt);
    QCOMPARE(Probe::subtitles(window), expected);

    // A save writes the whole text, not what the editor shows.
    auto box = std::make_shared<BoxSeen>();
    close_next_box(box);
    action(window, "save_action")->trigger();
    QCOMPARE(box->title, QStringLiteral("Success"));
    QCOMPARE(file_bytes(dir.filePath("long.srt")), file_of(expected).replace("\n", srt::native_line_end().toUtf8()));
    QCOMPARE(Probe::subtitles(window), expected);
    QCOMPARE(editor->toPlainText(), excerpt ? shown : expected[0].text);
    QVERIFY(handlers_attached_once(window));
}

void TestEntryEditor::paste_beyond_limit_refused_data()
{
    QTest::addColumn<qsizetype>("pasted");   // characters on the clipboard
    QTest::addColumn<qsizetype>("selected"); // characters of the entry selected, which the paste replaces
    QTest::addColumn<bool>("taken");
    // The entry holds "Hello" and "world", 11 characters.
    QTest::newRow("up to the limit") << limit - 11 << qsizetype(0) << true;
    QTest::newRow("one past the limit") << limit - 10 << qsizetype(0) << false;
    QTest::newRow("in place of a selection, up to the limit") << limit - 6 << qsizetype(5) << true;
    QTest::newRow("10 MB unbroken word") << qsizetype(10'000'000) << qsizetype(0) << false;
}

void TestEntryEditor::paste_beyond_limit_refused()
{
    QFETCH(qsizetype, pasted);
    QFETCH(qsizetype, selected);
    QFETCH(bool, taken);
    QTemporaryDir dir;
    SubtitleEditor window;
    window.show();
    QVERIFY(open_srt_text(window, dir.path(), "three.srt", three_entries));
    QTextEdit *editor = subtitle_editor(window);
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    for (qsizetype i = 0; i < selected; ++i)
        QTest::keyClick(editor, Qt::Key_Left, Qt::ShiftModifier);

    const QString word(pasted, u'p');
    QGuiApplication::clipboard()->setText(word);
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);

    const QString text =
        taken ? QStringLiteral("Hello\nworld").chopped(selected) + word : QStringLiteral("Hello\nworld");
    QCOMPARE(editor->toPlainText(), text);
    QCOMPARE(Probe::subtitles(window).at(0).text, text);
    QVERIFY(!editor->isReadOnly());
    QVERIFY(handlers_attached_once(window));
}

namespace {

// What the user did in the entry editor before an edit of the raw view that leaves the current entry as it is.
enum Touch { nothing, cursor_moved, selected, edit_undone, scrolled };

} // namespace

void TestEntryEditor::shown_again_after_raw_edit_data()
{
    QTest::addColumn<int>("touch");
    QTest::newRow("nothing") << int(nothing);
    QTest::newRow("cursor moved") << int(cursor_moved);
    QTest::newRow("text selected") << int(selected);
    QTest::newRow("an edit undone") << int(edit_undone);
    QTest::newRow("scrolled") << int(scrolled);
}

void TestEntryEditor::shown_again_after_raw_edit()
{
    // Every edit of the raw view shows the current entry in the entry editor again, which leaves it as a text just
    // set: cursor and scroll bar at the start, nothing to undo or redo, whatever the user did in it before.
    QFETCH(int, touch);
    QString lines;
    for (int i = 0; i < 40; ++i)
        lines += QStringLiteral("line %1\n").arg(i);
    const QList<SubtitleEntry> entries = {SubtitleEntry(1, 1000, 2000, lines.trimmed()),
                                          SubtitleEntry(2, 3000, 4000, QStringLiteral("two"))};
    QTemporaryDir dir;
    SubtitleEditor window;
    window.resize(900, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(open_srt_text(window, dir.path(), "lines.srt", file_of(entries)));
    QTextEdit *editor = subtitle_editor(window);
    QVERIFY(editor->verticalScrollBar()->maximum() > 0);
    editor->setFocus();
    switch (touch) {
    case nothing:
        break;
    case cursor_moved:
        QTest::keyClick(editor, Qt::Key_Down);
        break;
    case selected:
        QTest::keyClick(editor, Qt::Key_Right, Qt::ShiftModifier);
        break;
    case edit_undone:
        QTest::keyClicks(editor, "x");
        QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
        break;
    case scrolled:
        editor->verticalScrollBar()->setValue(editor->verticalScrollBar()->maximum());
        break;
    }
    QCOMPARE(editor->toPlainText(), entries.at(0).text);

    window.findChild<QTabWidget *>(QStringLiteral("tab_widget"))->setCurrentIndex(1);
    QTextEdit *raw = raw_editor(window);
    raw->setFocus();
    raw->moveCursor(QTextCursor::End);
    QTest::keyClick(raw, Qt::Key_Return);
    QCOMPARE(Probe::subtitles(window), entries);

    QCOMPARE(editor->toPlainText(), entries.at(0).text);
    QCOMPARE(editor->textCursor().position(), 0);
    QCOMPARE(editor->textCursor().anchor(), 0);
    QCOMPARE(editor->verticalScrollBar()->value(), 0);
    QVERIFY(!editor->document()->isUndoAvailable());
    QVERIFY(!editor->document()->isRedoAvailable());
    QVERIFY(handlers_attached_once(window));
}

QTEST_MAIN(TestEntryEditor)
#include "tst_entry_editor.moc"
