// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#include "layout_probe.h"
#include "on_demand_text_layout.h"
#include "srt_parser.h"
#include "subtitle_editor.h"
#include "window_test_support.h"

#include <QClipboard>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimeZone>

#include <sys/stat.h>

using namespace window_test;
using Probe = SubtitleEditorProbe;

namespace {

// The CR LF line ends make a copy that went through a text conversion differ from the file.
const QByteArray first_file = "1\r\n00:00:01,000 --> 00:00:02,000\r\nFirst file\r\n";
// What another program adds to three_entries.
const QByteArray appended_entry = "\n4\n00:00:07,000 --> 00:00:08,000\nFour\n";

// Everything the window shows of its document, to tell that a failed command changed nothing.
struct Shown
{
    // The entries the window holds, which the texts below are checked along with, since a failed
    // command might change the one and not the other.
    QList<SubtitleEntry> subtitles;
    qsizetype index;
    QString path;
    QString title;
    QString raw;
    QString display;
    QString counter;
    QString editor;

    // Takes copies at the moment of the call, so a Shown made before a command can be compared
    // with one made after it.
    explicit Shown(SubtitleEditor &window)
        : subtitles(Probe::subtitles(window)), index(Probe::current_subtitle_index(window)),
          path(Probe::srt_file_path(window)), title(window.windowTitle()), raw(raw_editor(window)->toPlainText()),
          display(label(window, "subtitle_display")->text()), counter(label(window, "subtitle_info")->text()),
          editor(subtitle_editor(window)->toPlainText())
    {
    }

    // Two QStrings compare equal when one is null and the other empty, so the tests that need a
    // null path check isNull() as well.
    bool operator==(const Shown &other) const
    {
        // A field added to the struct has to be added here, in the constructor and in toString();
        // one left out here would let a change pass unnoticed.
        return subtitles == other.subtitles && index == other.index && path == other.path && title == other.title &&
               raw == other.raw && display == other.display && counter == other.counter && editor == other.editor;
    }
};

// Lets QCOMPARE print what the window showed.
char *toString(const Shown &shown)
{
    QString out;
    // The temporary QDebug writes its text out when it is destroyed at the end of this statement,
    // so out is complete on the next line.
    QDebug(&out) << "entries" << shown.subtitles << "index" << shown.index << "path" << shown.path << "title"
                 << shown.title << "display" << shown.display << "counter" << shown.counter << "editor" << shown.editor
                 << "raw" << shown.raw;
    // Qt Test frees the result with delete[], which fits the memory that qstrdup() allocates.
    return qstrdup(out.toUtf8().constData());
}

// Writes bytes to a file at relative inside dir, making its folders; the file's path, or empty on failure.
QString create_file(const QTemporaryDir &dir, const QString &relative, const QByteArray &bytes)
{
    const QString path = dir.filePath(relative);
    // The folder has to exist before the file can be written, and mkpath() also succeeds when it
    // is there already.
    return QDir().mkpath(QFileInfo(path).path()) && write_file(path, bytes) ? path : QString();
}

// Sets both times and leaves the bytes alone: opening a file for reading and writing does not cut
// it, and setFileTime() needs it open.
bool set_times(const QString &path, const QDateTime &accessed, const QDateTime &modified)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(accessed, QFileDevice::FileAccessTime) &&
           file.setFileTime(modified, QFileDevice::FileModificationTime);
}

} // namespace

// Drives the window's file commands through its menu actions and checks the files on disk, the
// window's entries and its message boxes. Each test has its own temporary folder and window.
// Dialogs and boxes are modal, so trigger() returns only after they are closed; whatever is to
// answer them has to be set up before the call.
class TestFiles : public QObject
{
    Q_OBJECT

private slots:
    void backup_made_once_data();
    void backup_made_once();
    void no_backup_data();
    void no_backup();
    void invalid_utf8_keeps_previous_document();
    void unwritable_backup_fails_load();
    void load_shows_text_as_read_data();
    void load_shows_text_as_read();
    void save_writes_and_parses_back();
    void save_keeps_the_raw_view_data();
    void save_keeps_the_raw_view();
    void save_without_path_asks_data();
    void save_without_path_asks();
    void save_as_adds_srt_data();
    void save_as_adds_srt();
    void cancelled_dialogs_do_nothing_data();
    void cancelled_dialogs_do_nothing();
    void failing_save_keeps_old_file_data();
    void failing_save_keeps_old_file();
    void busy_cursor_while_working_data();
    void busy_cursor_while_working();
    void empty_document_never_saved_over_text_data();
    void empty_document_never_saved_over_text();
    void characters_the_editors_cannot_hold_survive_saves_data();
    void characters_the_editors_cannot_hold_survive_saves();
    void file_changed_by_another_program_asks_data();
    void file_changed_by_another_program_asks();
    void save_over_named_pipe_refused();
    void held_characters_come_back_with_undo_data();
    void held_characters_come_back_with_undo();
    void refused_save_as_keeps_path_and_title();
};

// The name of the backup puts ".bak" before the last ".srt" of the file name. A ".srt" in a folder
// name or further inside the name stays as it is.
void TestFiles::backup_made_once_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("backup");

    QTest::newRow("plain name") << "x.srt"
                                << "x.bak.srt";
    QTest::newRow(".srt in the folder name") << "dir.srt/x.srt"
                                             << "dir.srt/x.bak.srt";
    QTest::newRow(".srt inside the name") << "a.srt.x.srt"
                                          << "a.srt.x.bak.srt";
    // A backup is a file like any other when it is opened, so it gets a backup of its own.
    QTest::newRow("a backup loaded") << "x.bak.srt"
                                     << "x.bak.bak.srt";
}

void TestFiles::backup_made_once()
{
    QFETCH(QString, file);
    QFETCH(QString, backup);

    QTemporaryDir dir;
    // The byte order mark, the CR LF line ends and the extra line at the end would be lost if the
    // backup were written from the text read instead of copied byte by byte.
    const QByteArray bytes = "\xEF\xBB\xBF" + first_file + "\r\n";
    const QString path = create_file(dir, file, bytes);
    QVERIFY(!path.isEmpty());
    const QString backup_path = dir.filePath(backup);
    // Readable by the group but not by others: a mode that tells copied permissions from those a
    // new file usually gets.
    const QFileDevice::Permissions mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    QVERIFY(QFile::setPermissions(path, mode));
    // Both times lie years back, differ from each other and have odd milliseconds, so neither the
    // current time nor one cut to whole seconds would pass for them.
    const QDateTime accessed = QDateTime::fromMSecsSinceEpoch(1'577'934'245'678, QTimeZone::utc());
    const QDateTime modified = QDateTime::fromMSecsSinceEpoch(1'600'000'000'123, QTimeZone::utc());
    // Comes after the file is written, since writing would move the modification time again.
    QVERIFY(set_times(path, accessed, modified));

    SubtitleEditor window;
    window.show();
    // Set up before the load, so that the line printed when the backup is made is caught.
    StdoutCapture first_output;
    QVERIFY(open_srt(window, path));
    QCOMPARE(first_output.lines("Backup created: "), QStringList("Backup created: " + backup_path));
    QCOMPARE(window.windowTitle(), "Lyrandel - " + QFileInfo(file).fileName());

    // Times first: reading the copy may move its access time.
    const QFileInfo copy(backup_path);
    QCOMPARE(copy.fileTime(QFileDevice::FileModificationTime), modified);
    QCOMPARE(copy.fileTime(QFileDevice::FileAccessTime), accessed);
    QCOMPARE(copy.permissions(), QFileInfo(path).permissions());
    // The comparison above would also hold if both files had lost the mode, so the bits are
    // checked by themselves.
    QVERIFY(copy.permissions() & QFileDevice::ReadGroup);
    QVERIFY(!(copy.permissions() & (QFileDevice::ReadOther | QFileDevice::WriteGroup)));
    QCOMPARE(file_bytes(backup_path), bytes);

    // Later loads leave the backup as the file was when first opened.
    QVERIFY(write_file(path, "1\n00:00:03,000 --> 00:00:04,000\nChanged\n"));
    // A capture of its own, so that the line from the first load is not counted again.
    StdoutCapture second_output;
    QVERIFY(open_srt(window, path));
    QCOMPARE(second_output.lines("Backup created: "), QStringList());
    // Shows that the second load did read the changed file, so the missing message does not come
    // from a load that failed.
    QCOMPARE(Probe::subtitles(window)[0].text, QStringLiteral("Changed"));
    QCOMPARE(file_bytes(backup_path), bytes);
    // The folder holds these two names and nothing else. The backup stands first because "b" sorts
    // before "s" where the two names part.
    QCOMPARE(entries_of(QFileInfo(path).path()),
             QStringList({QFileInfo(backup).fileName(), QFileInfo(file).fileName()}));
    QVERIFY(handlers_attached_once(window));
}

