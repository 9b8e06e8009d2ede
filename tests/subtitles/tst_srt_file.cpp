#include "entry_support.h"
#include "file_support.h"
#include "srt_file.h"
#include "srt_parser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using test_support::file_bytes;

// What reading a real file must give.
enum class Outcome { reads, fails, either };
Q_DECLARE_METATYPE(Outcome)

class TestSrtFile : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void read_line_ends_data();
    void read_line_ends();
    void read_drops_byte_order_mark();
    void read_rejects_data();
    void read_rejects();
    void read_fails_on_file_system_errors_data();
    void read_fails_on_file_system_errors();

    void write_bytes_data();
    void write_bytes();
    void write_replaces_existing_file_keeping_its_mode();
    void write_goes_through_symbolic_link();
    void write_refuses_unpaired_surrogate_data();
    void write_refuses_unpaired_surrogate();
    void failed_write_keeps_old_bytes_data();
    void failed_write_keeps_old_bytes();
    void write_cut_off_by_file_size_limit_keeps_old_bytes_data();
    void write_cut_off_by_file_size_limit_keeps_old_bytes();

    void backup_path_data();
    void backup_path();
    void copy_preserving_carries_bytes_mode_and_times();
    void copy_preserving_refuses_existing_target();
    void copy_preserving_of_read_only_file_as_ordinary_user();

    void real_files_data();
    void real_files();

private:
    QString write_bytes_file(const QString &name, const QByteArray &bytes);

    std::unique_ptr<QTemporaryDir> dir;
};

void TestSrtFile::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

QString TestSrtFile::write_bytes_file(const QString &name, const QByteArray &bytes)
{
    const QString path = dir->filePath(name);
    if (!test_support::write_file(path, bytes))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void TestSrtFile::read_line_ends_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    const QString lf = QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nA\n\n2\n00:00:03,000 --> 00:00:04,000\nB\n");
    QTest::newRow("LF") << lf.toUtf8() << lf;
    QTest::newRow("CR LF") << QString(lf).replace("\n", "\r\n").toUtf8() << lf;
    QTest::newRow("CR") << QString(lf).replace("\n", "\r").toUtf8() << lf;
    QTest::newRow("mixed") << QByteArray("1\r\n00:00:01,000 --> 00:00:02,000\rA\n\r\n2\r00:00:03,000 --> "
                                         "00:00:04,000\nB\r\n")
                           << lf;
    QTest::newRow("CR CR LF is two line ends") << QByteArray("a\r\r\nb") << "a\n\nb";
    QTest::newRow("CR at the very end") << QByteArray("a\r") << "a\n";
    QTest::newRow("empty file") << QByteArray() << "";
    QTest::newRow("only the first byte-order mark is dropped") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"
                                                                             "1\n")
                                                               << QString(QChar(0xFEFF)) + "1\n";
    QTest::newRow("byte-order mark alone") << QByteArray("\xEF\xBB\xBF") << "";
    QTest::newRow("non-ASCII kept") << QByteArray("\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80") << QString::fromUtf8("é日😀");
}

void TestSrtFile::read_line_ends()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const srt::FileResult result = srt::read_srt_file(write_bytes_file("x.srt", bytes));
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.text, text);
}

void TestSrtFile::read_drops_byte_order_mark()
{
    const srt::FileResult result =
        srt::read_srt_file(write_bytes_file("bom.srt", "\xEF\xBB\xBF"
                                                       "1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n"));
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.text, QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nA\n"));
    QCOMPARE(SRTParser::parse(result.text), QList<SubtitleEntry>{SubtitleEntry(1, 1000, 2000, "A")});
}

