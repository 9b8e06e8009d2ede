// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

// Saves and loads that fail in the ways files fail in use. Every failing save must leave what was on disk byte for
// byte as it was, and every failure must come back as a message that names the file. The tests run as root in CI,
// so each failure is made in a way that also stops root.
#include "child_process.h"
#include "entry_support.h"
#include "file_support.h"
#include "srt_file.h"
#include "srt_parser.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using test_support::file_bytes;
using test_support::write_file;

namespace {

// Takes the C library's own text for an errno value, so the expected messages follow the platform
// and locale instead of a fixed string.
QString system_reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A document of the given size in bytes, give or take one entry.
QString document_of_size(qsizetype bytes)
{
    // Entry i starts at i seconds and lasts 900 ms: entry 3 spans 3000 to 3900, and entry 4 starts
    // at 4000, so no two overlap.
    return SRTParser::to_string(test_support::entries_of_size(bytes, [](qint64 i) {
        return SubtitleEntry(i, i * 1000, i * 1000 + 900, QStringLiteral("Line %1 of the new text").arg(i));
    }));
}

// The outcome of a save as it comes back from the child. ok starts as false, so a child that
// reports nothing never counts as a successful save.
struct ChildWrite
{
    bool ok = false;
    QString error;
};

// write_srt_file in a child process whose files may not grow beyond limit bytes. With SIGXFSZ ignored, a write past
// the limit fails with EFBIG instead of killing the process, so the save sees the failure part-way through.
ChildWrite write_with_file_size_limit(const QString &path, const QString &text, rlim_t limit, QStringView line_end)
{
    // Only bytes come back from the child: one digit for ok, then the error in UTF-8, so a failure
    // arrives as "0" followed by its message.
    const test_support::ChildRun run = test_support::run_in_child(
        [&] {
            const srt::FileResult result = srt::write_srt_file(path, text, line_end);
            return (result.ok ? QByteArray("1") : QByteArray("0")) + result.error.toUtf8();
        },
        [limit] {
            signal(SIGXFSZ, SIG_IGN);
            // The limit holds for every file the process writes, so setting it in the test process
            // itself would also stop the later writes of the tests.
            const rlimit size_limit{limit, limit};
            return setrlimit(RLIMIT_FSIZE, &size_limit) == 0;
        },
        120);
    // A child that died or sent no digit gives a text that matches no expected message, so the
    // caller's comparison of the error fails even though ok is false as expected.
    if (!run.exited || run.report.isEmpty())
        return {false, QStringLiteral("<the child process failed: %1>").arg(QString::fromUtf8(run.report))};
    return {run.report.startsWith('1'), QString::fromUtf8(run.report.mid(1))};
}

} // namespace

// QtTest runs the slots in the order declared. A slot ending in _data fills the rows for the slot
// named without that ending, and init comes before each row.
class TestFileFaults : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void save_cut_off_part_way_data();
    void save_cut_off_part_way();
    void save_where_the_file_cannot_be_data();
    void save_where_the_file_cannot_be();
    void save_over_folder_keeps_it();
    void save_over_file_with_longest_name();

    void load_failures_data();
    void load_failures();
    void load_binary_file_data();
    void load_binary_file();
    void load_binary_file_that_is_valid_utf8();

    void backup_killed_part_way();

private:
    std::unique_ptr<QTemporaryDir> dir;
};

// Every row gets an empty folder of its own, which the checks of the folder's whole contents rely
// on. Assigning the new pointer destroys the former QTemporaryDir, and that removes its folder.
void TestFileFaults::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

void TestFileFaults::save_cut_off_part_way_data()
{
    // An old_size of -1 means that no file exists before the save. A limit of -1 means one byte
    // less than the save has to write.
    QTest::addColumn<qsizetype>("old_size");
    QTest::addColumn<qsizetype>("new_size");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("line_end");
    QTest::newRow("no byte fits") << qsizetype(3000) << qsizetype(200000) << 0 << "\n";
    QTest::newRow("one byte fits") << qsizetype(3000) << qsizetype(200000) << 1 << "\n";
    QTest::newRow("cut off in the middle") << qsizetype(3000) << qsizetype(200000) << 65536 << "\n";
    QTest::newRow("CR LF line ends cut off") << qsizetype(3000) << qsizetype(200000) << 65536 << "\r\n";
    // The old file is itself past the limit here, so a save that overwrote it could not put it
    // back by writing it again.
    QTest::newRow("old file larger than the limit") << qsizetype(100000) << qsizetype(200000) << 8192 << "\n";
    QTest::newRow("the last byte missing") << qsizetype(3000) << qsizetype(5000) << -1 << "\n";
    QTest::newRow("no file there before") << qsizetype(-1) << qsizetype(200000) << 65536 << "\n";
}