// Two reasons for making no backup: the name does not end in a lower-case ".srt", or something
// already stands where the backup would go. The file is loaded in both cases.
void TestFiles::no_backup_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("occupant"); // what already stands at the backup path

    QTest::newRow("capital extension") << "x.SRT"
                                       << "";
    QTest::newRow("other extension") << "x.txt"
                                     << "";
    QTest::newRow(".srt before another extension") << "x.srt.txt"
                                                   << "";
    QTest::newRow(".srt in the folder name only") << "dir.srt/x.txt"
                                                  << "";
    QTest::newRow("backup path is a file") << "x.srt"
                                           << "file";
    QTest::newRow("backup path is a folder") << "x.srt"
                                             << "folder";
    QTest::newRow("backup path is a dangling link") << "x.srt"
                                                    << "link";
}

void TestFiles::no_backup()
{
    QFETCH(QString, file);
    QFETCH(QString, occupant);

    QTemporaryDir dir;
    const QString path = create_file(dir, file, first_file);
    QVERIFY(!path.isEmpty());
    // In the rows with an occupant the file is x.srt, so this is its backup path. In the others
    // nothing is put here.
    const QString backup_path = dir.filePath("x.bak.srt");
    if (occupant == "file")
        QVERIFY(write_file(backup_path, "older backup"));
    else if (occupant == "folder")
        QVERIFY(QDir().mkdir(backup_path));
    else if (occupant == "link")
        QVERIFY(QFile::link(dir.filePath("nowhere"), backup_path));
    // Listed after the occupant is in place, so the comparison below finds just what the load adds
    // or removes.
    const QStringList before = entries_of(QFileInfo(path).path());

    SubtitleEditor window;
    window.show();
    StdoutCapture output;
    QVERIFY(open_srt(window, path));
    QCOMPARE(output.lines("Backup created: "), QStringList());
    QCOMPARE(Probe::subtitles(window).size(), 1);
    QCOMPARE(Probe::srt_file_path(window), path);
    // The same names as before the load: nothing was added, and what stood at the backup path is
    // still there.
    QCOMPARE(entries_of(QFileInfo(path).path()), before);
    if (occupant == "file")
        QCOMPARE(file_bytes(backup_path), QByteArray("older backup"));
    // QFileInfo::exists() follows links and calls a dangling one missing, so a plain test for
    // existence would take the path as free. A copy written through the link would then create its
    // target.
    if (occupant == "link")
        QVERIFY(!QFileInfo::exists(dir.filePath("nowhere")));
}

void TestFiles::invalid_utf8_keeps_previous_document()
{
    QTemporaryDir dir;
    SubtitleEditor window;
    window.show();
    QVERIFY(open_srt_text(window, dir.path(), "good.srt", three_entries));
    // Moves off the first entry, so that a failed load that set the index back to 0 would show.
    click_button(window, "next_button");
    const Shown before(window);

    // The bytes FF and FE do not occur in UTF-8, so the text cannot be decoded, although the block
    // around them is well formed.
    const QByteArray bad = "1\n00:00:01,000 --> 00:00:02,000\nBad \xFF\xFE byte\n";
    const QString bad_path = dir.filePath("bad.srt");
    QVERIFY(write_file(bad_path, bad));
    auto box = std::make_shared<BoxSeen>();
    StdoutCapture output;
    // The catcher for the error box is set while the file dialog is being answered, because the
    // box comes up before trigger() returns.
    answer_file_dialog(std::make_shared<DialogSeen>(), bad_path, [box] { close_next_box(box); });
    action(window, "open_srt_action")->trigger();

    QVERIFY(box->shown);
    QCOMPARE(box->title, QStringLiteral("Error"));
    QCOMPARE(box->icon, QMessageBox::Critical);
    // Only the start of the message and the file name are fixed here; the reason between or after
    // them may be worded in any way.
    QVERIFY2(box->text.startsWith("Failed to load SRT file: "), qPrintable(box->text));
    QVERIFY2(box->text.contains("bad.srt"), qPrintable(box->text));
    // Entries, index, path, title and texts are all as they were: the new file has to be read and
    // decoded in full before any of them is replaced.
    QCOMPARE(Shown(window), before);
    QCOMPARE(window.windowTitle(), QStringLiteral("Lyrandel - good.srt"));

    // The missing backup was made before the read failed.
    QCOMPARE(output.lines("Backup created: "), QStringList("Backup created: " + dir.filePath("bad.bak.srt")));
    QCOMPARE(file_bytes(dir.filePath("bad.bak.srt")), bad);
    QVERIFY(handlers_attached_once(window));
}

void TestFiles::unwritable_backup_fails_load()
{
    // A name of 255 bytes is the longest a folder can hold, so its backup name, four bytes longer, cannot be
    // created by anyone, root included, while the file itself can be read.
    QTemporaryDir dir;
    // 251 letters and the four characters of ".srt" make the 255.
    const QString name = QString(251, u'n') + ".srt";
    const QString path = dir.filePath(name);
    QVERIFY(write_file(path, first_file));

    SubtitleEditor window;
    window.show();
    // Gives the window a document first, so that there is something for the failed load to leave
    // alone.
    QVERIFY(open_srt_text(window, dir.path(), "good.srt", three_entries));
    const Shown before(window);

    auto box = std::make_shared<BoxSeen>();
    StdoutCapture output;
    answer_file_dialog(std::make_shared<DialogSeen>(), path, [box] { close_next_box(box); });
    action(window, "open_srt_action")->trigger();

    QVERIFY(box->shown);
    QCOMPARE(box->title, QStringLiteral("Error"));
    QVERIFY2(box->text.startsWith("Failed to load SRT file: "), qPrintable(box->text));
    // The backup comes before the load takes effect, so a file that cannot be backed up does not
    // get into the window.
    QCOMPARE(Shown(window), before);
    QCOMPARE(output.lines("Backup created: "), QStringList());
    // The listing shows that the failed copy left no partial file; good.bak.srt comes from the
    // load that worked.
    QCOMPARE(entries_of(dir.path()), QStringList({"good.bak.srt", "good.srt", name}));
    QVERIFY(handlers_attached_once(window));
}

