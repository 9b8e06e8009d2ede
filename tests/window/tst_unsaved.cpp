// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#include "subtitle_editor.h"
#include "window_test_support.h"

#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>

#include <csignal>
#include <cstdio>

using namespace window_test;
using Probe = SubtitleEditorProbe;

namespace {

const QByteArray other_file = "1\n00:00:01,000 --> 00:00:02,000\nOther file\n";

enum class Edit { entry_editor, raw_view, typed_and_deleted, none };

const QString recovered_edit = QStringLiteral(" recovered edit");

// Where the window keeps its recovery copies: in this test's private data folder.
QString recovery_folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/recovery");
}

QStringList recovery_copies()
{
    return entries_of(recovery_folder());
}

// The child process's part: the program as a user runs it, the file opened through its dialog and an edit typed,
// then left running until the test kills it.
int edit_and_wait(const QString &path)
{
    SubtitleEditor window;
    window.show();
    if (!open_srt(window, path))
        return 2;
    subtitle_editor(window)->moveCursor(QTextCursor::End);
    type_text(subtitle_editor(window), recovered_edit);
    std::puts("edited");
    std::fflush(stdout);
    return QApplication::exec();
}
enum class Leave { close, open_another };

} // namespace

Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(Leave)

class TestUnsaved : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void asked_before_edits_go_data();
    void asked_before_edits_go();
    void saved_entries_apart_from_the_edited_ones();
    void failed_save_keeps_window_open();
    void untitled_document_saved_through_save_as();
    void recovery_copy_survives_a_kill_data();
    void recovery_copy_survives_a_kill();
    void recovery_copy_goes_with_save_and_discard();
    void recovery_copy_goes_when_edits_are_undone();
    void recovery_copy_whole_while_edits_go_on();

private:
    // Opens three_entries as three.srt and makes the edit; the file's path.
    QString open_and_edit(SubtitleEditor &window, Edit edit);
    // Opens three entries in window and edits one, with no recovery copy before; the name of the copy kept of the
    // edit once it exists, or an empty string.
    QString edited_with_copy(SubtitleEditor &window);

    std::unique_ptr<QTemporaryDir> dir;
};

void TestUnsaved::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

QString TestUnsaved::edited_with_copy(SubtitleEditor &window)
{
    if (!QDir(recovery_folder()).removeRecursively())
        return {};
    const QString path = open_and_edit(window, Edit::entry_editor);
    if (path.isEmpty())
        return {};
    const QString name = QFileInfo(Probe::recovery_path_for(path)).fileName();
    return QTest::qWaitFor([&name] { return recovery_copies() == QStringList{name}; }, 10000) ? name : QString();
}

QString TestUnsaved::open_and_edit(SubtitleEditor &window, Edit edit)
{
    const QString path = dir->filePath("three.srt");
    if (!open_srt_text(window, dir->path(), "three.srt", three_entries))
        return {};
    QTextEdit *editor = edit == Edit::raw_view ? raw_editor(window) : subtitle_editor(window);
    editor->moveCursor(QTextCursor::End);
    if (edit == Edit::entry_editor || edit == Edit::raw_view)
        type_text(editor, " edited");
    if (edit == Edit::typed_and_deleted) {
        type_text(editor, "x");
        QTest::keyClick(editor, Qt::Key_Backspace);
    }
    return path;
}

void TestUnsaved::asked_before_edits_go_data()
{
    QTest::addColumn<Leave>("leave");
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    const QList<std::pair<const char *, Leave>> leaves = {{"close", Leave::close},
                                                          {"open another file", Leave::open_another}};
    const QList<std::pair<const char *, QMessageBox::StandardButton>> answers = {
        {"Save", QMessageBox::Save}, {"Discard", QMessageBox::Discard}, {"Cancel", QMessageBox::Cancel}};
    for (const auto &[leave_name, leave] : leaves) {
        for (const auto &[answer_name, answer] : answers) {
            QTest::addRow("%s, edit in the entry editor, %s", leave_name, answer_name)
                << leave << Edit::entry_editor << answer;
            QTest::addRow("%s, edit in the raw view, %s", leave_name, answer_name) << leave << Edit::raw_view << answer;
        }
        // Compared with the file as read, not guessed from keystrokes: nothing to ask.
        QTest::addRow("%s, a character typed and deleted again", leave_name)
            << leave << Edit::typed_and_deleted << QMessageBox::NoButton;
        QTest::addRow("%s, nothing edited", leave_name) << leave << Edit::none << QMessageBox::NoButton;
    }
}