void TestSrtFile::read_rejects_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("Latin-1 letter before a space")
        << QByteArray("1\nab\ncaf\xE9 noir\n") << "not valid UTF-8 at byte 8 (line 3)";
    QTest::newRow("after CR-only line ends") << QByteArray("a\rb\r\n\xFF") << "not valid UTF-8 at byte 5 (line 3)";
    QTest::newRow("overlong slash") << QByteArray("ok\xC0\xAF") << "not valid UTF-8 at byte 2 (line 1)";
    QTest::newRow("overlong three bytes") << QByteArray("\xE0\x80\xAF") << "not valid UTF-8 at byte 0 (line 1)";
    QTest::newRow("encoded surrogate") << QByteArray("x\xED\xA0\x80") << "not valid UTF-8 at byte 1 (line 1)";
    QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << "not valid UTF-8 at byte 0 (line 1)";
    QTest::newRow("F5 lead byte") << QByteArray("\xF5\x80\x80\x80") << "not valid UTF-8 at byte 0 (line 1)";
    QTest::newRow("lone continuation byte") << QByteArray("a\n\x80") << "not valid UTF-8 at byte 2 (line 2)";
    QTest::newRow("truncated at the end") << QByteArray("abc\xE6\x97") << "not valid UTF-8 at byte 3 (line 1)";
    QTest::newRow("bad continuation") << QByteArray("\xE6\x41\x41") << "not valid UTF-8 at byte 0 (line 1)";
    QTest::newRow("UTF-16 LE") << QByteArray("\xFF\xFE"
                                             "1\0\n\0",
                                             6)
                               << "is UTF-16 encoded; only UTF-8 is read";
    QTest::newRow("UTF-16 BE") << QByteArray("\xFE\xFF\0"
                                             "1",
                                             4)
                               << "is UTF-16 encoded; only UTF-8 is read";
    QTest::newRow("UTF-32 LE") << QByteArray("\xFF\xFE\0\0"
                                             "1\0\0\0",
                                             8)
                               << "is UTF-32 encoded; only UTF-8 is read";
    QTest::newRow("UTF-32 BE") << QByteArray("\0\0\xFE\xFF\0\0\0"
                                             "1",
                                             8)
                               << "is UTF-32 encoded; only UTF-8 is read";
}

void TestSrtFile::read_rejects()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    const QString path = write_bytes_file("bad.srt", bytes);
    const srt::FileResult result = srt::read_srt_file(path);
    QVERIFY(!result.ok);
    QVERIFY(result.text.isEmpty());
    QVERIFY2(result.error.startsWith(path), qPrintable(result.error));
    QVERIFY2(result.error.endsWith(message), qPrintable(result.error));
}

void TestSrtFile::read_fails_on_file_system_errors_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << "missing.srt"
                             << "No such file or directory";
    QTest::newRow("folder") << "folder.srt"
                            << "is a folder, not a file";
    QTest::newRow("below a regular file") << "plain/x.srt"
                                          << "";
}

void TestSrtFile::read_fails_on_file_system_errors()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    QVERIFY(QDir(dir->path()).mkdir("folder.srt"));
    write_bytes_file("plain", "x");
    const QString path = dir->filePath(name);
    const srt::FileResult result = srt::read_srt_file(path);
    QVERIFY(!result.ok);
    QVERIFY2(result.error.startsWith(path + ": "), qPrintable(result.error));
    QVERIFY2(result.error.size() > path.size() + 2, qPrintable(result.error));
    QVERIFY2(result.error.contains(message), qPrintable(result.error));
}

void TestSrtFile::write_bytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line_end");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("LF") << "1\nA\n\n2\nB\n"
                        << "\n"
                        << QByteArray("1\nA\n\n2\nB\n");
    QTest::newRow("Windows separator") << "1\nA\n\n2\nB\n"
                                       << "\r\n"
                                       << QByteArray("1\r\nA\r\n\r\n2\r\nB\r\n");
    QTest::newRow("CR in text written unchanged") << "a\rb\n"
                                                  << "\r\n"
                                                  << QByteArray("a\rb\r\n");
    QTest::newRow("empty gives zero bytes") << ""
                                            << "\r\n"
                                            << QByteArray();
    QTest::newRow("UTF-8 without byte-order mark") << QString::fromUtf8("é😀\n") << "\n"
                                                   << QByteArray("\xC3\xA9\xF0\x9F\x98\x80\n");
    QTest::newRow("U+FEFF inside the text is kept") << QString::fromUtf16(u"a\uFEFF") << "\n"
                                                    << QByteArray("a\xEF\xBB\xBF");
}