void TestFiles::load_shows_text_as_read_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text"); // as the raw view shows it
    QTest::addColumn<int>("entries");

    // Line ends become line feeds, but the blank lines and the block without a time line stay in
    // the raw view. The parser skips that block, which leaves two entries.
    QTest::newRow("CR LF, loose blank lines, a block that does not parse")
        << QByteArray("\r\n\r\n1\r\n00:00:01,000 --> 00:00:02,000\r\nOne\r\n\r\n\r\nnot a block\r\n\r\n"
                      "2\r\n00:00:03,000 --> 00:00:04,000\r\nTwo\r\n")
        << "\n\n1\n00:00:01,000 --> 00:00:02,000\nOne\n\n\nnot a block\n\n2\n00:00:03,000 --> 00:00:04,000\nTwo\n"
        << 2;
    // A file with no entries still loads; the window then shows its texts for an empty document.
    QTest::newRow("empty file") << QByteArray() << "" << 0;
    QTest::newRow("prose") << QByteArray("Just some words.\n") << "Just some words.\n" << 0;
}

void TestFiles::load_shows_text_as_read()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(int, entries);

    QTemporaryDir dir;
    SubtitleEditor window;
    window.show();
    // Starts from another document, so that the checks below show its entries replaced and the
    // index set back to 0.
    CHECKED(open_three_at_third(window, dir.path()));

    QVERIFY(open_srt_text(window, dir.path(), "loaded.srt", bytes));
    QCOMPARE(raw_editor(window)->toPlainText(), text);
    // The entries have to be those of the text on show, so that the raw view and the model agree
    // from the start.
    QCOMPARE(Probe::subtitles(window), SRTParser::parse(text));
    QCOMPARE(Probe::subtitles(window).size(), entries);
    QCOMPARE(Probe::current_subtitle_index(window), 0);
    QCOMPARE(Probe::srt_file_path(window), dir.filePath("loaded.srt"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Lyrandel - loaded.srt"));
    QCOMPARE(label(window, "subtitle_display")->text(), entries ? QString("One") : QString("No subtitle loaded"));
    // The counter counts from one, so index 0 of two entries reads "1 / 2"; with no entries it is
    // "0 / 0".
    QCOMPARE(label(window, "subtitle_info")->text(), entries ? QString("1 / 2") : QString("0 / 0"));
    QCOMPARE(subtitle_editor(window)->toPlainText(), entries ? QString("One") : QString());
    QVERIFY(handlers_attached_once(window));
}

// A save writes the model, then parses what it wrote and goes on with the result. The typed white
// space makes the two differ, so each check can tell which of them it sees.
void TestFiles::save_writes_and_parses_back()
{
    QTemporaryDir dir;
    SubtitleEditor window;
    window.show();
    QVERIFY(open_srt_text(window, dir.path(), "three.srt", three_entries));
    // Read before any edit, to show at the end that saving does not touch the backup.
    const QByteArray backup = file_bytes(dir.filePath("three.bak.srt"));

    // White space at the end of the entry's text: the file takes it as written, the parse back trims it.
    QTextEdit *editor = subtitle_editor(window);
    editor->moveCursor(QTextCursor::End);
    type_text(editor, "  \n");
    const QString written = SRTParser::to_string(Probe::subtitles(window));
    // After the two typed spaces come the typed line feed, the one that ends the text, and the
    // empty line between blocks; then the number of the next entry.
    QVERIFY(written.contains("world  \n\n\n2\n"));
    const QList<SubtitleEntry> parsed_back = SRTParser::parse(written);
    // The test rests on this difference. If the parser kept the white space, the checks below
    // could not tell the old model from the new one.
    QCOMPARE_NE(parsed_back, Probe::subtitles(window));

    auto box = std::make_shared<BoxSeen>();
    QString raw_while_shown;
    QString display_while_shown;
    QList<SubtitleEntry> model_while_shown;
    // Records the window while the box is open, since the message should come when the raw view,
    // the model and the display are already up to date, not before.
    close_next_box(box, [&] {
        raw_while_shown = raw_editor(window)->toPlainText();
        display_while_shown = label(window, "subtitle_display")->text();
        model_while_shown = Probe::subtitles(window);
    });
    action(window, "save_action")->trigger();

    QVERIFY(box->shown);
    QCOMPARE(box->title, QStringLiteral("Success"));
    QCOMPARE(box->text, QStringLiteral("SRT file saved successfully!"));
    QCOMPARE(box->icon, QMessageBox::Information);
    // The file still has the white space, because it is written from the entries as they were
    // before the parse back.
    QCOMPARE(file_bytes(dir.filePath("three.srt")), written.toUtf8());
    QCOMPARE(raw_while_shown, written);
    QCOMPARE(model_while_shown, parsed_back);
    // The display shows an entry on one line: "Hello\nworld" reads "Hello world".
    QCOMPARE(display_while_shown, QString(parsed_back[0].text).replace(u'\n', u' '));
    QCOMPARE(Probe::subtitles(window), parsed_back);
    QCOMPARE(Probe::current_subtitle_index(window), 0);
    QCOMPARE(editor->toPlainText(), parsed_back[0].text);
    QCOMPARE(Probe::srt_file_path(window), dir.filePath("three.srt"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Lyrandel - three.srt"));
    QCOMPARE(file_bytes(dir.filePath("three.bak.srt")), backup);
    QVERIFY(handlers_attached_once(window));
}

// The "writer's" layout is just what a save writes, so there a save finds nothing to change in the
// raw view. The "other" layout makes the save itself edit it.
void TestFiles::save_keeps_the_raw_view_data()
{
    QTest::addColumn<QString>("layout"); // of the file opened
    QTest::addColumn<bool>("raw_edit");  // typed in the raw view after the entry editor's edits

    QTest::newRow("entry-editor edits") << "writer's" << false;
    QTest::newRow("entry-editor edits, then one in the raw view") << "writer's" << true;
    QTest::newRow("file in another layout, raw-view edit") << "other" << true;
}

void TestFiles::save_keeps_the_raw_view()
{
    QFETCH(QString, layout);
    QFETCH(bool, raw_edit);

    // Tall enough to scroll; in another layout its first blocks stand apart by three empty lines, which Save makes
    // one, above the place shown.
    QList<SubtitleEntry> entries;
    // Entry 1 runs from 2000 to 3500 ms and the next starts at 4000, so no two entries overlap.
    for (int i = 1; i <= 400; ++i)
        entries.append(SubtitleEntry(i, i * 2000, i * 2000 + 1500, QStringLiteral("Line %1").arg(i)));
    QString file = SRTParser::to_string(entries);
    if (layout == QLatin1String("other"))
        file.replace(QStringLiteral("Line 1\n\n"), QStringLiteral("Line 1\n\n\n\n"));

    QTemporaryDir dir;
    SubtitleEditor window;
    window.resize(900, 700);
    window.show();
    // The scroll bar has a useful range only when the view has its real size.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(open_srt_text(window, dir.path(), "many.srt", file.toUtf8()));
    auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("tab_widget"));
    QTextEdit *raw = raw_editor(window);
    QTextEdit *entry = subtitle_editor(window);

    // The user reads the raw view half-way down, puts the cursor in an entry there, goes back to the Main tab and
    // edits the current entry; then, maybe, types in the raw view.
    tabs->setCurrentIndex(1);
    // Once every height is measured at the view's width, so that the place shown holds still by itself.
    QTRY_VERIFY(
        OnDemandTextLayoutProbe::is_measured(*static_cast<OnDemandTextLayout *>(raw->document()->documentLayout())));
    raw->verticalScrollBar()->setValue(raw->verticalScrollBar()->maximum() / 2);
    // The cursor goes to the start of the line in the middle of the view, so that the text read
    // from it below starts with a whole line.
    QTextCursor placed = raw->cursorForPosition(raw->viewport()->rect().center());
    placed.movePosition(QTextCursor::StartOfBlock);
    raw->setTextCursor(placed);
    tabs->setCurrentIndex(0);
    // The current entry is the first one, far above the place shown in the raw view, so the edit
    // moves all the text that the view shows.
    entry->moveCursor(QTextCursor::End);
    type_text(entry, " and more");
    QCOMPARE(Probe::subtitles(window).at(0).text, QStringLiteral("Line 1 and more"));
    const int scroll = raw->verticalScrollBar()->value();
    // Remembers the text behind the cursor instead of its position: the nine characters of " and
    // more" were put in above it, and a save may take line feeds out there as well.
    const QString at_cursor = raw->toPlainText().mid(raw->textCursor().position(), 12);
    if (raw_edit) {
        tabs->setCurrentIndex(1);
        raw->setFocus();
        type_text(raw, "x");
        // Typing at a cursor that is already in view must not scroll.
        QCOMPARE(raw->verticalScrollBar()->value(), scroll);
    }
    const QString before_save = raw->toPlainText();
    const bool undo = raw->document()->isUndoAvailable();
    // Edits in the entry editor reach the raw view without adding to its undo history; only what
    // is typed there does.
    QCOMPARE(undo, raw_edit);

    auto box = std::make_shared<BoxSeen>();
    close_next_box(box);
    action(window, "save_action")->trigger();
    QVERIFY(box->shown);
    QCOMPARE(box->title, QStringLiteral("Success"));

    const QString saved = QString::fromUtf8(file_bytes(dir.filePath("many.srt")));
    // After the save the raw view and the file hold the same text, including the layout that the
    // writer gave it.
    QCOMPARE(raw->toPlainText(), saved);
    QCOMPARE(Probe::subtitles(window), SRTParser::parse(saved));
    // The view has not scrolled, even in the row where the save took two empty lines out above the
    // place shown.
    QCOMPARE(raw->verticalScrollBar()->value(), scroll);
    // After a raw edit the cursor stands behind the typed "x", so the text is read from one
    // earlier: the "x" and the first 11 of the 12 characters remembered.
    QCOMPARE(raw->toPlainText().mid(raw->textCursor().position() - (raw_edit ? 1 : 0), 12),
             raw_edit ? "x" + at_cursor.left(11) : at_cursor);
    // There is something to undo if there was before the save, or if the save itself changed the
    // raw text. In the first row neither is so, and the test ends below.
    QCOMPARE(raw->document()->isUndoAvailable(), undo || saved != before_save);
    QVERIFY(handlers_attached_once(window));

    // Ctrl+Z takes back the last edit of the raw view: the save's own change of it where there was one, else what
    // was typed there; the entries follow.
    if (!raw->document()->isUndoAvailable())
        return;
    tabs->setCurrentIndex(1);
    raw->setFocus();
    QTest::keyClick(raw, Qt::Key_Z, Qt::ControlModifier);
    // After the undo the cursor is back where the "x" was typed, so taking one character out there
    // gives the text from before the typing. Where the save changed the text, one undo gives back
    // the text before the save, "x" included.
    const QString undone =
        saved != before_save ? before_save : QString(before_save).remove(raw->textCursor().position(), 1);
    QCOMPARE(raw->toPlainText(), undone);
    QCOMPARE(Probe::subtitles(window), SRTParser::parse(undone));
}

void TestFiles::save_without_path_asks_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("typed entries")
        << "1\n00:00:01,000 --> 00:00:02,000\nTyped\n\n2\n00:00:03,000 --> 00:00:04,000\nMore";
    // With no path set and no entries, the save still asks for a name and writes an empty file
    // there.
    QTest::newRow("empty model") << "";
}

void TestFiles::save_without_path_asks()
{
    QFETCH(QString, typed);

    QTemporaryDir dir;
    SubtitleEditor window;
    window.show();
    // Typed into a window with no file open: the entries follow the raw view, while the path stays
    // null.
    type_text(raw_editor(window), typed);
    // Taken from the model and not from the typed text, since the writer uses its own layout.
    const QString expected = SRTParser::to_string(Probe::subtitles(window));
    const QString path = dir.filePath("new.srt");

    auto dialog = std::make_shared<DialogSeen>();
    auto box = std::make_shared<BoxSeen>();
    answer_file_dialog(dialog, path, [box] { close_next_box(box); });
    action(window, "save_action")->trigger();

    QVERIFY(dialog->shown);
    QCOMPARE(dialog->title, QStringLiteral("Save SRT File"));
    QCOMPARE(dialog->filters, QStringList({"SRT Files (*.srt)", "All Files (*)"}));
    QCOMPARE(box->title, QStringLiteral("Success"));
    QCOMPARE(file_bytes(path), expected.toUtf8());
    QCOMPARE(QFileInfo(path).size(), qint64(expected.toUtf8().size()));
    QCOMPARE(Probe::srt_file_path(window), path);
    // Choosing a name in the save dialog sets the path, but the title stays as it was.
    QCOMPARE(window.windowTitle(), QStringLiteral("Lyrandel"));
    // Only the chosen file is there: a save makes no backup and leaves no temporary file behind.
    QCOMPARE(entries_of(dir.path()), QStringList("new.srt"));

    // With the path set, Save writes there without asking.
    auto second = std::make_shared<BoxSeen>();
    // No dialog is answered from here on; the box is expected straight away.
    close_next_box(second);
    action(window, "save_action")->trigger();
    QCOMPARE(second->title, QStringLiteral("Success"));
    QCOMPARE(file_bytes(path), expected.toUtf8());
}

// Whether the question about replacing a file is expected, and which button answers it.
enum class Replace { not_asked, yes, no };

void TestFiles::save_as_adds_srt_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("all_files"); // the filter chosen, else SRT Files
    QTest::addColumn<bool>("srt_exists");
    QTest::addColumn<Replace>("replace");
    QTest::addColumn<QString>("written"); // empty when nothing is

    QTest::newRow("no extension") << "episode" << false << false << Replace::not_asked << "episode.srt";
    QTest::newRow(".srt typed") << "episode.srt" << false << false << Replace::not_asked << "episode.srt";
    // A typed extension is kept, even one other than ".srt", and nothing is added to it.
    QTest::newRow("another extension") << "episode.txt" << false << false << Replace::not_asked << "episode.txt";
    QTest::newRow("no extension, All Files") << "episode" << true << false << Replace::not_asked << "episode";
    QTest::newRow("no extension, .srt file there, replaced")
        << "episode" << false << true << Replace::yes << "episode.srt";
    // Nothing is written after No, so the old file has to stay as it was.
    QTest::newRow("no extension, .srt file there, kept") << "episode" << false << true << Replace::no << "";
}

