// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

// File commands where the system refuses an ordinary user what it grants root. Started as root, as CI starts it, the
// tests run in a child process of uid 65534 that the test process waits for; started by anyone else, they run as
// that user.
#include "child_process.h"
#include "subtitle_editor.h"
#include "window_test_support.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

using namespace window_test;
using Probe = SubtitleEditorProbe;

class TestFilesOrdinaryUser : public QObject
{
    Q_OBJECT

private slots:
    void save_in_folder_without_room_keeps_file();
    void save_as_into_folder_without_room_says_so();
};

void TestFilesOrdinaryUser::save_in_folder_without_room_keeps_file()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath("film");
    QVERIFY(QDir().mkdir(folder));
    const QString path = folder + "/work.srt";

    SubtitleEditor window;
    window.show();
    QVERIFY(open_srt_text(window, folder, "work.srt", three_entries));
    subtitle_editor(window)->moveCursor(QTextCursor::End);
    QTest::keyClicks(subtitle_editor(window), " edited");
    const QList<SubtitleEntry> edited = Probe::subtitles(window);
    const QString raw = raw_editor(window)->toPlainText();
    // The file stays writable; only the folder refuses the new file a save writes beside it.
    QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    QVERIFY(QFileInfo(path).isWritable());

    auto box = std::make_shared<BoxSeen>();
    close_next_box(box);
    action(window, "save_action")->trigger();
    QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

    QVERIFY(box->shown);
    QCOMPARE(box->title, QStringLiteral("Error"));
    QCOMPARE(box->icon, QMessageBox::Critical);
    QCOMPARE(box->text, "Failed to save SRT file: " + path + ": the folder " + folder + " takes no new file (" +
                            QString::fromLocal8Bit(std::strerror(EACCES)) +
                            "), and the file is only ever replaced whole; it is left as it was. Use Save SRT As to "
                            "save it in another folder.");
    QCOMPARE(file_bytes(path), three_entries);
    QCOMPARE(entries_of(folder), (QStringList{"work.bak.srt", "work.srt"}));
    QCOMPARE(Probe::subtitles(window), edited);
    QCOMPARE(raw_editor(window)->toPlainText(), raw);
    QVERIFY(handlers_attached_once(window));

    // Save SRT As, as the box says, puts the edit somewhere else.
    const QString rescued = dir.filePath("rescued.srt");
    auto success = std::make_shared<BoxSeen>();
    answer_file_dialog(std::make_shared<DialogSeen>(), rescued, [success] { close_next_box(success); });
    action(window, "save_as_action")->trigger();
    QCOMPARE(success->title, QStringLiteral("Success"));
    QCOMPARE(file_bytes(rescued), SRTParser::to_string(edited).toUtf8());
}

void TestFilesOrdinaryUser::save_as_into_folder_without_room_says_so()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath("read-only");
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const QString path = folder + "/new.srt";

    SubtitleEditor window;
    window.show();
    QVERIFY(open_srt_text(window, dir.path(), "work.srt", three_entries));
    auto box = std::make_shared<BoxSeen>();
    answer_file_dialog(std::make_shared<DialogSeen>(), path, [box] { close_next_box(box); });
    action(window, "save_as_action")->trigger();
    QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

    // No file was there to be left as it was, and Save As is where the user already is.
    QVERIFY(box->shown);
    QCOMPARE(box->title, QStringLiteral("Error"));
    QCOMPARE(box->text, "Failed to save SRT file: " + path + ": the folder " + folder + " takes no new file (" +
                            QString::fromLocal8Bit(std::strerror(EACCES)) + "). Choose another folder.");
    QCOMPARE(entries_of(folder), QStringList());
    // Refused, Save As leaves the path with the file the title names.
    QCOMPARE(Probe::srt_file_path(window), dir.filePath("work.srt"));
    QVERIFY(handlers_attached_once(window));
}

int main(int argc, char **argv)
{
    if (geteuid() == 0) {
        std::fflush(stdout);
        const pid_t child = fork();
        if (child < 0) {
            std::perror("fork");
            return 1;
        }
        if (child > 0) {
            int status = 0;
            if (waitpid(child, &status, 0) != child)
                return 1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
        }
        if (!test_support::become_ordinary_user()) {
            std::perror("becoming uid 65534");
            _exit(1);
        }
    }
    QApplication app(argc, argv);
    TestFilesOrdinaryUser test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_files_ordinary_user.moc"