void TestSrtFile::write_bytes()
{
    QFETCH(QString, text);
    QFETCH(QString, line_end);
    QFETCH(QByteArray, bytes);
    const QString path = dir->filePath("out.srt");
    const srt::FileResult result = srt::write_srt_file(path, text, line_end);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(file_bytes(path), bytes);
    const srt::FileResult back = srt::read_srt_file(path);
    QVERIFY2(back.ok, qPrintable(back.error));
    if (!text.contains(u'\r'))
        QCOMPARE(back.text, text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text);
}

void TestSrtFile::write_replaces_existing_file_keeping_its_mode()
{
    const QString path = write_bytes_file("keep.srt", "old content that is longer than the new one");
    const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    QVERIFY(QFile::setPermissions(path, mode));
    const srt::FileResult result = srt::write_srt_file(path, u"new\n");
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(file_bytes(path), QByteArray("new\n"));
    QCOMPARE(QFile::permissions(path) & 0x7077, mode & 0x7077);
}

void TestSrtFile::write_goes_through_symbolic_link()
{
    const QString target = write_bytes_file("target.srt", "old\n");
    const QString link = dir->filePath("link.srt");
    QVERIFY(QFile::link(target, link));
    const srt::FileResult result = srt::write_srt_file(link, u"new\n");
    QVERIFY2(result.ok, qPrintable(result.error));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(file_bytes(target), QByteArray("new\n"));
}

void TestSrtFile::write_refuses_unpaired_surrogate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::newRow("lone high surrogate at the end") << QString("ab") + QChar(0xD800) << 2;
    QTest::newRow("lone low surrogate inside") << QString("a") + QChar(0xDC00) + "b" << 1;
    QTest::newRow("after a valid pair") << QString::fromUtf16(u"😀") + QChar(0xDBFF) + "x" << 2;
}

void TestSrtFile::write_refuses_unpaired_surrogate()
{
    QFETCH(QString, text);
    QFETCH(int, position);
    const QString path = write_bytes_file("old.srt", "old bytes\n");
    const srt::FileResult result = srt::write_srt_file(path, text);
    QVERIFY(!result.ok);
    QVERIFY2(result.error.startsWith(path + ": "), qPrintable(result.error));
    QVERIFY2(result.error.endsWith(QStringLiteral("unpaired surrogate) at position %1").arg(position)),
             qPrintable(result.error));
    QCOMPARE(file_bytes(path), QByteArray("old bytes\n"));
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{"old.srt"});
}

void TestSrtFile::failed_write_keeps_old_bytes_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("parent is a regular file") << "plain/x.srt";
    QTest::newRow("name longer than 255 bytes") << QString(300, u'n') + ".srt";
    QTest::newRow("target is a folder") << "folder.srt";
    QTest::newRow("folder gone") << "gone/x.srt";
}

void TestSrtFile::failed_write_keeps_old_bytes()
{
    QFETCH(QString, name);
    write_bytes_file("plain", "plain bytes");
    QVERIFY(QDir(dir->path()).mkdir("folder.srt"));
    const QString path = dir->filePath(name);
    const srt::FileResult result = srt::write_srt_file(path, u"1\nnew\n");
    QVERIFY(!result.ok);
    QVERIFY2(result.error.startsWith(path + ": ") && result.error.size() > path.size() + 2, qPrintable(result.error));
    QCOMPARE(file_bytes(dir->filePath("plain")), QByteArray("plain bytes"));
    QVERIFY(QFileInfo(dir->filePath("folder.srt")).isDir());
}

void TestSrtFile::write_cut_off_by_file_size_limit_keeps_old_bytes_data()
{
    QTest::addColumn<int>("text_size");
    QTest::addColumn<int>("limit");
    // A small write sits in the file's buffer until commit, a large one goes to disk at once.
    QTest::newRow("small write held in the buffer") << 160 << 130;
    QTest::newRow("large write") << 200000 << 4096;
}