// Save SRT As adds ".srt" to a name typed without an extension while the SRT filter is chosen, and asks before it
// replaces a file of that name, which the dialog had not asked about.
void TestFiles::save_as_adds_srt()
{
    QFETCH(QString, typed);
    QFETCH(bool, all_files);
    QFETCH(bool, srt_exists);
    QFETCH(Replace, replace);
    QFETCH(QString, written);

    QTemporaryDir dir;
    SubtitleEditor window;
    window.show();
    type_text(raw_editor(window), "1\n00:00:01,000 --> 00:00:02,000\nTyped");
    const QByteArray expected = SRTParser::to_string(Probe::subtitles(window)).toUtf8();
    // Differs from the document in time and text, so the bytes show whether the file was replaced.
    const QByteArray old_bytes = "1\n00:00:05,000 --> 00:00:06,000\nOld\n";
    // The names the folder should hold at the end.
    QStringList files;
    if (srt_exists) {
        QVERIFY(write_file(dir.filePath(typed + ".srt"), old_bytes));
        files << typed + ".srt";
    }

    auto dialog = std::make_shared<DialogSeen>();
    auto question = std::make_shared<BoxSeen>();
    auto second_dialog = std::make_shared<DialogSeen>();
    auto done = std::make_shared<BoxSeen>();
    // The pointer turns null when the timer is gone, so the delete after trigger() stops a catcher
    // that is still waiting and otherwise does nothing.
    QPointer<QTimer> done_catcher;
    const auto catch_done = [&] { done_catcher = close_next_box(done); };
    answer_file_dialog(dialog, dir.filePath(typed), [&] {
        // This runs while the file dialog is still open, so the filter can be changed before the
        // name is accepted.
        auto *shown = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        QCOMPARE(shown->selectedNameFilter(), QStringLiteral("SRT Files (*.srt)"));
        if (all_files)
            shown->selectNameFilter(QStringLiteral("All Files (*)"));
        // The next catcher is set only when the window before it is dealt with. One set for the
        // success box from the start would close the question instead.
        if (replace == Replace::not_asked)
            catch_done();
        else if (replace == Replace::yes)
            answer_next_box(question, QMessageBox::Yes, catch_done);
        else
            // No: the dialog comes again for another name, and is cancelled.
            answer_next_box(question, QMessageBox::No,
                            [&] { answer_file_dialog(second_dialog, QString(), catch_done); });
    });
    action(window, "save_as_action")->trigger();
    // After No and the cancelled second dialog no box comes, so the catcher would still be waiting
    // and might close a box of a later row.
    delete done_catcher;

    QVERIFY(dialog->accepted);
    QCOMPARE(question->shown, replace != Replace::not_asked);
    if (question->shown) {
        QCOMPARE(question->title, QStringLiteral("Save SRT File"));
        QCOMPARE(question->icon, QMessageBox::Warning);
        QCOMPARE(question->text, QStringLiteral("%1.srt already exists.\nDo you want to replace it?").arg(typed));
    }
    // The dialog comes back only after No, so that another name can be chosen.
    QCOMPARE(second_dialog->shown, replace == Replace::no);
    if (written.isEmpty()) {
        QVERIFY2(!done->shown, qPrintable(done->title + ": " + done->text));
        // Refusing the replacement leaves the document without a path, as it was before Save As.
        QVERIFY(Probe::srt_file_path(window).isNull());
        QCOMPARE(file_bytes(dir.filePath(typed + ".srt")), old_bytes);
    } else {
        QCOMPARE(done->title, QStringLiteral("Success"));
        QCOMPARE(Probe::srt_file_path(window), dir.filePath(written));
        QCOMPARE(file_bytes(dir.filePath(written)), expected);
        // In the row that replaces a file the name is in the list already.
        if (!files.contains(written))
            files << written;
    }
    files.sort();
    QCOMPARE(entries_of(dir.path()), files);
}