void TestFileFaults::save_cut_off_part_way()
{
    QFETCH(qsizetype, old_size);
    QFETCH(qsizetype, new_size);
    QFETCH(int, limit);
    QFETCH(QString, line_end);
    const QString path = dir->filePath("work.srt");
    // "OLD" is as long as "new", so the old text keeps its size but differs in every entry, and
    // any new line that reached the file shows in the comparison.
    const QByteArray old_bytes =
        old_size < 0 ? QByteArray() : document_of_size(old_size).replace("new", "OLD").toUtf8();
    if (old_size >= 0)
        QVERIFY(write_file(path, old_bytes));
    const QString text = document_of_size(new_size);
    // Each "\n" goes to disk as line_end, which adds line_end.size() - 1 bytes per line: 100 lines
    // in 3000 bytes take 3100 with "\r\n" and stay at 3000 with "\n".
    const qsizetype written_size = text.toUtf8().size() + (line_end.size() - 1) * text.count(u'\n');
    // rlim_t is unsigned, so a limit of -1 cast directly would become a huge number and the save
    // would succeed.
    const rlim_t size_limit = limit < 0 ? rlim_t(written_size - 1) : rlim_t(limit);
    // document_of_size only comes near the size asked for; this makes sure that the row really
    // cuts the save off.
    QVERIFY(rlim_t(written_size) > size_limit);

    const ChildWrite result = write_with_file_size_limit(path, text, size_limit, line_end);
    QVERIFY2(!result.ok, "the save past the size limit reported success");
    if (old_size >= 0)
        QCOMPARE(file_bytes(path), old_bytes);
    else
        QVERIFY(!QFileInfo::exists(path));
    const QStringList left = old_size >= 0 ? QStringList{"work.srt"} : QStringList{};
    // Hidden and system entries are listed too, so a temporary file left behind is found even if
    // its name starts with a dot.
    QCOMPARE(QDir(dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), left);
    QCOMPARE(result.error, path + QStringLiteral(": ") + system_reason(EFBIG));
}

void TestFileFaults::save_where_the_file_cannot_be_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("error");
    QTest::newRow("folder removed after the load") << "removed/work.srt" << ENOENT;
    QTest::newRow("folder replaced by a file") << "replaced/work.srt" << ENOTDIR;
    // 252 letters and ".srt" make 256 bytes, one more than the 255 that common Linux file systems
    // take for a name.
    QTest::newRow("name of 256 bytes") << QString(252, u'n') + ".srt" << ENAMETOOLONG;
}

void TestFileFaults::save_where_the_file_cannot_be()
{
    QFETCH(QString, name);
    QFETCH(int, error);
    QDir root(dir->path());
    QVERIFY(root.mkdir("removed") && root.mkdir("replaced"));
    QVERIFY(write_file(root.filePath("removed/work.srt"), "loaded\n"));
    QVERIFY(QDir(root.filePath("removed")).removeRecursively());
    // The folder has to go before a regular file can take its name; a path below that file then
    // fails with ENOTDIR.
    QVERIFY(QDir(root.filePath("replaced")).removeRecursively());
    QVERIFY(write_file(root.filePath("replaced"), "a file where the folder was\n"));

    const QString path = root.filePath(name);
    const srt::FileResult result = srt::write_srt_file(path, document_of_size(1000));
    QVERIFY(!result.ok);
    QCOMPARE(result.error, path + QStringLiteral(": ") + system_reason(error));
    // The save must report the missing folder, not create it again.
    QVERIFY(!QFileInfo::exists(root.filePath("removed")));
    QCOMPARE(file_bytes(root.filePath("replaced")), QByteArray("a file where the folder was\n"));
    QCOMPARE(root.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{"replaced"});
}

void TestFileFaults::save_over_folder_keeps_it()
{
    // The file was opened, then a folder took its name.
    QDir root(dir->path());
    QVERIFY(root.mkdir("work.srt"));
    const QString path = root.filePath("work.srt");
    QVERIFY(write_file(path + "/inside.txt", "kept\n"));
    const srt::FileResult result = srt::write_srt_file(path, document_of_size(1000));
    QVERIFY(!result.ok);
    // The reason's wording is left open here; the 2 is the length of ": ", so some text must
    // follow it.
    QVERIFY2(result.error.startsWith(path + ": ") && result.error.size() > path.size() + 2, qPrintable(result.error));
    QVERIFY(QFileInfo(path).isDir());
    QCOMPARE(QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{"inside.txt"});
    QCOMPARE(file_bytes(path + "/inside.txt"), QByteArray("kept\n"));
    QCOMPARE(root.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{"work.srt"});
}