void TestSrtFile::write_cut_off_by_file_size_limit_keeps_old_bytes()
{
    QFETCH(int, text_size);
    QFETCH(int, limit);
    const QByteArray old_bytes = "1\n00:00:01,000 --> 00:00:02,000\nold\n";
    const QString path = write_bytes_file("limited.srt", old_bytes);
    const QString text(text_size, u'x');
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // The limit stops the write part-way; with SIGXFSZ ignored the write reports an error instead of killing us.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit size_limit{rlim_t(limit), rlim_t(limit)};
        setrlimit(RLIMIT_FSIZE, &size_limit);
        const srt::FileResult result = srt::write_srt_file(path, text);
        _exit(!result.ok && result.error.startsWith(path + ": ") ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QCOMPARE(file_bytes(path), old_bytes);
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{"limited.srt"});
}

void TestSrtFile::backup_path_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("backup");
    QTest::newRow("plain") << "/a/b/film.srt"
                           << "/a/b/film.bak.srt";
    QTest::newRow("backup of a backup") << "/a/film.bak.srt"
                                        << "/a/film.bak.bak.srt";
    QTest::newRow(".srt in a folder name is left alone") << "/a/x.srt/film.srt"
                                                         << "/a/x.srt/film.bak.srt";
    QTest::newRow(".srt inside the file name is left alone") << "/a/x.srt.old.srt"
                                                             << "/a/x.srt.old.bak.srt";
    QTest::newRow("capital extension gets none") << "/a/film.SRT"
                                                 << "";
    QTest::newRow("other extension gets none") << "/a/film.txt"
                                               << "";
    QTest::newRow("folder named .srt, file without") << "/a/x.srt/film"
                                                     << "";
    QTest::newRow("relative") << "film.srt"
                              << "film.bak.srt";
}

void TestSrtFile::backup_path()
{
    QFETCH(QString, path);
    QFETCH(QString, backup);
    QCOMPARE(srt::backup_path_for(path), backup);
}

void TestSrtFile::copy_preserving_carries_bytes_mode_and_times()
{
    const QByteArray bytes("\xEF\xBB\xBF"
                           "1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n");
    const QString source = write_bytes_file("film.srt", bytes);
    const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther;
    QVERIFY(QFile::setPermissions(source, mode));
    {
        QFile file(source);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6, 789)), QFileDevice::FileModificationTime));
        QVERIFY(file.setFileTime(QDateTime(QDate(2002, 3, 4), QTime(5, 6, 7, 890)), QFileDevice::FileAccessTime));
    }
    const QString target = dir->filePath("film.bak.srt");
    const srt::FileResult result = srt::copy_file_preserving(source, target);
    QVERIFY2(result.ok, qPrintable(result.error));
    // Times first: reading the bytes moves the access time.
    QCOMPARE(QFileInfo(target).lastModified(), QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6, 789)));
    QCOMPARE(QFileInfo(target).lastRead(), QDateTime(QDate(2002, 3, 4), QTime(5, 6, 7, 890)));
    QCOMPARE(QFile::permissions(target) & 0x7077, mode & 0x7077);
    QCOMPARE(file_bytes(target), bytes);
}

void TestSrtFile::copy_preserving_refuses_existing_target()
{
    const QString source = write_bytes_file("film.srt", "new");
    const QString target = write_bytes_file("film.bak.srt", "old");
    const srt::FileResult result = srt::copy_file_preserving(source, target);
    QVERIFY(!result.ok);
    QVERIFY2(result.error.startsWith(target + ": "), qPrintable(result.error));
    QCOMPARE(file_bytes(target), QByteArray("old"));

    const QString unwritable = dir->filePath("plain/film.bak.srt");
    write_bytes_file("plain", "x");
    const srt::FileResult below_file = srt::copy_file_preserving(source, unwritable);
    QVERIFY(!below_file.ok);
    QVERIFY2(below_file.error.startsWith(unwritable + ": "), qPrintable(below_file.error));
}