// The commands that open a file dialog, with the caption and filters each should show. Save is
// among them because it asks for a name when the document has no path.
void TestFiles::cancelled_dialogs_do_nothing_data()
{
    QTest::addColumn<QString>("action_name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("filters");

    const QStringList srt_filters{"SRT Files (*.srt)", "All Files (*)"};
    QTest::newRow("Open Video") << "open_video_action"
                                << "Open Video"
                                << QStringList({"Video Files (*.mp4 *.avi *.mkv *.mov *.wmv *.flv)", "All Files (*)"});
    QTest::newRow("Open SRT File") << "open_srt_action"
                                   << "Open SRT File" << srt_filters;
    QTest::newRow("Save SRT As...") << "save_as_action"
                                    << "Save SRT File" << srt_filters;
    QTest::newRow("Save SRT with no path") << "save_action"
                                           << "Save SRT File" << srt_filters;
}

void TestFiles::cancelled_dialogs_do_nothing()
{
    QFETCH(QString, action_name);
    QFETCH(QString, caption);
    QFETCH(QStringList, filters);

    QTemporaryDir dir;
    SubtitleEditor window;
    window.show();
    // Gives the window a document that a cancelled command could lose, but no path, so that Save
    // has to ask.
    type_text(raw_editor(window), "1\n00:00:01,000 --> 00:00:02,000\nTyped");
    const Shown before(window);

    auto dialog = std::make_shared<DialogSeen>();
    auto box = std::make_shared<BoxSeen>();
    QPointer<QTimer> box_catcher;
    // Anything shown after the cancelled dialog is closed and recorded.
    answer_file_dialog(dialog, QString(), [&] { box_catcher = close_next_box(box); });
    // The temporary byte array lives until the end of the whole statement, so the name is still
    // valid while the action is looked up.
    action(window, action_name.toLatin1().constData())->trigger();
    // No box is expected, so the catcher is still waiting here and has to go before the next row.
    delete box_catcher;

    QVERIFY(dialog->shown);
    QCOMPARE(dialog->title, caption);
    QCOMPARE(dialog->filters, filters);
    QVERIFY2(!box->shown, qPrintable(box->title + ": " + box->text));
    QCOMPARE(Shown(window), before);
    // Checked besides the comparison above, which takes a null and an empty path as equal.
    QVERIFY(Probe::srt_file_path(window).isNull());
    QVERIFY(Probe::media_player(window)->source().isEmpty());
    QCOMPARE(entries_of(dir.path()), QStringList());
}

void TestFiles::failing_save_keeps_old_file_data()
{
    QTest::addColumn<bool>("size_limit"); // else the chosen path lies under a regular file
    // Smaller than the file's write buffer: the write only fails when the buffer is flushed at the end.
    QTest::newRow("file size limit") << true;
    QTest::newRow("parent is a regular file") << false;
}

// Makes a save fail in two ways and checks that the old file, the folder and the edits in the
// window all survive it.
void TestFiles::failing_save_keeps_old_file()
{
    QFETCH(bool, size_limit);

    QTemporaryDir dir;
    SubtitleEditor window;
    window.show();
    QVERIFY(open_srt_text(window, dir.path(), "three.srt", three_entries));
    subtitle_editor(window)->moveCursor(QTextCursor::End);
    // The 30 characters typed make the new text longer than the limit set below, which is the size
    // of the old file.
    QTest::keyClicks(subtitle_editor(window), " and a longer text than before");
    QVERIFY(write_file(dir.filePath("plain.txt"), "plain"));
    const Shown before(window);
    const QStringList files = entries_of(dir.path());

    auto box = std::make_shared<BoxSeen>();
    // A path below a regular file cannot be created, since its parent is not a folder.
    const QString target = size_limit ? dir.filePath("three.srt") : dir.filePath("plain.txt/x.srt");
    if (size_limit) {
        close_next_box(box);
        // The limit lasts only as long as this object, that is to the end of the block, so the
        // checks and later rows run without it.
        FileSizeLimit limit(rlim_t(three_entries.size()));
        action(window, "save_action")->trigger();
    } else {
        answer_file_dialog(std::make_shared<DialogSeen>(), target, [box] { close_next_box(box); });
        action(window, "save_as_action")->trigger();
    }

    QVERIFY(box->shown);
    QCOMPARE(box->title, QStringLiteral("Error"));
    QCOMPARE(box->icon, QMessageBox::Critical);
    QVERIFY2(box->text.startsWith("Failed to save SRT file: "), qPrintable(box->text));
    QVERIFY2(box->text.contains(size_limit ? "three.srt" : "plain.txt"), qPrintable(box->text));
    // The old bytes are all there, so the failed write did not start by cutting the file or
    // writing over it.
    QCOMPARE(file_bytes(dir.filePath("three.srt")), three_entries);
    QCOMPARE(file_bytes(dir.filePath("plain.txt")), QByteArray("plain"));
    // The same names as before: no half-written temporary file is left.
    QCOMPARE(entries_of(dir.path()), files);
    // A refused Save As leaves the path with the file the title names.
    QCOMPARE(Probe::srt_file_path(window), dir.filePath("three.srt"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Lyrandel - three.srt"));
    // The edits are still in the window, so they can be saved again or elsewhere.
    QCOMPARE(Probe::subtitles(window), before.subtitles);
    QCOMPARE(raw_editor(window)->toPlainText(), before.raw);
    QVERIFY(handlers_attached_once(window));
}

void TestFiles::busy_cursor_while_working_data()
{
    QTest::addColumn<bool>("save");     // else a load
    QTest::addColumn<bool>("succeeds"); // else it fails and shows the error box
    QTest::newRow("load") << false << true;
    QTest::newRow("load that fails") << false << false;
    QTest::newRow("save") << true << true;
    QTest::newRow("save that fails") << true << false;
}

void TestFiles::busy_cursor_while_working()
{
    QFETCH(bool, save);
    QFETCH(bool, succeeds);
    QTemporaryDir dir;
    SubtitleEditor window;
    window.show();
    // Empty lines at the end, which the writer leaves out, so that a save changes the raw view too.
    QVERIFY(open_srt_text(window, dir.path(), "good.srt", three_entries + "\n\n"));
    // The first load has finished, so its busy cursor must be gone again before the watching
    // starts.
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);

    // The raw view is set in the middle of a load and of a save: what the cursor is then is what the user sees
    // while the work goes on.
    QList<int> shapes_during;
    // Each change of the raw document notes the cursor at that moment. The notes go into a local
    // list, which sets how long this connection may last.
    const QMetaObject::Connection watch =
        connect(raw_editor(window)->document(), &QTextDocument::contentsChanged, [&shapes_during] {
            const QCursor *cursor = QGuiApplication::overrideCursor();
            // A change with no override cursor is noted as -1, so it cannot be taken for a cursor
            // shape.
            shapes_during << (cursor ? int(cursor->shape()) : -1);
        });
    auto box = std::make_shared<BoxSeen>();
    // Starts as true, so the check below also fails if the box was recorded but the callback did
    // not run.
    bool cursor_over_box = true;
    const std::function<void()> expect_box = [box, &cursor_over_box] {
        close_next_box(box, [&cursor_over_box] { cursor_over_box = QGuiApplication::overrideCursor() != nullptr; });
    };
    if (save) {
        // A folder at the document's path, with the file itself moved aside, makes the save fail.
        if (!succeeds)
            QVERIFY(QDir(dir.path()).rename("good.srt", "good.srt.moved") && QDir(dir.path()).mkdir("good.srt"));
        expect_box();
        action(window, "save_action")->trigger();
    } else {
        // A lone E9 byte followed by a line feed is not valid UTF-8, so this load fails while it
        // decodes the text.
        const QString path = succeeds ? dir.filePath("good.srt") : create_file(dir, "bad.srt", "caf\xE9\n");
        // A load that works shows no box, so no catcher is set for one.
        answer_file_dialog(std::make_shared<DialogSeen>(), path, succeeds ? std::function<void()>() : expect_box);
        action(window, "open_srt_action")->trigger();
    }
    // The list is declared after the window and so is destroyed before it. A signal from the
    // document as it is torn down would otherwise write into a list that is gone.
    disconnect(watch);

    // A load that works is the one case of the four without a box.
    QCOMPARE(box->shown, save || !succeeds);
    if (box->shown) {
        QCOMPARE(box->title, succeeds ? QStringLiteral("Success") : QStringLiteral("Error"));
        QVERIFY2(!cursor_over_box, "the message box showed the busy cursor");
    }
    // Exactly one change, made under the wait cursor: the raw view is set in one step and not
    // piece by piece.
    if (succeeds)
        QCOMPARE(shapes_during, QList<int>{int(Qt::WaitCursor)});
    // The busy cursor is taken back on failure too; one left over would cover the whole
    // application.
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QVERIFY(handlers_attached_once(window));
}

void TestFiles::empty_document_never_saved_over_text_data()
{
    QTest::addColumn<QByteArray>("bytes"); // of a file that gives no entry
    QTest::addColumn<bool>("replaced");    // by the empty document, else the save fails
    QTest::newRow("WebVTT") << QByteArray("WEBVTT\n\n00:00:01.000 --> 00:00:02.000\nHello\n") << false;
    QTest::newRow("SRT without number lines") << QByteArray("00:00:01,000 --> 00:00:02,000\nHello\n") << false;
    QTest::newRow("prose") << QByteArray("Just some words.\n") << false;
    QTest::newRow("empty file") << QByteArray() << true;
    // White space does not count as text worth keeping, so the empty document may replace it.
    QTest::newRow("white space only") << QByteArray("\n \r\n\t\n") << true;
}

// Saves a document without entries over the file it came from. That is refused when the file holds
// any text, because the text would be lost.
void TestFiles::empty_document_never_saved_over_text()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, replaced);
    QTemporaryDir dir;
    SubtitleEditor window;
    window.show();
    QVERIFY(open_srt_text(window, dir.path(), "nothing.srt", bytes));
    // The point of all the rows: the file loads, but gives no entry.
    QCOMPARE(Probe::subtitles(window), QList<SubtitleEntry>());
    const Shown before(window);
    const QString path = dir.filePath("nothing.srt");

    auto box = std::make_shared<BoxSeen>();
    close_next_box(box);
    action(window, "save_action")->trigger();

    QVERIFY(box->shown);
    if (replaced) {
        QCOMPARE(box->title, QStringLiteral("Success"));
        // The white space is gone as well; the file has no bytes left.
        QCOMPARE(file_bytes(path), QByteArray());
    } else {
        QCOMPARE(box->title, QStringLiteral("Error"));
        QCOMPARE(box->icon, QMessageBox::Critical);
        QCOMPARE(box->text, "Failed to save SRT file: " + path +
                                ": the document has no entries, and the file holds text that saving would replace "
                                "with nothing; it is left as it was");
        QCOMPARE(file_bytes(path), bytes);
        // The refusal leaves the window as it was, with the text still in the raw view for the
        // user to mend.
        QCOMPARE(Shown(window), before);
    }
    QVERIFY(handlers_attached_once(window));
}