void TestFileFaults::save_over_file_with_longest_name()
{
    // A name the file system takes leaves no room for a temporary name beside it; the save must still replace it.
    const QString path = dir->filePath(QString(251, u'n') + ".srt");
    QVERIFY(write_file(path, "old\n"));
    const QString text = document_of_size(1000);
    const srt::FileResult result = srt::write_srt_file(path, text, u"\n");
    // Abort ends the test at the next check when it fails as expected, so the comparison of the
    // bytes is not reached. Should that check pass, QtTest reports an unexpected pass as a
    // failure, and this line has to go.
    QEXPECT_FAIL("", "QSaveFile needs a temporary name 7 bytes longer than the target's", Abort);
    // The path alone is over 255 characters long, so only the end of the message, where the reason
    // stands, is printed.
    QVERIFY2(result.ok, qPrintable(result.error.right(80)));
    QCOMPARE(file_bytes(path), text.toUtf8());
}

void TestFileFaults::load_failures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::newRow("folder") << "folder.srt"
                            << "is a folder, not a file";
    QTest::newRow("removed after choosing it") << "removed.srt" << system_reason(ENOENT);
    QTest::newRow("its folder removed") << "gone/x.srt" << system_reason(ENOENT);
    QTest::newRow("below a regular file") << "plain/x.srt" << system_reason(ENOTDIR);
}

void TestFileFaults::load_failures()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QDir root(dir->path());
    QVERIFY(root.mkdir("folder.srt") && root.mkdir("gone"));
    QVERIFY(write_file(root.filePath("removed.srt"), "1\n00:00:01,000 --> 00:00:02,000\nx\n"));
    QVERIFY(QFile::remove(root.filePath("removed.srt")));
    QVERIFY(root.rmdir("gone"));
    QVERIFY(write_file(root.filePath("plain"), "x"));

    const QString path = root.filePath(name);
    const srt::FileResult result = srt::read_srt_file(path);
    QVERIFY(!result.ok);
    // A failed load hands over no part of the text, so a caller cannot take a fragment for the
    // document.
    QVERIFY(result.text.isEmpty());
    QCOMPARE(result.error, path + QStringLiteral(": ") + reason);
}

void TestFileFaults::load_binary_file_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("where");
    // The length is given because the bytes hold NULs, at which a QByteArray made from a plain C
    // string would end.
    QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    QTest::newRow("PNG image") << png << "byte 0 (line 1)";
    // The literal is split after \x7f because the E that follows is a hex digit and would be read
    // as part of the escape.
    QByteArray elf("\x7f"
                   "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0\x01\0\0\0\x10\x10\0\0\0\0\0\0@\0\0\0\0\0\0\0\xa8\x38",
                   42);
    QTest::newRow("ELF program") << elf << "byte 40 (line 1)";
    QByteArray gzip("\x1f\x8b\x08\0\0\0\0\0\0\x03", 10);
    QTest::newRow("gzip archive") << gzip << "byte 1 (line 1)";
    // The lines before the image take 3 + 31 + 7 = 41 bytes, so its first byte is byte 41. The
    // line is 5 because the lone CR after "fine" counts as a line end of its own, beside three CR
    // LF pairs.
    QByteArray after_lines = QByteArray("1\r\n00:00:01,000 --> 00:00:02,000\r\nfine\r\r\n") + png;
    QTest::newRow("binary after SRT lines") << after_lines << "byte 41 (line 5)";
}

void TestFileFaults::load_binary_file()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, where);
    const QString path = dir->filePath("binary.srt");
    QVERIFY(write_file(path, bytes));
    const srt::FileResult result = srt::read_srt_file(path);
    QVERIFY(!result.ok);
    QVERIFY(result.text.isEmpty());
    QCOMPARE(result.error, path + QStringLiteral(": not valid UTF-8 at ") + where);
    QCOMPARE(file_bytes(path), bytes);
}