void TestSrtFile::copy_preserving_of_read_only_file_as_ordinary_user()
{
    // Root may write to anything, so the copy runs as an ordinary user, in a folder that user may write to.
    QVERIFY(QFile::setPermissions(dir->path(), QFileDevice::Permissions(0x7777)));
    const QString source = write_bytes_file("film.srt", "read only\n");
    const auto read_only = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QVERIFY(QFile::setPermissions(source, read_only));
    const QString target = dir->filePath("film.bak.srt");
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(2);
        _exit(srt::copy_file_preserving(source, target).ok ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QCOMPARE(QFileInfo(target).lastModified(), QFileInfo(source).lastModified());
    QCOMPARE(QFile::permissions(target) & 0x7077, read_only & 0x7077);
    QCOMPARE(file_bytes(target), QByteArray("read only\n"));
}

void TestSrtFile::real_files_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<int>("entries"); // of a file that reads, worked out by hand from the reading rules
    QTest::addColumn<QString>("message");
    QTest::newRow("exo_typical") << "exo_typical.srt" << Outcome::reads << 3 << "";
    QTest::newRow("exo_empty") << "exo_empty.srt" << Outcome::reads << 0 << "";
    QTest::newRow("exo_typical_missing_sequence") << "exo_typical_missing_sequence.srt" << Outcome::reads << 2 << "";
    QTest::newRow("exo_typical_missing_timecode") << "exo_typical_missing_timecode.srt" << Outcome::reads << 3 << "";
    QTest::newRow("exo_typical_with_byte_order_mark")
        << "exo_typical_with_byte_order_mark.srt" << Outcome::reads << 3 << "";
    QTest::newRow("vidstack_broken-index-and-overlap")
        << "vidstack_broken-index-and-overlap.srt" << Outcome::reads << 7 << "";
    QTest::newRow("exo_typical_utf16be") << "exo_typical_utf16be.srt" << Outcome::fails << 0
                                         << "is UTF-16 encoded; only UTF-8 is read";
    QTest::newRow("pysrt_bom-utf-32-le") << "pysrt_bom-utf-32-le.srt" << Outcome::fails << 0
                                         << "is UTF-32 encoded; only UTF-8 is read";
    QTest::newRow("kdenlive_01-iso-8859-1")
        << "kdenlive_01-iso-8859-1.srt" << Outcome::fails << 0 << "not valid UTF-8 at byte";
    QTest::newRow("srt_gb2312") << "srt_gb2312.srt" << Outcome::fails << 0 << "not valid UTF-8 at byte";

    // Every other real file: read or rejected, parsed, written and parsed back.
    const QDir corpus(QStringLiteral(LYRANDEL_TEST_DATA "/corpus"));
    for (const QString &file : corpus.entryList({"*.srt"}, QDir::Files))
        QTest::newRow(qPrintable("any " + file)) << file << Outcome::either << 0 << "";
}

void TestSrtFile::real_files()
{
    QFETCH(QString, name);
    QFETCH(Outcome, outcome);
    QFETCH(int, entries);
    QFETCH(QString, message);
    const QString path = QStringLiteral(LYRANDEL_TEST_DATA "/corpus/") + name;
    QVERIFY(QFileInfo::exists(path));
    const srt::FileResult read = srt::read_srt_file(path);
    if (outcome == Outcome::fails || !read.ok) {
        QVERIFY2(!read.ok, "expected the read to fail");
        QVERIFY2(read.error.startsWith(path), qPrintable(read.error));
        QVERIFY2(read.error.contains(message), qPrintable(read.error));
        return;
    }
    QVERIFY2(!read.text.contains(u'\r') && !read.text.startsWith(QChar(0xFEFF)), "line ends or mark left in the text");
    const QList<SubtitleEntry> parsed = SRTParser::parse(read.text);
    if (outcome == Outcome::reads)
        QCOMPARE(parsed.size(), qsizetype(entries));
    const QString saved = dir->filePath("saved.srt");
    const QString text = SRTParser::to_string(parsed);
    QVERIFY(srt::write_srt_file(saved, text).ok);
    const srt::FileResult back = srt::read_srt_file(saved);
    QVERIFY2(back.ok, qPrintable(back.error));
    QCOMPARE(back.text, text);
    QCOMPARE(SRTParser::parse(back.text), test_support::negative_times_as_zero(parsed));
}

QTEST_GUILESS_MAIN(TestSrtFile)
#include "tst_srt_file.moc"