void TestFiles::characters_the_editors_cannot_hold_survive_saves_data()
{
    QTest::addColumn<QString>("text"); // of the second entry, as the file holds it
    // U+2029 is the Unicode paragraph separator; U+FDD0 and U+FDD1 are noncharacters. A file may
    // hold them, but a text edit gives them back as line breaks.
    for (const char16_t c : {u'\u2029', u'\uFDD0', u'\uFDD1'}) {
        const QString held(QChar{c});
        // The code in four hexadecimal digits, padded with zeros and in capitals, as in "U+FDD0 ".
        const QString name = QStringLiteral("U+%1 ").arg(int(c), 4, 16, QChar(u'0')).toUpper();
        QTest::newRow(qPrintable(name + "between two words")) << "before" + held + "after";
        QTest::newRow(qPrintable(name + "at the start of a line")) << "first\n" + held + "second";
        // In the editor this is a run of three line breaks, of which the first two have to come
        // back as the character and the third as a line feed.
        QTest::newRow(qPrintable(name + "twice, between two lines")) << "first" + held + held + "\nsecond";
    }
    QTest::newRow("U+FDD0 at the start of the text") << QStringLiteral("\uFDD0text");
}

// Saves, moves between entries and types in both editors, and compares the file byte by byte, so
// that a held character turned into a line feed on any of these ways shows.
void TestFiles::characters_the_editors_cannot_hold_survive_saves()
{
    QFETCH(QString, text);
    const QList<SubtitleEntry> entries = {SubtitleEntry(1, 1000, 2000, "One"), SubtitleEntry(2, 3000, 4000, text),
                                          SubtitleEntry(3, 5000, 6000, "Three")};
    const QByteArray bytes = SRTParser::to_string(entries).toUtf8();
    // The writer and the parser keep the characters by themselves, so a loss further down comes
    // from the window.
    QCOMPARE(SRTParser::parse(QString::fromUtf8(bytes)), entries);

    QTemporaryDir dir;
    SubtitleEditor window;
    window.show();
    QVERIFY(open_srt_text(window, dir.path(), "kept.srt", bytes));
    const QString path = dir.filePath("kept.srt");
    // Saves and gives back the title of the box, "Success" or "Error", for the caller to check.
    const auto save = [&window] {
        auto box = std::make_shared<BoxSeen>();
        close_next_box(box);
        action(window, "save_action")->trigger();
        return box->title;
    };
    // Three rounds, since a save parses its own output back and a loss may show only in the save
    // after it.
    for (int round = 0; round < 3; ++round) {
        QCOMPARE(save(), QStringLiteral("Success"));
        QCOMPARE(file_bytes(path), bytes);
        QCOMPARE(Probe::subtitles(window), entries);
        // Showing the entry in the entry editor, which holds those characters as line breaks, keeps them too.
        click_button(window, "next_button");
        click_button(window, "prev_button");
        QCOMPARE(Probe::subtitles(window), entries);
    }

    // An edit elsewhere in the entry keeps them where they were.
    click_button(window, "next_button");
    subtitle_editor(window)->moveCursor(QTextCursor::End);
    type_text(subtitle_editor(window), "!");
    // The whole entry is compared, so the "!" has arrived and the held character is still in its
    // place.
    QCOMPARE(Probe::subtitles(window)[1].text, text + "!");
    QCOMPARE(save(), QStringLiteral("Success"));
    QList<SubtitleEntry> edited = entries;
    edited[1].text += "!";
    QCOMPARE(file_bytes(path), SRTParser::to_string(edited).toUtf8());
    QCOMPARE(Probe::subtitles(window), edited);

    // So does a keystroke in the raw view, at the end of the first entry's text.
    QTextEdit *raw = raw_editor(window);
    // Blocks count from 0, so block 2 is the third line: after the number and the time line comes
    // the text "One".
    QTextCursor cursor(raw->document()->findBlockByNumber(2));
    cursor.movePosition(QTextCursor::EndOfBlock);
    raw->setTextCursor(cursor);
    type_text(raw, "?");
    edited[0].text += "?";
    // Typing in the raw view has the entries parsed anew from its text, so the held character in
    // the second entry has to come through that as well.
    QCOMPARE(Probe::subtitles(window), edited);
    QCOMPARE(save(), QStringLiteral("Success"));
    QCOMPARE(file_bytes(path), SRTParser::to_string(edited).toUtf8());
    QVERIFY(handlers_attached_once(window));
}