void TestUnsaved::asked_before_edits_go()
{
    QFETCH(Leave, leave);
    QFETCH(Edit, edit);
    QFETCH(QMessageBox::StandardButton, answer);

    SubtitleEditor window;
    window.show();
    const QString path = open_and_edit(window, edit);
    QVERIFY(!path.isEmpty());
    const QList<SubtitleEntry> edited = Probe::subtitles(window);
    const bool unsaved = edit == Edit::entry_editor || edit == Edit::raw_view;
    QCOMPARE(edited != SRTParser::parse(QString::fromUtf8(three_entries)), unsaved);
    // The title says nothing of the edit.
    QCOMPARE(window.windowTitle(), QStringLiteral("Lyrandel - three.srt"));

    auto asked = std::make_shared<BoxSeen>();
    auto saved = std::make_shared<BoxSeen>();
    QMessageBox::StandardButtons buttons;
    QPointer<QTimer> answerer;
    bool closed = false;
    const QString other = dir->filePath("other.srt");
    QVERIFY(write_file(other, other_file));
    const auto answer_question = [&] {
        answerer = answer_modal([&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            asked->shown = true;
            asked->title = modal->windowTitle();
            if (!box) {
                modal->close();
                return;
            }
            asked->text = box->text();
            asked->icon = box->icon();
            buttons = box->standardButtons();
            if (answer == QMessageBox::Save)
                close_next_box(saved);
            box->button(answer)->click();
        });
    };
    if (leave == Leave::close) {
        answer_question();
        closed = window.close();
    } else {
        auto dialog = std::make_shared<DialogSeen>();
        answer_file_dialog(dialog, other, answer_question);
        action(window, "open_srt_action")->trigger();
        QVERIFY(dialog->accepted);
    }
    delete answerer;

    QCOMPARE(asked->shown, unsaved);
    const bool goes_on = !unsaved || answer != QMessageBox::Cancel;
    if (unsaved) {
        QCOMPARE(asked->title, QStringLiteral("Unsaved Changes"));
        QCOMPARE(asked->icon, QMessageBox::Question);
        QCOMPARE(asked->text, leave == Leave::close
                                  ? QStringLiteral("Save changes to \"three.srt\" before closing?")
                                  : QStringLiteral("Save changes to \"three.srt\" before opening another file?"));
        QCOMPARE(buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        QCOMPARE(saved->shown, answer == QMessageBox::Save);
        if (answer == QMessageBox::Save)
            QCOMPARE(saved->title, QStringLiteral("Success"));
    }
    // Saved when asked to, and only then.
    QCOMPARE(file_bytes(path), answer == QMessageBox::Save ? saved_bytes(SRTParser::to_string(edited)) : three_entries);
    if (leave == Leave::close) {
        QCOMPARE(closed, goes_on);
        QCOMPARE(window.isVisible(), !goes_on);
    }
    if (leave == Leave::open_another || !goes_on) {
        QCOMPARE(Probe::srt_file_path(window), goes_on ? other : path);
        QCOMPARE(window.windowTitle(),
                 goes_on ? QStringLiteral("Lyrandel - other.srt") : QStringLiteral("Lyrandel - three.srt"));
        QCOMPARE(Probe::subtitles(window), goes_on ? SRTParser::parse(QString::fromUtf8(other_file)) : edited);
    }
    QVERIFY(handlers_attached_once(window));
}

void TestUnsaved::saved_entries_apart_from_the_edited_ones()
{
    // The entries kept for the comparison share nothing with those edited, or the first edit after an open or a save
    // copies the whole list first, a pause felt at a million entries.
    SubtitleEditor window;
    window.show();
    const QString path = open_and_edit(window, Edit::none);
    QVERIFY(!path.isEmpty());
    QCOMPARE(Probe::entries_as_saved(window), Probe::subtitles(window));
    QVERIFY(!Probe::entries_as_saved(window).isSharedWith(Probe::subtitles(window)));
    type_text(subtitle_editor(window), " edited");
    auto saved = std::make_shared<BoxSeen>();
    close_next_box(saved);
    action(window, "save_action")->trigger();
    QCOMPARE(saved->title, QStringLiteral("Success"));
    QCOMPARE(Probe::entries_as_saved(window), Probe::subtitles(window));
    QVERIFY(!Probe::entries_as_saved(window).isSharedWith(Probe::subtitles(window)));
}

void TestUnsaved::failed_save_keeps_window_open()
{
    SubtitleEditor window;
    window.show();
    const QString path = open_and_edit(window, Edit::entry_editor);
    QVERIFY(!path.isEmpty());
    const QList<SubtitleEntry> edited = Probe::subtitles(window);
    // The folder goes away under the document, so that the save fails.
    const QString moved = dir->filePath("moved");
    QVERIFY(QDir().mkpath(moved));
    QVERIFY(QFile::rename(path, moved + "/three.srt"));
    QVERIFY(QDir().mkdir(path));

    auto asked = std::make_shared<BoxSeen>();
    auto failed = std::make_shared<BoxSeen>();
    answer_next_box(asked, QMessageBox::Save, [failed] { close_next_box(failed); });
    QVERIFY(!window.close());

    QVERIFY(asked->shown);
    QCOMPARE(failed->title, QStringLiteral("Error"));
    QVERIFY2(failed->text.startsWith("Failed to save SRT file: "), qPrintable(failed->text));
    QVERIFY(window.isVisible());
    QCOMPARE(Probe::subtitles(window), edited);
    QCOMPARE(file_bytes(moved + "/three.srt"), three_entries);

    // Asked again at the next close, and discarded then.
    auto again = std::make_shared<BoxSeen>();
    answer_next_box(again, QMessageBox::Discard);
    QVERIFY(window.close());
    QVERIFY(again->shown);
}

void TestUnsaved::untitled_document_saved_through_save_as()
{
    SubtitleEditor window;
    window.show();
    type_text(raw_editor(window), "1\n00:00:01,000 --> 00:00:02,000\nTyped");
    QCOMPARE(Probe::subtitles(window).size(), 1);
    const QString path = dir->filePath("typed.srt");

    // Save opens the Save As dialog; cancelling it keeps the window open.
    auto asked = std::make_shared<BoxSeen>();
    auto dialog = std::make_shared<DialogSeen>();
    answer_next_box(asked, QMessageBox::Save, [dialog] { answer_file_dialog(dialog, QString()); });
    QVERIFY(!window.close());
    QCOMPARE(asked->text, QStringLiteral("Save changes to \"Untitled\" before closing?"));
    QVERIFY(dialog->shown);
    QVERIFY(window.isVisible());

    // A path chosen: written, and the window closes.
    auto again = std::make_shared<BoxSeen>();
    auto saved = std::make_shared<BoxSeen>();
    answer_next_box(again, QMessageBox::Save,
                    [&] { answer_file_dialog(dialog, path, [saved] { close_next_box(saved); }); });
    QVERIFY(window.close());
    QCOMPARE(saved->title, QStringLiteral("Success"));
    QCOMPARE(file_bytes(path), saved_bytes(SRTParser::to_string(Probe::subtitles(window))));
}

void TestUnsaved::recovery_copy_survives_a_kill_data()
{
    QTest::addColumn<bool>("restore");
    QTest::newRow("restored") << true;
    QTest::newRow("not restored") << false;
}

void TestUnsaved::recovery_copy_survives_a_kill()
{
    QFETCH(bool, restore);
    QVERIFY(QDir(recovery_folder()).removeRecursively());
    const QString path = dir->filePath("three.srt");
    QVERIFY(write_file(path, three_entries));

    // The program, killed with SIGKILL a few seconds after an edit, as a crash or a power cut would end it.
    QProcess program;
    program.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--edit-and-wait"), path, QStringLiteral("-platform"), QGuiApplication::platformName()});
    QVERIFY(program.waitForStarted());
    QVERIFY(QTest::qWaitFor([&] { return program.readAllStandardOutput().contains("edited"); }, 20000));
    const QString name = QFileInfo(Probe::recovery_path_for(path)).fileName();
    QVERIFY2(QTest::qWaitFor([&name] { return recovery_copies() == QStringList{name}; }, 10000),
             qPrintable(recovery_copies().join(", ")));
    ::kill(pid_t(program.processId()), SIGKILL);
    QVERIFY(program.waitForFinished());
    QCOMPARE(program.exitStatus(), QProcess::CrashExit);

    // Nothing beside the user's file; the copy the user's alone.
    QCOMPARE(entries_of(dir->path()), (QStringList{"three.bak.srt", "three.srt"}));
    QCOMPARE(file_bytes(path), three_entries);
    const QString copy = recovery_folder() + u'/' + recovery_copies().first();
    QCOMPARE(QFileInfo(copy).permissions() & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser);
    QCOMPARE(QFileInfo(recovery_folder()).permissions() & 0x0077, QFileDevice::Permissions());
    const QByteArray kept = file_bytes(copy);
    QList<SubtitleEntry> edited = SRTParser::parse(QString::fromUtf8(three_entries));
    edited[0].text += recovered_edit;
    QCOMPARE(kept, SRTParser::to_string(edited).toUtf8());

    // Opened again: the question, with the time the edits were kept.
    SubtitleEditor window;
    window.show();
    auto asked = std::make_shared<BoxSeen>();
    auto dialog = std::make_shared<DialogSeen>();
    answer_file_dialog(dialog, path, [&] { answer_next_box(asked, restore ? QMessageBox::Yes : QMessageBox::No); });
    action(window, "open_srt_action")->trigger();
    QVERIFY(asked->shown);
    QCOMPARE(asked->title, QStringLiteral("Unsaved Edits Found"));
    const QString when = QFileInfo(copy).lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QCOMPARE(asked->text, "\"three.srt\" has edits that were not saved, kept at " + when +
                              " when Lyrandel last had it open. Restore them?");
    QCOMPARE(window.windowTitle(), QStringLiteral("Lyrandel - three.srt"));
    QCOMPARE(Probe::subtitles(window), restore ? edited : SRTParser::parse(QString::fromUtf8(three_entries)));
    if (restore)
        QCOMPARE(subtitle_editor(window)->toPlainText(), edited[0].text);
    // Either way both files are as they were; restored edits are still unsaved.
    QCOMPARE(file_bytes(path), three_entries);
    QCOMPARE(file_bytes(copy), kept);
    auto on_close = std::make_shared<BoxSeen>();
    QPointer<QTimer> answer = answer_next_box(on_close, QMessageBox::Discard);
    QVERIFY(window.close());
    // Not asked: withdrawn before the next test's dialogs.
    delete answer;
    QCOMPARE(on_close->shown, restore);
    QVERIFY(handlers_attached_once(window));
}

void TestUnsaved::recovery_copy_goes_with_save_and_discard()
{
    SubtitleEditor window;
    window.show();
    const QString name = edited_with_copy(window);
    QVERIFY(!name.isEmpty());

    auto saved = std::make_shared<BoxSeen>();
    close_next_box(saved);
    action(window, "save_action")->trigger();
    QCOMPARE(saved->title, QStringLiteral("Success"));
    QCOMPARE(recovery_copies(), QStringList());

    type_text(subtitle_editor(window), " again");
    QVERIFY(QTest::qWaitFor([&name] { return recovery_copies() == QStringList{name}; }, 10000));
    auto asked = std::make_shared<BoxSeen>();
    answer_next_box(asked, QMessageBox::Discard);
    QVERIFY(window.close());
    QVERIFY(asked->shown);
    QCOMPARE(recovery_copies(), QStringList());
    QCOMPARE(entries_of(dir->path()), (QStringList{"three.bak.srt", "three.srt"}));
}

void TestUnsaved::recovery_copy_goes_when_edits_are_undone()
{
    // Edits kept in a copy, then taken back by hand and the window closed before the next copy was due: closing
    // asks nothing, and the copy of the edits taken back must not be offered at the next start.
    SubtitleEditor window;
    window.show();
    const QString name = edited_with_copy(window);
    QVERIFY(!name.isEmpty());
    Probe::recovery_timer(window)->setInterval(60'000);
    for (int i = 0; i < int(qstrlen(" edited")); ++i)
        QTest::keyClick(subtitle_editor(window), Qt::Key_Backspace);
    QVERIFY(Probe::recovery_timer(window)->isActive());
    auto asked = std::make_shared<BoxSeen>();
    QPointer<QTimer> answer = answer_next_box(asked, QMessageBox::Cancel);
    QVERIFY(window.close());
    // Not asked: withdrawn before the next test's dialogs.
    delete answer;
    QVERIFY(!asked->shown);
    Probe::wait_for_recovery_copies(window);
    QCOMPARE(recovery_copies(), QStringList());
}

void TestUnsaved::recovery_copy_whole_while_edits_go_on()
{
    // A document whose copy takes a while to build and write, typed into all the while, with a copy due every few
    // keys: every copy found is the whole document as it stood after one of the keys, the copy that stays follows the
    // last key, and a Save that comes while copies are still being written leaves none behind.
    QVERIFY(QDir(recovery_folder()).removeRecursively());
    QList<SubtitleEntry> original;
    for (int i = 1; i <= 200'000; ++i)
        original.append(SubtitleEntry(i, i * 2000, i * 2000 + 1500, QStringLiteral("Line %1").arg(i)));
    SubtitleEditor window;
    window.show();
    QVERIFY(open_srt_text(window, dir->path(), "long.srt", SRTParser::to_string(original).toUtf8()));
    const QString copy = Probe::recovery_path_for(dir->filePath("long.srt"));
    const QString name = QFileInfo(copy).fileName();
    Probe::recovery_timer(window)->setInterval(20);
    QTextEdit *editor = subtitle_editor(window);
    editor->moveCursor(QTextCursor::End);
    const auto kept = [&copy] { return SRTParser::parse(QString::fromUtf8(file_bytes(copy))); };
    const auto check_kept = [&](const QStringList &typed) {
        const QList<SubtitleEntry> entries = kept();
        QVERIFY(!entries.isEmpty());
        QVERIFY2(typed.contains(entries.at(0).text), qPrintable(entries.at(0).text));
        QList<SubtitleEntry> expected = original;
        expected[0].text = entries.at(0).text;
        QCOMPARE(entries, expected);
    };

    QStringList typed; // the edited entry's text after each key
    int checked = 0;
    for (int key = 0; key < 150; ++key) {
        QTest::keyClicks(editor, QStringLiteral("x"));
        typed.append(Probe::subtitles(window).at(0).text);
        QTest::qWait(5);
        if (key % 10 == 9 && recovery_copies().contains(name)) {
            check_kept(typed);
            if (QTest::currentTestFailed())
                return;
            ++checked;
        }
    }
    const auto follows_last_key = [&] {
        const QList<SubtitleEntry> entries = kept();
        return recovery_copies() == QStringList{name} && !entries.isEmpty() && entries.at(0).text == typed.last();
    };
    QVERIFY(QTest::qWaitFor(follows_last_key, 10000));
    check_kept(typed);
    qInfo("%d copies checked while the keys came", checked);

    // Keys faster than the copies can follow, a copy due after each: once the writer is done, the copy that stays
    // follows the last key, and no older copy was written after it.
    Probe::recovery_timer(window)->setInterval(0);
    for (int key = 0; key < 30; ++key) {
        QTest::keyClicks(editor, QStringLiteral("w"));
        typed.append(Probe::subtitles(window).at(0).text);
        QCoreApplication::processEvents();
    }
    Probe::wait_for_recovery_copies(window);
    check_kept({typed.last()});
    if (QTest::currentTestFailed())
        return;

    // More keys, and Save right after the last of them, while the copy of the key before is still being written.
    for (int key = 0; key < 30; ++key) {
        QTest::keyClicks(editor, QStringLiteral("y"));
        QTest::qWait(5);
    }
    auto saved = std::make_shared<BoxSeen>();
    close_next_box(saved);
    action(window, "save_action")->trigger();
    QCOMPARE(saved->title, QStringLiteral("Success"));
    Probe::wait_for_recovery_copies(window);
    QCOMPARE(recovery_copies(), QStringList());
    QCOMPARE(Probe::subtitles(window).at(0).text, typed.last() + QString(30, u'y'));

    // A key, and the window closed with Discard, answered at once, while the copy of that key is being written.
    QTest::keyClicks(editor, QStringLiteral("z"));
    QCoreApplication::processEvents();
    auto asked = std::make_shared<BoxSeen>();
    answer_next_box(asked, QMessageBox::Discard)->setInterval(0);
    QVERIFY(window.close());
    QVERIFY(asked->shown);
    Probe::wait_for_recovery_copies(window);
    QCOMPARE(recovery_copies(), QStringList());
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc >= 3 && qstrcmp(argv[1], "--edit-and-wait") == 0)
        return edit_and_wait(QString::fromLocal8Bit(argv[2]));
    TestUnsaved test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_unsaved.moc"