void TestFileFaults::load_binary_file_that_is_valid_utf8()
{
    // Control characters and NUL are valid UTF-8: such a file reads whole, nothing cut at a NUL.
    QByteArray bytes;
    // Three rounds of 128 values give 384 bytes, with text after each NUL, so a read that stopped
    // at one would come out short.
    for (int repeat = 0; repeat < 3; ++repeat) {
        for (int c = 0; c < 0x80; ++c)
            bytes += char(c);
    }
    const QString path = dir->filePath("controls.srt");
    QVERIFY(write_file(path, bytes));
    const srt::FileResult result = srt::read_srt_file(path);
    QVERIFY2(result.ok, qPrintable(result.error));
    // In this sequence a CR is followed by 0x0E, never by LF, so each CR turns into one LF and the
    // length stays the same.
    QCOMPARE(result.text, QString::fromLatin1(bytes).replace(u'\r', u'\n'));
    QCOMPARE(SRTParser::parse(result.text), QList<SubtitleEntry>{});
}

void TestFileFaults::backup_killed_part_way()
{
    // The first open of a 50 MB file, killed at random moments of its backup copy: the backup is whole or absent,
    // never partial, and the next open makes it whole whatever the killed one left behind.
    QByteArray original;
    for (int i = 1; original.size() < 50'000'000; ++i)
        original += "\n" + QByteArray::number(i) + "\n00:00:01,000 --> 00:00:02,000\nLine " + QByteArray::number(i) +
                    " of a long film, with some words on it\n";
    const QString path = dir->filePath("film.srt");
    const QString backup = dir->filePath("film.bak.srt");
    QVERIFY(write_file(path, original));

    QElapsedTimer clock;
    clock.start();
    QVERIFY(srt::make_backup_once(path).ok);
    // The clock is read before the backup is compared, so only the copy counts. This time is the
    // upper bound for the random delays below.
    const qint64 copy_us = clock.nsecsElapsed() / 1000;
    QCOMPARE(file_bytes(backup), original);

    constexpr int kills = 20;
    int partial = 0;
    int whole_after_kill = 0;
    // The fixed seed repeats the same fractions of the copy time in each run; the delays
    // themselves still scale with the measured speed.
    QRandomGenerator random(26);
    for (int kill_number = 0; kill_number < kills; ++kill_number) {
        // A backup that exists is kept as it is, so without this the child would have nothing to
        // copy.
        QVERIFY(QFile::remove(backup));
        const qint64 delay_us = qint64(random.bounded(double(copy_us)));
        const pid_t child = fork();
        QVERIFY(child >= 0);
        // The child must end here, or it would go on through the test's loop itself. _exit also
        // skips the exit handlers and the output buffers inherited from the parent.
        if (child == 0)
            _exit(srt::make_backup_once(path).ok ? 0 : 1);
        // The nanoseconds must stay below one second: 1,234,567 us become 1 s and 234,567,000 ns.
        timespec wait{time_t(delay_us / 1'000'000), long(delay_us % 1'000'000) * 1000};
        // An interrupted nanosleep stores the time left in wait, so the loop sleeps only the rest.
        while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
        }
        // SIGKILL cannot be caught, so the child cleans nothing up. A child that has already
        // finished keeps its process id until waitpid, so the signal cannot reach another process.
        kill(child, SIGKILL);
        int status = 0;
        // Once the child is reaped it can write no more, so the backup examined next no longer
        // changes. Its status is not checked, as being killed and finishing in time are both
        // valid.
        QCOMPARE(waitpid(child, &status, 0), child);
        if (QFileInfo::exists(backup)) {
            if (file_bytes(backup) == original)
                ++whole_after_kill;
            else
                ++partial;
        }
        // The next open: a backup left whole stays; otherwise one is made whole, past anything the kill left.
        QVERIFY(srt::make_backup_once(path).ok);
        QCOMPARE(file_bytes(backup), original);
        // Exactly these two files may remain, so the next open must also clear away whatever
        // temporary file the killed copy left.
        QCOMPARE(test_support::entries_of(dir->path()), (QStringList{"film.bak.srt", "film.srt"}));
    }
    qInfo("%d kills during a backup copy of %lld bytes (%lld ms uninterrupted): %d partial backups, %d whole, %d none",
          kills, qint64(original.size()), copy_us / 1000, partial, whole_after_kill,
          kills - partial - whole_after_kill);
    // Checked only after all the kills, so the counts are in the log even when a partial backup
    // was found.
    QCOMPARE(partial, 0);
}

QTEST_GUILESS_MAIN(TestFileFaults)
#include "tst_file_faults.moc"