void TestFiles::file_changed_by_another_program_asks_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("told"); // what the question says changed
    QTest::addColumn<bool>("replace"); // the answer
    // The start of the question when the file has grown, with both sizes worked out from the test
    // data.
    const QString grown = QStringLiteral("its size went from %1 to %2 bytes")
                              .arg(three_entries.size())
                              .arg(three_entries.size() + appended_entry.size());
    QTest::newRow("appended, answered No") << "append" << grown << false;
    QTest::newRow("appended, answered Yes") << "append" << grown << true;
    // The text stops at "from" because only the start of the message is compared; the times after
    // it are left open.
    QTest::newRow("only touched, answered No") << "touch"
                                               << "its modification time went from" << false;
    QTest::newRow("same size and time, other bytes, answered No")
        << "rewrite"
        << "its content differs, at the same size and modification time" << false;
    QTest::newRow("same size and time, other bytes, answered Yes")
        << "rewrite"
        << "its content differs, at the same size and modification time" << true;
}

// A save looks at the file again before it replaces it. A size, a modification time or just the
// bytes that differ from those of the last read make it ask first.
void TestFiles::file_changed_by_another_program_asks()
{
    QFETCH(QString, change);
    QFETCH(QString, told);
    QFETCH(bool, replace);
    QTemporaryDir dir;
    const QString path = dir.filePath("shared.srt");
    QVERIFY(write_file(path, three_entries));
    // A fixed time with milliseconds, set before the load, so that it is the one the window
    // remembers and the test can put back later.
    const QDateTime loaded_at(QDate(2020, 9, 13), QTime(12, 26, 40, 123));
    QVERIFY(set_times(path, loaded_at, loaded_at));

    SubtitleEditor window;
    window.show();
    QVERIFY(open_srt(window, path));
    subtitle_editor(window)->moveCursor(QTextCursor::End);
    QTest::keyClicks(subtitle_editor(window), " edited");
    // Taken with the edit in it: after No the edit has to be still there.
    const Shown before(window);

    // Another program changes the file after the load.
    QByteArray theirs = three_entries;
    if (change == "append") {
        theirs += appended_entry;
    } else if (change == "rewrite") {
        // The new word is as long as the old one, so the size stays the same.
        theirs.replace("Hello", "Jello");
    }
    QVERIFY(write_file(path, theirs));
    // The rewritten file gets its old time back, which leaves only the bytes to tell the change.
    // The other two changes move the time on by a minute.
    QVERIFY(set_times(path, loaded_at, change == "rewrite" ? loaded_at : loaded_at.addSecs(60)));

    auto asked = std::make_shared<BoxSeen>();
    auto after = std::make_shared<BoxSeen>();
    QPointer<QTimer> after_catcher;
    // The catcher for what follows the question is set with either answer. After No nothing should
    // come, so it is removed below.
    answer_next_box(asked, replace ? QMessageBox::Yes : QMessageBox::No,
                    [&] { after_catcher = close_next_box(after); });
    action(window, "save_action")->trigger();
    if (!replace)
        delete after_catcher;

    QVERIFY(asked->shown);
    QCOMPARE(asked->title, QStringLiteral("File Changed"));
    QCOMPARE(asked->icon, QMessageBox::Question);
    QVERIFY2(asked->text.startsWith(path + " has changed since Lyrandel last read or saved it: " + told),
             qPrintable(asked->text));
    QVERIFY2(asked->text.endsWith("Replace it with this document?"), qPrintable(asked->text));
    if (!replace) {
        QVERIFY2(!after->shown, qPrintable(after->title + ": " + after->text));
        // After No the file holds what the other program wrote, not a mix of the two.
        QCOMPARE(file_bytes(path), theirs);
        QCOMPARE(Shown(window), before);
    } else {
        QCOMPARE(after->title, QStringLiteral("Success"));
        // After Yes the file holds this document alone; an entry that the other program added is
        // gone.
        QCOMPARE(file_bytes(path), SRTParser::to_string(before.subtitles).toUtf8());
        // What the save wrote is what the window knows of the file now: the next save asks nothing.
        auto second = std::make_shared<BoxSeen>();
        close_next_box(second);
        action(window, "save_action")->trigger();
        QCOMPARE(second->title, QStringLiteral("Success"));
    }
    QVERIFY(handlers_attached_once(window));
}

void TestFiles::save_over_named_pipe_refused()
{
    // The document's file became a named pipe after it was read: Save refuses, since a pipe is no document to replace
    // and writing into it would feed or hold whatever reads it; the pipe stays as it is.
    QTemporaryDir dir;
    SubtitleEditor window;
    window.show();
    QVERIFY(open_srt_text(window, dir.path(), "three.srt", three_entries));
    const QString path = dir.filePath("three.srt");
    subtitle_editor(window)->moveCursor(QTextCursor::End);
    QTest::keyClicks(subtitle_editor(window), " edited");
    const Shown before(window);
    // The pipe takes the very name of the document, so the window still has its path and sees a
    // different kind of file there.
    QVERIFY(QFile::remove(path));
    QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0644), 0);

    auto box = std::make_shared<BoxSeen>();
    close_next_box(box);
    // Opening a pipe for writing waits until something reads it, so a save that did so would hang
    // here instead of showing a box.
    action(window, "save_action")->trigger();

    QCOMPARE(box->title, QStringLiteral("Error"));
    QCOMPARE(box->text,
             "Failed to save SRT file: " + path + ": is a named pipe (FIFO), not a file; it is left as it is");
    // The word struct is needed because stat is also the name of a function.
    struct stat status
    {
    };
    // lstat() looks at the name itself and does not follow a link, so the check is on what really
    // stands in the folder.
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &status), 0);
    QVERIFY(S_ISFIFO(status.st_mode));
    // The backup from the load and the pipe, with no temporary file beside them.
    QCOMPARE(entries_of(dir.path()), (QStringList{"three.bak.srt", "three.srt"}));
    QVERIFY(Shown(window) == before);
    QVERIFY(handlers_attached_once(window));
}

void TestFiles::held_characters_come_back_with_undo_data()
{
    QTest::addColumn<bool>("raw_view"); // else the entry editor
    QTest::addColumn<QString>("edit");  // what is done to the held character: delete, cut, paste over
    QTest::addColumn<QChar>("held");
    // Three characters, two editors and three kinds of edit make 18 rows.
    for (const char16_t c : {u'\u2029', u'\uFDD0', u'\uFDD1'}) {
        for (const bool raw : {false, true}) {
            for (const char *edit : {"delete", "cut", "paste over"}) {
                QTest::addRow("U+%04X, %s, %s", unsigned(c), raw ? "raw view" : "entry editor", edit)
                    << raw << QString::fromLatin1(edit) << QChar(c);
            }
        }
    }
}

// Takes a held character out in one of the two editors, then undoes, redoes and undoes again. The
// editor shows it as a line break, so its undo history alone cannot tell it from a line feed; the
// entry is compared after each step.
void TestFiles::held_characters_come_back_with_undo()
{
    QFETCH(bool, raw_view);
    QFETCH(QString, edit);
    QFETCH(QChar, held);
    const QString text = "before" + QString(held) + "after";
    const QList<SubtitleEntry> entries = {SubtitleEntry(1, 1000, 2000, "One"), SubtitleEntry(2, 3000, 4000, text)};
    const QByteArray bytes = SRTParser::to_string(entries).toUtf8();

    QTemporaryDir dir;
    SubtitleEditor window;
    window.show();
    QVERIFY(open_srt_text(window, dir.path(), "held.srt", bytes));
    const QString path = dir.filePath("held.srt");
    // Makes the second entry the current one, so that the entry editor shows it. For the raw view
    // this changes nothing in the text.
    click_button(window, "next_button");
    QTextEdit *editor = raw_view ? raw_editor(window) : subtitle_editor(window);
    if (raw_view)
        window.findChild<QTabWidget *>(QStringLiteral("tab_widget"))->setCurrentIndex(1);
    editor->setFocus();
    // The cursor right after the held character, which the editor shows as a line break.
    const int after_held = int(editor->toPlainText().indexOf(QStringLiteral("before\n")) + 7);
    // The search serves both editors: the position is 7 in the entry editor, and further on in the
    // raw view, where the first entry and the number and time lines come before it.
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(after_held);
    editor->setTextCursor(cursor);

    QString edited = "beforeafter";
    // Backspace takes the character before the cursor. Cut and paste need it selected first, which
    // Shift and Left do.
    if (edit == "delete") {
        QTest::keyClick(editor, Qt::Key_Backspace);
    } else {
        QTest::keyClick(editor, Qt::Key_Left, Qt::ShiftModifier);
        if (edit == "cut") {
            QTest::keyClick(editor, Qt::Key_X, Qt::ControlModifier);
        } else {
            QGuiApplication::clipboard()->setText(QStringLiteral("x"));
            QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
            // The pasted "x" takes the place of the selected character.
            edited = "beforexafter";
        }
    }
    // The edit has reached the entry; without this check an undo that found nothing to do would
    // pass below.
    QCOMPARE(Probe::subtitles(window)[1].text, edited);

    // Undo brings the character back, not a line feed; redo takes it away again, and undo brings it back again.
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Probe::subtitles(window)[1].text, text);
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(Probe::subtitles(window)[1].text, edited);
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Probe::subtitles(window)[1].text, text);

    // After the last undo the document equals the file as it was first written, and repeated saves
    // have to keep it so, byte by byte.
    for (int round = 0; round < 3; ++round) {
        auto box = std::make_shared<BoxSeen>();
        close_next_box(box);
        action(window, "save_action")->trigger();
        QCOMPARE(box->title, QStringLiteral("Success"));
        QCOMPARE(file_bytes(path), bytes);
        QCOMPARE(Probe::subtitles(window), entries);
    }
    QVERIFY(handlers_attached_once(window));
}

// A Save As that fails must not move the document to the new path, or the next Save would go to a
// place the title does not name.
void TestFiles::refused_save_as_keeps_path_and_title()
{
    QTemporaryDir dir;
    SubtitleEditor window;
    window.show();
    QVERIFY(open_srt_text(window, dir.path(), "three.srt", three_entries));
    subtitle_editor(window)->moveCursor(QTextCursor::End);
    QTest::keyClicks(subtitle_editor(window), " edited");
    // Kept from before the failure, to compare with what the last save writes.
    const QList<SubtitleEntry> edited = Probe::subtitles(window);
    QVERIFY(write_file(dir.filePath("plain.txt"), "plain"));

    auto refused = std::make_shared<BoxSeen>();
    // The chosen path lies below a regular file, so nothing can be created there.
    answer_file_dialog(std::make_shared<DialogSeen>(), dir.filePath("plain.txt/x.srt"),
                       [refused] { close_next_box(refused); });
    action(window, "save_as_action")->trigger();
    QCOMPARE(refused->title, QStringLiteral("Error"));
    QCOMPARE(Probe::srt_file_path(window), dir.filePath("three.srt"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Lyrandel - three.srt"));

    // The next Save goes to the file the title names.
    auto saved = std::make_shared<BoxSeen>();
    // No file dialog is answered here: the path is still set, so Save goes straight to the file
    // and shows its box.
    close_next_box(saved);
    action(window, "save_action")->trigger();
    QCOMPARE(saved->title, QStringLiteral("Success"));
    // The edit typed before the refused Save As is in the file now, so the failure did not cost
    // it.
    QCOMPARE(file_bytes(dir.filePath("three.srt")), SRTParser::to_string(edited).toUtf8());
}

QTEST_MAIN(TestFiles)
#include "tst_files.moc"
