// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#include "child_process.h"
#include "entry_support.h"
#include "file_support.h"
#include "srt_file.h"
#include "srt_file_platform.h"
#include "srt_parser.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using test_support::become_ordinary_user;
using test_support::ChildRun;
using test_support::file_bytes;
using test_support::run_in_child;

// What reading a real file must give.
enum class Outcome { reads, fails, either };
// A test table keeps its cells as QVariant, so the enum has to be a known metatype before it can
// be the type of a column. The macro must stand at global scope, outside the unnamed namespace
// below.
Q_DECLARE_METATYPE(Outcome)

namespace {

// Flattens a result into bytes, because a child process can hand its parent no more than that.
// Tests compare the whole string, so the prefix and the error text together prove the outcome:
// "failed: " followed by the path, a colon and the reason.
QByteArray report_of(const srt::FileResult &result)
{
    return (result.ok ? "ok: " : "failed: ") + result.error.toUtf8();
}

// A sparse file of size bytes that begins with head.
void make_sparse_file(const QString &path, const QByteArray &head, qint64 size)
{
    // Growing the file with resize writes no data, so on file systems that support it a file of 64
    // MiB takes almost no disk space. Everything after head reads as NUL bytes, which matters to
    // tests that compare the text or depend on the encoding check.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(head) != head.size() || !file.resize(size))
        qFatal("cannot make %s", qPrintable(path));
}

// The unit for address space and file size limits, and also the length of the pieces a read works
// in. The rows that place a sequence or a line end across two pieces miss the boundary if the
// reader's piece size changes and this does not.
constexpr qsizetype mebibyte = 1024 * 1024;

// Every other byte NUL: ASCII text as UTF-16 without a byte-order mark.
QByteArray utf16_without_mark(const QString &text, bool big_endian)
{
    // Each character is cut to its low byte, so the text must lie within Latin-1. Applied twice in
    // little-endian order it gives UTF-32 LE: "1" becomes 31 00, and those two characters become
    // 31 00 00 00.
    QByteArray bytes;
    for (QChar c : text) {
        const char code = char(c.unicode());
        bytes += big_endian ? QByteArray(1, '\0') + code : code + QByteArray(1, '\0');
    }
    return bytes;
}

const QString ascii_document =
    QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nHello\n\n2\n00:00:03,000 --> 00:00:04,000\nworld\n");

// A document of entries of two lines each, as a film's subtitles are, in the given lines' script.
QString document_of(int entries, const QString &first_line, const QString &second_line)
{
    // Entry i starts at i times 3000 ms and lasts 2500 ms, so entry 1 runs from 3000 to 5500 and
    // entry 2 starts at 6000. The entries are in order, with 500 ms between neighbours.
    QList<SubtitleEntry> list;
    for (int i = 1; i <= entries; ++i)
        list.append(SubtitleEntry(i, i * 3000, i * 3000 + 2500, first_line + u'\n' + second_line));
    return SRTParser::to_string(list);
}

// Sixty entries make the text longer than 4096 bytes in each wide encoding, so the part of the
// file that decides the encoding is filled with real content. The row builder checks this for the
// UTF-16 LE form.
const QString russian = document_of(60, QString::fromUtf8("Здравствуйте, многоуважаемые телезрители!"),
                                    QString::fromUtf8("Сегодняшняя передача посвящена путешествиям."));
const QString japanese =
    document_of(60, QString::fromUtf8("今日はいい天気ですね。"), QString::fromUtf8("そうですね、散歩に行きましょう。"));

QByteArray encoded(const QString &text, QStringConverter::Encoding encoding)
{
    QStringEncoder encoder(encoding); // writes no byte-order mark
    return encoder.encode(text);
}

// The encodings a file may come in without a byte-order mark, with the name the refusal gives.
struct WideForm
{
    const char *name;
    QStringConverter::Encoding encoding;
    // Both byte orders of an encoding share one name here, because the refusal does not tell them
    // apart. The expected messages are built from this field, while the name field labels the
    // rows.
    const char *refused_as;
};
constexpr WideForm wide_forms[] = {{"UTF-16 LE", QStringConverter::Utf16LE, "UTF-16"},
                                   {"UTF-16 BE", QStringConverter::Utf16BE, "UTF-16"},
                                   {"UTF-32 LE", QStringConverter::Utf32LE, "UTF-32"},
                                   {"UTF-32 BE", QStringConverter::Utf32BE, "UTF-32"}};

// Every file under the test data, and under the shared corpus of real files when the checkout has one beside it.
QStringList all_data_files()
{
    // A root that does not exist gives an iterator with no entries, so the shared corpus may be
    // absent without an error. There is no name filter: hidden files and files with other
    // extensions are returned too, and callers must sort out which are UTF-8.
    QStringList files;
    for (const QString &root :
         {QStringLiteral(LYRANDEL_TEST_DATA), QStringLiteral(LYRANDEL_TEST_DATA "/../../../shared/corpus/real")}) {
        for (QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
            files << it.next();
    }
    return files;
}

bool is_utf8(const QByteArray &bytes)
{
    QStringDecoder strict(QStringDecoder::Utf8);
    // The decoder works lazily: decode returns a proxy, and the conversion to QString is what runs
    // it. Dropping the apparently unused variable would leave hasError with nothing to report, and
    // every file would count as UTF-8.
    const QString decoded = strict.decode(bytes);
    return !strict.hasError();
}

void set_modified(const QString &path, const QDateTime &time)
{
    // ReadWrite keeps the content, where WriteOnly alone would truncate the file. Setting the time
    // must be the last thing done to the file, since a later write would move it again.
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.setFileTime(time, QFileDevice::FileModificationTime))
        qFatal("cannot set the time of %s", qPrintable(path));
}

// copy_file_preserving of the file at source, opened for reading as make_backup_once opens it.
srt::FileResult copied_preserving(const QString &source, const QString &target)
{
    // The copy takes a file that is already open, so this helper does the opening that the caller
    // normally does. When the open fails, just the error is filled in, which relies on a fresh
    // FileResult counting as not ok.
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly)) {
        srt::FileResult failed;
        failed.error = source + QStringLiteral(": ") + input.errorString();
        return failed;
    }
    return srt::copy_file_preserving(input, source, target);
}

} // namespace

// Exercises reading, writing, backing up and stamping of SRT files against the real file system.
// Slots ending in _data fill the table of the slot of the same name, which then runs once per row
// in a fresh folder. Whatever could hang, run out of memory or need a process limit or another
// user runs in a child process, so that neither the limit nor the hang reaches the remaining
// tests.
class TestSrtFile : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each row of a table, so no row
    // sees files left by another.
    void init();

    void read_line_ends_data();
    void read_line_ends();
    void read_drops_byte_order_mark();
    void read_rejects_data();
    void read_rejects();
    void read_fails_on_file_system_errors_data();
    void read_fails_on_file_system_errors();
    void read_refuses_what_is_not_a_file_data();
    void read_refuses_what_is_not_a_file();
    void read_refuses_file_above_size_limit();
    void read_takes_file_at_size_limit();
    void read_runs_out_of_memory_without_abort_data();
    void read_runs_out_of_memory_without_abort();
    void utf8_real_files_read();
    void read_refuses_wide_text_in_any_script_data();
    void read_refuses_wide_text_in_any_script();
    void real_files_in_wide_encodings_refused_data();
    void real_files_in_wide_encodings_refused();
    void no_valid_utf8_file_refused();
    void utf8_with_a_few_nuls_read_data();
    void utf8_with_a_few_nuls_read();
    void open_never_waits_data();
    void open_never_waits();
    void file_swapped_for_named_pipe_never_holds_backup_or_read();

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
    void write_in_read_only_folder_as_ordinary_user();
    void write_as_root_keeps_mode_owner_and_group();

    void backup_path_data();
    void backup_path();
    void copy_preserving_carries_bytes_mode_and_times();
    void copy_preserving_refuses_existing_target();
    void copy_preserving_of_read_only_file_as_ordinary_user();
    void copy_preserving_keeps_read_only_bits_whoever_copies();
    void backup_once_data();
    void backup_once();
    void backup_once_refuses_what_is_not_a_file();
    void backup_stops_when_file_grows_past_limit();
    void backup_write_failure_names_system_reason();

    void look_at_file_tells_what_changed_data();
    void look_at_file_tells_what_changed();
    void look_at_file_tells_blank_files_data();
    void look_at_file_tells_blank_files();

    void real_files_data();
    void real_files();

private:
    QString write_bytes_file(const QString &name, const QByteArray &bytes);
    // Returns nothing because the QVERIFY and QCOMPARE macros in its body expand to a plain
    // return. The path therefore comes back through the reference, and a caller has to ask whether
    // the test has failed.
    void make_kind(const QString &kind, QString &path);

    // Owns the folder of the current row. Replacing the pointer deletes the previous folder with
    // its contents, so a test that takes write permission away from a folder inside it must give
    // the permission back.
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
    // qFatal stands in for QVERIFY here: the macro's plain return would not compile in a function
    // that returns a string. An existing file of the same name is replaced, which the tests that
    // alter a document after reading it rely on.
    if (!test_support::write_file(path, bytes))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Makes in the test's folder what the rows name (a named pipe, a link to one, a socket, the folder itself or a small
// file) and sets path to it; any other kind is a path of its own, such as /dev/zero.
void TestSrtFile::make_kind(const QString &kind, QString &path)
{
    // The default for kinds that are paths already, such as /dev/zero; the branches below
    // overwrite it. A misspelled kind would also pass through as a relative path.
    path = kind;
    if (kind == "fifo" || kind == "link to fifo") {
        path = dir->filePath("x.srt");
        // Nothing ever opens this pipe for writing, so a plain blocking open for reading would
        // wait for ever. That is what makes it a fitting trap for code that opens before it looks.
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0644), 0);
        if (kind == "link to fifo") {
            QVERIFY(QFile::link(path, dir->filePath("link.srt")));
            path = dir->filePath("link.srt");
        }
    } else if (kind == "socket") {
        path = dir->filePath("s.srt");
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        // The comparison is strict so that at least one byte of the zeroed sun_path stays behind
        // the name as its terminator. A long temporary path fails here rather than being cut to
        // another name.
        QVERIFY(size_t(name.size()) < sizeof address.sun_path);
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        QCOMPARE(bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
        // bind has created the socket's entry in the folder, and closing the descriptor does not
        // remove it. The path still names a socket, which is all the test needs.
        close(fd);
    } else if (kind == "folder") {
        path = dir->path();
    } else if (kind == "file") {
        path = write_bytes_file("x.srt", "1\n");
    }
}

void TestSrtFile::read_line_ends_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // The form that a correct read gives for the first four rows. The same two entries are written
    // with LF, CR LF, CR and a mixture, and all must end up as this one text.
    const QString lf = QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nA\n\n2\n00:00:03,000 --> 00:00:04,000\nB\n");
    QTest::newRow("LF") << lf.toUtf8() << lf;
    QTest::newRow("CR LF") << QString(lf).replace("\n", "\r\n").toUtf8() << lf;
    QTest::newRow("CR") << QString(lf).replace("\n", "\r").toUtf8() << lf;
    QTest::newRow("mixed") << QByteArray("1\r\n00:00:01,000 --> 00:00:02,000\rA\n\r\n2\r00:00:03,000 --> "
                                         "00:00:04,000\nB\r\n")
                           << lf;
    // The first CR is not followed by LF, so it ends a line alone; the second pairs with the LF.
    // Treating the three bytes as one line end would lose the blank line and give "a\nb".
    QTest::newRow("CR CR LF is two line ends") << QByteArray("a\r\r\nb") << "a\n\nb";
    QTest::newRow("CR at the very end") << QByteArray("a\r") << "a\n";
    QTest::newRow("empty file") << QByteArray() << "";
    // The second mark is content and stays as U+FEFF in front of the number. The literal is split
    // before "1" because a hexadecimal escape takes as many hex digits as follow it and would
    // swallow the digit.
    QTest::newRow("only the first byte-order mark is dropped") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"
                                                                             "1\n")
                                                               << QString(QChar(0xFEFF)) + "1\n";
    QTest::newRow("byte-order mark alone") << QByteArray("\xEF\xBB\xBF") << "";
    QTest::newRow("non-ASCII kept") << QByteArray("\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80") << QString::fromUtf8("é日😀");
    // The length is given because a C string would end at the NUL. The count is 2 for the number
    // line, 30 for the time line with its line end, and 4 for A, NUL, B and LF: 36 in all.
    QTest::newRow("a stray NUL is kept") << QByteArray("1\n00:00:01,000 --> 00:00:02,000\nA\0B\n", 36)
                                         << QString::fromUtf16(u"1\n00:00:01,000 --> 00:00:02,000\nA\0B\n", 36);
    // The 4096 letters fill the part of the file that decides the encoding, so the NULs behind
    // them must come through as text. Latin-1 decoding turns each byte into the character of the
    // same value, which gives the expected string.
    QTest::newRow("a NUL in every other byte after the first 4 KiB")
        << QByteArray(4096, 'a') + utf16_without_mark(ascii_document, false)
        << QString(4096, u'a') + QString::fromLatin1(utf16_without_mark(ascii_document, false));
    // The file is read in pieces of 1 MiB: sequences and line ends that straddle two pieces read whole.
    const QByteArray before_mark(mebibyte - 1, 'a');
    // With 1,048,575 letters in front, C3 is the last byte of the first piece and A9 the first of
    // the second. The decoder must carry the half sequence over. The CR that ends the file must
    // still become a line feed.
    QTest::newRow("a sequence across two pieces")
        << before_mark + "\xC3\xA9\r" << QString(before_mark) + QString::fromUtf8("é\n");
    // Here the CR closes the first piece and the LF opens the second. A reader that converted each
    // piece by itself would give two line ends instead of one.
    QTest::newRow("CR LF across two pieces") << before_mark + "\r\nb" << QString(before_mark) + QStringLiteral("\nb");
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
    // Goes one step further than the text comparison: the first entry, whose number stood directly
    // behind the mark, must be parsed with its number 1 and its times of 1000 and 2000 ms.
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
    // These bytes would decode to U+110000, one past the last code point. F4 is a valid lead byte
    // in itself, so the second byte has to be judged together with it.
    QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << "not valid UTF-8 at byte 0 (line 1)";
    QTest::newRow("F5 lead byte") << QByteArray("\xF5\x80\x80\x80") << "not valid UTF-8 at byte 0 (line 1)";
    QTest::newRow("lone continuation byte") << QByteArray("a\n\x80") << "not valid UTF-8 at byte 2 (line 2)";
    QTest::newRow("truncated at the end") << QByteArray("abc\xE6\x97") << "not valid UTF-8 at byte 3 (line 1)";
    // The offset is that of the lead byte at which the broken sequence starts, not of the byte
    // that fails to continue it. The truncated row above follows the same rule: byte 3, where E6
    // stands, and not the end of the file.
    QTest::newRow("bad continuation") << QByteArray("\xE6\x41\x41") << "not valid UTF-8 at byte 0 (line 1)";
    // A file with a mark is refused with "is UTF-16", while the rows without one expect "looks
    // UTF-16", since there the encoding is inferred from the content. The explicit size keeps the
    // NUL bytes in the array.
    QTest::newRow("UTF-16 LE") << QByteArray("\xFF\xFE"
                                             "1\0\n\0",
                                             6)
                               << "is UTF-16 encoded; only UTF-8 is read";
    QTest::newRow("UTF-16 BE") << QByteArray("\xFE\xFF\0"
                                             "1",
                                             4)
                               << "is UTF-16 encoded; only UTF-8 is read";
    // The UTF-32 LE mark, FF FE 00 00, begins with the two bytes of the UTF-16 LE mark. The longer
    // mark has to be tried first, or this file would be reported as UTF-16.
    QTest::newRow("UTF-32 LE") << QByteArray("\xFF\xFE\0\0"
                                             "1\0\0\0",
                                             8)
                               << "is UTF-32 encoded; only UTF-8 is read";
    QTest::newRow("UTF-32 BE") << QByteArray("\0\0\xFE\xFF\0\0\0"
                                             "1",
                                             8)
                               << "is UTF-32 encoded; only UTF-8 is read";
    // Without a mark these are valid UTF-8 full of NULs, which no SRT text holds.
    QTest::newRow("UTF-16 LE without mark")
        << utf16_without_mark(ascii_document, false) << "looks UTF-16 encoded; only UTF-8 is read";
    QTest::newRow("UTF-16 BE without mark")
        << utf16_without_mark(ascii_document, true) << "looks UTF-16 encoded; only UTF-8 is read";
    // Four bytes must be enough to recognise the encoding, so the check cannot insist on a full 4
    // KiB or on a minimum length above this.
    QTest::newRow("UTF-16 of two characters") << QByteArray("1\0\n\0", 4) << "looks UTF-16 encoded; only UTF-8 is read";
    QTest::newRow("UTF-32 LE without mark")
        << utf16_without_mark(QString::fromLatin1(utf16_without_mark(ascii_document, false)), false)
        << "looks UTF-32 encoded; only UTF-8 is read";
    // The bad byte lies ten bytes into the second piece. Its reported offset, 1,048,586, counts
    // from the start of the file, so the reader has to add the length of the pieces it has already
    // passed.
    QTest::newRow("invalid byte in the second piece")
        << QByteArray(mebibyte + 10, 'a') + "\xFF"
        << QStringLiteral("not valid UTF-8 at byte %1 (line 1)").arg(mebibyte + 10);
    // The letters take offsets 0 to 1,048,574, CR is at 1,048,575, LF at 1,048,576 and the bad
    // byte at 1,048,577. The line must be 2: a CR LF split between two pieces still counts as one
    // line end.
    QTest::newRow("invalid byte after a CR LF across two pieces")
        << QByteArray(mebibyte - 1, 'a') + "\r\n\xFF"
        << QStringLiteral("not valid UTF-8 at byte %1 (line 2)").arg(mebibyte + 1);
    // The two entry lines and the blank line take 35 bytes; with 3000 NULs that makes 3035, and
    // 1061 letters fill it up to exactly 4096. The numbers in the expected message come from this
    // sum.
    QByteArray nul_heavy = "1\n00:00:01,000 --> 00:00:02,000\nA\n\n" + QByteArray(3000, '\0');
    nul_heavy += QByteArray(4096 - nul_heavy.size(), 'b');
    QTest::newRow("UTF-8 with 3,000 NULs in its first 4 KiB")
        << nul_heavy << "3000 of its first 4096 bytes are NUL, which SRT text never holds; it is not a text file";
    // E6 is the last byte of the first piece, and the byte that shows it to be broken comes with
    // the second. The offset reported must still point back into the first piece.
    QTest::newRow("sequence cut off at the end of the first piece")
        << QByteArray(mebibyte - 1, 'a') + "\xE6\x41"
        << QStringLiteral("not valid UTF-8 at byte %1 (line 1)").arg(mebibyte - 1);
}

// Also serves as the body of the two wide encoding tests, whose tables have the same two columns.
// The failed result must hold no text, so that a caller cannot mistake the part decoded before the
// error for a document.
void TestSrtFile::read_rejects()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    const QString path = write_bytes_file("bad.srt", bytes);
    const srt::FileResult result = srt::read_srt_file(path);
    QVERIFY(!result.ok);
    QVERIFY(result.text.isEmpty());
    // The message is checked at both ends, leaving the separator between path and reason open. The
    // path in front tells the user which file was refused.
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
    // The system's wording for this case is not pinned down: every string contains the empty one.
    // The size check in the test still demands that some reason follows the path and its colon.
    QTest::newRow("below a regular file") << "plain/x.srt"
                                          << "";
}

void TestSrtFile::read_fails_on_file_system_errors()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    // Both the folder and the regular file exist in every row, so the rows differ in the name
    // alone. For the missing file this also shows that its neighbours do not matter.
    QVERIFY(QDir(dir->path()).mkdir("folder.srt"));
    write_bytes_file("plain", "x");
    const QString path = dir->filePath(name);
    const srt::FileResult result = srt::read_srt_file(path);
    QVERIFY(!result.ok);
    QVERIFY2(result.error.startsWith(path + ": "), qPrintable(result.error));
    QVERIFY2(result.error.size() > path.size() + 2, qPrintable(result.error));
    QVERIFY2(result.error.contains(message), qPrintable(result.error));
}

void TestSrtFile::read_refuses_what_is_not_a_file_data()
{
    QTest::addColumn<QString>("kind"); // what the thing at the path is
    QTest::addColumn<QString>("message");
    QTest::newRow("named pipe without a writer") << "fifo"
                                                 << "is a named pipe (FIFO), not a file";
    QTest::newRow("symbolic link to a named pipe") << "link to fifo"
                                                   << "is a named pipe (FIFO), not a file";
    QTest::newRow("/dev/zero") << "/dev/zero"
                               << "is a character device, not a file";
    QTest::newRow("socket") << "socket"
                            << "is a socket, not a file";
}

void TestSrtFile::read_refuses_what_is_not_a_file()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QString path;
    make_kind(kind, path);
    // A failed check inside make_kind leaves that helper but not this function. Without this test
    // the child would run on a path that was never made, and a second, misleading failure would
    // follow.
    if (QTest::currentTestFailed())
        return;
    // The listing before and after must match, so a refused read leaves nothing behind and removes
    // nothing. The System filter is needed because QDir leaves pipes, sockets and dangling links
    // out otherwise.
    const QStringList before = QDir(dir->path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);

    // A read that waited for a writer, or read /dev/zero without end, would hang: the child's alarm ends it.
    const ChildRun run = run_in_child([&path] { return report_of(srt::read_srt_file(path)); },
                                      [] {
                                          // Caps the child's address space at 2 GiB. A read that
                                          // swallowed /dev/zero would hit this cap instead of
                                          // using up the memory of the machine before the alarm
                                          // came.
                                          const rlimit memory{rlim_t(2) << 30, rlim_t(2) << 30};
                                          return setrlimit(RLIMIT_AS, &memory) == 0;
                                      });
    QVERIFY2(run.exited, run.report.constData());
    QCOMPARE(QString::fromUtf8(run.report), "failed: " + path + ": " + message);
    QCOMPARE(QDir(dir->path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), before);
}

void TestSrtFile::read_refuses_file_above_size_limit()
{
    const QString path = dir->filePath("film.srt");
    // One byte above the limit, to catch a comparison that is off by one together with the test
    // below, which uses exactly the limit. The expected numbers are 64 times 1,048,576, which is
    // 67,108,864, and one more.
    make_sparse_file(path, "1\n00:00:01,000 --> 00:00:02,000\nA film picked by mistake\n", srt::max_file_size + 1);
    const srt::FileResult result = srt::read_srt_file(path);
    QVERIFY(!result.ok);
    QVERIFY(result.text.isEmpty());
    QCOMPARE(result.error, path + QStringLiteral(": the file is 67108865 bytes, more than the limit of 67108864 "
                                                 "bytes (64 MiB)"));
}

void TestSrtFile::read_takes_file_at_size_limit()
{
    const QString path = dir->filePath("large.srt");
    // The NULs of the sparse part must not start within the first 4 KiB, or the file would be
    // refused as not being text. With 4096 letters in front, the size is the one thing being
    // tested.
    const QByteArray head(4096, 'x');
    make_sparse_file(path, head, srt::max_file_size);
    const srt::FileResult result = srt::read_srt_file(path);
    QVERIFY2(result.ok, qPrintable(result.error));
    // Each byte is a letter or a NUL and becomes one character, so the text has as many characters
    // as the file has bytes. A read that stopped at the first NUL would fail here.
    QCOMPARE(result.text.size(), qsizetype(srt::max_file_size));
    QVERIFY(result.text.startsWith(QString::fromLatin1(head) + QChar(0)));
}

void TestSrtFile::read_runs_out_of_memory_without_abort_data()
{
    QTest::addColumn<QByteArray>("head"); // the first bytes of a 60 MB file; the rest is NUL
    QTest::addColumn<QString>("message");
    // The bad byte is in the first piece, so the answer must be the one about the encoding even
    // though memory is scarce. A reader that made room for the whole text first would report the
    // lack of memory instead.
    QTest::newRow("invalid from the first byte") << QByteArray("\xFF") << "not valid UTF-8 at byte 0 (line 1)";
    QTest::newRow("valid, more than the memory left") << QByteArray(4096, 'a') << "not enough memory to read the file";
}

void TestSrtFile::read_runs_out_of_memory_without_abort()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer reserves far more address space than any limit this test could set");
#endif
    QFETCH(QByteArray, head);
    QFETCH(QString, message);
    const QString path = dir->filePath("big.srt");
    // Below the limit of 67,108,864 bytes, so the size check does not answer first. As text it
    // needs two bytes for each character, about 120 MB, against the 40 MiB the child is allowed to
    // add.
    make_sparse_file(path, head, 60'000'000);
    // The child may take 40 MiB more address space than it holds: enough for the pieces of a read, not for the text.
    const ChildRun run = run_in_child([&path] { return report_of(srt::read_srt_file(path)); },
                                      [] {
                                          QFile statm(QStringLiteral("/proc/self/statm"));
                                          if (!statm.open(QIODevice::ReadOnly))
                                              return false;
                                          // The first field of statm is the size of the process's
                                          // address space in pages; multiplied by the page size it
                                          // gives bytes. The limit has to be relative to it,
                                          // because the libraries loaded already take an amount
                                          // that differs between machines.
                                          const rlim_t held = statm.readAll().split(' ').value(0).toULongLong() *
                                                              rlim_t(sysconf(_SC_PAGESIZE));
                                          const rlimit memory{held + 40 * mebibyte, held + 40 * mebibyte};
                                          // The check of held catches a statm that could not be
                                          // parsed, which converts to 0. The limit would then lie
                                          // below what the process already uses, and the outcome
                                          // would say nothing about the read.
                                          return held > 0 && setrlimit(RLIMIT_AS, &memory) == 0;
                                      });
    QVERIFY2(run.exited, run.report.constData());
    QCOMPARE(QString::fromUtf8(run.report), "failed: " + path + ": " + message);
}

void TestSrtFile::utf8_real_files_read()
{
    // No real UTF-8 file may be taken for UTF-16 or UTF-32 without a mark.
    QStringDecoder strict(QStringDecoder::Utf8);
    const QDir corpus(QStringLiteral(LYRANDEL_TEST_DATA "/corpus"));
    int utf8_files = 0;
    for (const QString &name : corpus.entryList({"*.srt"}, QDir::Files)) {
        const QByteArray bytes = file_bytes(corpus.filePath(name));
        const QString decoded = strict.decode(bytes);
        if (strict.hasError()) {
            // The decoder lives across the loop and keeps its error flag. Without the reset, all
            // files after the first invalid one would be skipped as well.
            strict.resetState();
            continue;
        }
        ++utf8_files;
        const srt::FileResult result = srt::read_srt_file(corpus.filePath(name));
        QVERIFY2(result.ok, qPrintable(result.error));
    }
    // Guards against passing without testing anything: an empty or misplaced corpus folder would
    // make the loop above run zero times.
    QVERIFY2(utf8_files >= 40, qPrintable(QString::number(utf8_files)));
}

void TestSrtFile::read_refuses_wide_text_in_any_script_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    for (const WideForm &form : wide_forms) {
        const QString message = QStringLiteral("looks %1 encoded; only UTF-8 is read").arg(form.refused_as);
        QTest::addRow("Russian in %s", form.name) << encoded(russian, form.encoding) << message;
        QTest::addRow("Japanese in %s", form.name) << encoded(japanese, form.encoding) << message;
    }
    // Cyrillic letters take the bytes 0x10 to 0x51 and a 0x04 beside them: no byte reaches 0x80, so the file is
    // valid UTF-8, and the NULs of the number and time lines fill less than half of its odd places.
    const QByteArray stealthy = encoded(russian, QStringConverter::Utf16LE);
    QVERIFY(stealthy.size() > 4096);
    QVERIFY(std::all_of(stealthy.cbegin(), stealthy.cend(), [](char c) { return uchar(c) < 0x80; }));
    // In little-endian order the high byte of each character has an odd offset: it is 04 for a
    // Cyrillic letter and NUL for ASCII. The first 4096 bytes have 2048 odd places, and fewer than
    // 1024 of them may be NUL.
    qsizetype odd_nuls = 0;
    for (qsizetype i = 1; i < 4096; i += 2)
        odd_nuls += stealthy[i] == '\0' ? 1 : 0;
    QVERIFY2(2 * odd_nuls < 2048, qPrintable(QString::number(odd_nuls)));
}

void TestSrtFile::read_refuses_wide_text_in_any_script()
{
    // QFETCH looks columns up by name in the current row, so the checks can be shared by a plain
    // call as long as the table has columns named bytes and message.
    read_rejects();
}

void TestSrtFile::real_files_in_wide_encodings_refused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    const QDir corpus(QStringLiteral(LYRANDEL_TEST_DATA "/corpus"));
    int files = 0;
    for (const QString &name : corpus.entryList({"*.srt"}, QDir::Files)) {
        QByteArray bytes = file_bytes(corpus.filePath(name));
        // The mark would otherwise become U+FEFF in the text and be encoded as the mark of the
        // wide form. The file would then be refused with "is" instead of the "looks" these rows
        // expect.
        if (bytes.startsWith("\xEF\xBB\xBF"))
            bytes = bytes.sliced(3);
        // A file with no line end in its first 1,000 characters gives too little to tell any encoding by.
        const QString text = QString::fromUtf8(bytes);
        // 1,000 characters in UTF-32 take 4000 bytes, just within the 4 KiB that decide the
        // encoding. The decoded text is of use just when the bytes are valid, which the first half
        // of the condition makes sure of.
        if (!is_utf8(bytes) || !text.first(qMin(text.size(), 1000)).contains(u'\n'))
            continue;
        ++files;
        for (const WideForm &form : wide_forms) {
            QTest::addRow("%s in %s", qPrintable(name), form.name)
                << encoded(text, form.encoding)
                << QStringLiteral("looks %1 encoded; only UTF-8 is read").arg(form.refused_as);
        }
    }
    QVERIFY2(files >= 40, qPrintable(QString::number(files)));
}

void TestSrtFile::real_files_in_wide_encodings_refused()
{
    read_rejects();
}

void TestSrtFile::utf8_with_a_few_nuls_read_data()
{
    // Valid UTF-8 SRT files of some 22 KB, each with one to three NUL bytes, the first right after a line feed, where
    // a wide reading would see a line end of UTF-16 or UTF-32.
    QTest::addColumn<QByteArray>("bytes");
    const QStringList words = {"the",  "night", "caf\u00E9",    "\u041F\u0440\u0438\u0432\u0435\u0442",
                               "went", "home",  "\u65E5\u672C", "stay",
                               "here", "with",  "me",           "now"};
    for (int file = 0; file < 400; ++file) {
        // Seeding with the row's number makes each file the same in every run, so a failing row
        // can be run again by itself and gives the same bytes.
        QRandomGenerator random(static_cast<quint32>(file));
        QString text;
        for (int i = 1; text.size() < 20'000; ++i) {
            QStringList line;
            for (int w = 1 + random.bounded(8); w > 0; --w)
                line << words[random.bounded(int(words.size()))];
            // The minute is used in both times, and start and end share the second, so each entry
            // lasts half a second: entry 61 runs from 00:01:01,000 to 00:01:01,500. The size in
            // the loop counts characters; in bytes the text is longer, because some words are not
            // ASCII.
            text += QStringLiteral("%1\n00:%2:%3,000 --> 00:%2:%4,500\n%5\n\n")
                        .arg(i)
                        .arg(i / 60 % 60, 2, 10, QChar(u'0'))
                        .arg(i % 60, 2, 10, QChar(u'0'))
                        .arg(i % 60, 2, 10, QChar(u'0'))
                        .arg(line.join(u' '));
        }
        QByteArray bytes = text.toUtf8();
        // Within the first 4 KiB, which decide the encoding.
        qsizetype after_line_feed = bytes.indexOf('\n', random.bounded(4000)) + 1;
        // The search starts somewhere in the first 4000 bytes and the NUL goes right behind the
        // line feed it finds. LF followed by NUL is exactly how a line end looks in UTF-16 LE.
        bytes.insert(after_line_feed, '\0');
        // The others anywhere between two characters.
        for (int more = random.bounded(3); more > 0; --more) {
            qsizetype at = random.bounded(4096);
            // Bytes of the form 10xxxxxx continue a character. A NUL put in front of one would
            // split the character and make the file invalid: between C3 and A9, for example.
            // Stepping forward ends at the next character's first byte, long before the end of a
            // file of over 20,000 bytes.
            while ((uchar(bytes[at]) & 0xC0) == 0x80)
                ++at;
            bytes.insert(at, '\0');
        }
        QTest::addRow("file %d, %d bytes, NUL at %lld", file, int(bytes.size()), qint64(after_line_feed)) << bytes;
    }
}

void TestSrtFile::utf8_with_a_few_nuls_read()
{
    QFETCH(QByteArray, bytes);
    const QString path = write_bytes_file("nuls.srt", bytes);
    const srt::FileResult result = srt::read_srt_file(path);
    QVERIFY2(result.ok, qPrintable(result.error));
    // The files hold no CR and no byte-order mark, so a read has nothing to convert and the plain
    // decoding is the exact text expected, NULs included.
    QCOMPARE(result.text, QString::fromUtf8(bytes));
}

void TestSrtFile::no_valid_utf8_file_refused()
{
    int utf8_files = 0;
    for (const QString &path : all_data_files()) {
        if (!is_utf8(file_bytes(path)))
            continue;
        ++utf8_files;
        const srt::FileResult result = srt::read_srt_file(path);
        QVERIFY2(result.ok, qPrintable(result.error));
    }
    // The bound is higher than that of the corpus test because this one walks the whole test data
    // folder. It fails if the walk finds too few files to prove anything.
    QVERIFY2(utf8_files >= 45, qPrintable(QString::number(utf8_files)));
}

void TestSrtFile::open_never_waits_data()
{
    QTest::addColumn<QString>("kind"); // what stands at the path
    QTest::addColumn<QString>("found");
    QTest::newRow("named pipe without a writer") << "fifo"
                                                 << "a named pipe (FIFO)";
    QTest::newRow("symbolic link to a named pipe") << "link to fifo"
                                                   << "a named pipe (FIFO)";
    QTest::newRow("/dev/zero") << "/dev/zero"
                               << "a character device";
    QTest::newRow("folder") << "folder"
                            << "a folder";
    QTest::newRow("regular file") << "file"
                                  << "";
}

void TestSrtFile::open_never_waits()
{
    QFETCH(QString, kind);
    QFETCH(QString, found);
    QString path;
    make_kind(kind, path);
    if (QTest::currentTestFailed())
        return;
    // The descriptor is opened before anything is known of the file: an open that waited would end in the alarm.
    const ChildRun run = run_in_child(
        [&path] {
            QFile file;
            const srt::platform::Opened opened = srt::platform::open_for_reading(path, file);
            // The content is read through the QFile that the open filled in, which shows that the
            // descriptor is usable and not merely reported as open. The reason is appended in both
            // cases, so the exact comparison below also demands that it is empty.
            return (opened.ok ? "ok " + file.readAll() : "refused " + opened.kind.toUtf8()) + opened.reason.toUtf8();
        },
        {}, 10);
    QVERIFY2(run.exited, run.report.constData());
    // An empty found column marks the row that must open; "1\n" is what make_kind wrote into that
    // file. The other rows must name the kind of thing found instead.
    QCOMPARE(QString::fromUtf8(run.report), found.isEmpty() ? QStringLiteral("ok 1\n") : "refused " + found);
}

void TestSrtFile::file_swapped_for_named_pipe_never_holds_backup_or_read()
{
    // Another program swaps the file for a symbolic link to a named pipe without a writer, and back, as fast as it
    // can. Every backup and read either takes the file or refuses the pipe; a check of the path before the open
    // would now and then open the pipe and wait for ever, which ends the child in its alarm. The trials go on until
    // the swaps have put each of the two in front of the reader often enough, however a loaded machine schedules
    // the two threads, within a time bound rather than a number of trials.
    const QByteArray bytes = "1\n00:00:01,000 --> 00:00:02,000\nA\n";
    // The document stays under this name throughout and is hard-linked into place, so the swapping
    // never has to write its content. A reader that gets the file therefore gets it whole.
    const QString regular = write_bytes_file("regular", bytes);
    const QString fifo = dir->filePath("fifo");
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const QString path = dir->filePath("x.srt");
    QVERIFY(QFile::link(fifo, path));
    const QString refused = path + ": is a named pipe (FIFO), not a file";
    constexpr int enough = 1000;
    constexpr qint64 bound_ms = 45'000;

    const ChildRun run = run_in_child(
        [&] {
            std::atomic<bool> stop{false};
            std::thread swapper([&] {
                const QByteArray target = QFile::encodeName(path);
                const QByteArray spare = QFile::encodeName(dir->filePath("spare"));
                // Odd rounds prepare a symbolic link to the pipe, even rounds a hard link to the
                // document. The name is built as a spare and moved over the target with rename,
                // which replaces it atomically, so the path is never missing. The spare is
                // unlinked first because neither call takes a name that exists.
                for (int i = 0; !stop; ++i) {
                    ::unlink(spare.constData());
                    const bool made = i % 2 ? ::symlink(QFile::encodeName(fifo).constData(), spare.constData()) == 0
                                            : ::link(QFile::encodeName(regular).constData(), spare.constData()) == 0;
                    if (made)
                        ::rename(spare.constData(), target.constData());
                }
            });
            int taken = 0;
            int refusals = 0;
            QByteArray other;
            const QDeadlineTimer bound(bound_ms);
            // Runs until 1000 whole reads and 1000 refusals have been counted or 45 seconds are
            // over. A round adds at most one to taken and up to two to refusals, since backup and
            // read can each be refused.
            while ((taken < enough || refusals < enough) && !bound.hasExpired()) {
                const srt::BackupResult backup = srt::make_backup_once(path);
                // The backup has to go before the next round. With one in place, make_backup_once
                // makes no other, and the copying under test would happen just once.
                if (!backup.path.isEmpty())
                    QFile::remove(backup.path);
                const srt::FileResult read = srt::read_srt_file(path);
                // Three outcomes are told apart: the refusal of the pipe is counted, no error is
                // accepted, and anything else is collected. A missing file or a read of half the
                // content would thus end up in other and fail the test.
                for (const QString &error : {backup.error, read.error}) {
                    if (error == refused)
                        ++refusals;
                    else if (!error.isEmpty())
                        other += error.toUtf8() + '\n';
                }
                if (read.ok && read.text == QString::fromUtf8(bytes))
                    ++taken;
                else if (read.ok)
                    other += "read as " + read.text.toUtf8() + '\n';
                // A swapper that a loaded machine left waiting gets its turn.
                std::this_thread::yield();
            }
            // The flag must be set before the join, or the join would wait for ever. The join
            // itself is required, because destroying a std::thread that is still joinable
            // terminates the process.
            stop = true;
            swapper.join();
            // Fields are parted by spaces with other last. When it is empty, the split gives
            // exactly three fields, the third one empty; a collected message that contains a space
            // gives more, which the check of the count rejects.
            return QByteArray::number(taken) + ' ' + QByteArray::number(refusals) + ' ' + other;
        },
        {}, bound_ms / 1000 + 30);
    // The child is given 75 seconds against the loop's 45, so a slow but working run finishes by
    // its own bound. Ending in the alarm then means that a call hung.
    QVERIFY2(run.exited, run.report.constData());
    const QList<QByteArray> counts = run.report.split(' ');
    qInfo("taken %s, refused %s", counts.value(0).constData(), counts.value(1).constData());
    // Asks for one of each and not for 1000, because the time bound may end the loop first on a
    // slow machine. Zero on either side would mean that the swap was never seen and nothing was
    // tested.
    QVERIFY2(counts.size() == 3 && counts[0].toInt() > 0 && counts[1].toInt() > 0, run.report.constData());
    QCOMPARE(counts[2], QByteArray());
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
    // Each LF is replaced by the line end asked for, and a CR in the text is left alone. Thus
    // "a\rb\n" becomes "a\rb\r\n": the lone CR gains no LF.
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
    // Text with a CR cannot come back the same, because a read turns that CR into LF: "a\rb\n"
    // returns as "a\nb\n". For the other rows, writing with either line end and reading back must
    // give the starting text.
    if (!text.contains(u'\r'))
        QCOMPARE(back.text, text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text);
}

void TestSrtFile::write_replaces_existing_file_keeping_its_mode()
{
    // Longer than its replacement on purpose: a write that did not shorten or replace the file
    // would leave the tail of the old text behind the new one.
    const QString path = write_bytes_file("keep.srt", "old content that is longer than the new one");
    const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    QVERIFY(QFile::setPermissions(path, mode));
    const srt::FileResult result = srt::write_srt_file(path, u"new\n");
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(file_bytes(path), QByteArray("new\n"));
    // The mask keeps the owner, group and other bits of QFileDevice::Permissions. The user bits,
    // 0x0700, are left out because they describe what the current user may do, so they depend on
    // who runs the test. The mode set here is 0640.
    QCOMPARE(QFile::permissions(path) & 0x7077, mode & 0x7077);
}

void TestSrtFile::write_goes_through_symbolic_link()
{
    const QString target = write_bytes_file("target.srt", "old\n");
    const QString link = dir->filePath("link.srt");
    QVERIFY(QFile::link(target, link));
    const srt::FileResult result = srt::write_srt_file(link, u"new\n");
    QVERIFY2(result.ok, qPrintable(result.error));
    // A save that put a new file at the given path would replace the link by a regular file and
    // leave the target with the old text. Both the link and the target's new content are therefore
    // checked.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(file_bytes(target), QByteArray("new\n"));
}

void TestSrtFile::write_refuses_unpaired_surrogate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::newRow("lone high surrogate at the end") << QString("ab") + QChar(0xD800) << 2;
    QTest::newRow("lone low surrogate inside") << QString("a") + QChar(0xDC00) + "b" << 1;
    // Positions count UTF-16 units from 0. The emoji is a valid pair that takes units 0 and 1, so
    // the lone surrogate is at 2. The x behind it is no low surrogate and cannot complete it.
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
    // The refusal must leave no trace: the old bytes are still there and no temporary file is left
    // beside them.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{"old.srt"});
}

void TestSrtFile::failed_write_keeps_old_bytes_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("parent is a regular file") << "plain/x.srt";
    // The name has 304 bytes, more than the 255 that common file systems allow for one name, so
    // the write fails without any lack of permission.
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
    // In the first row this file stands where the path needs a folder, so it is what a careless
    // save could destroy. The other rows check the same at no cost.
    QCOMPARE(file_bytes(dir->filePath("plain")), QByteArray("plain bytes"));
    QVERIFY(QFileInfo(dir->filePath("folder.srt")).isDir());
}

void TestSrtFile::write_cut_off_by_file_size_limit_keeps_old_bytes_data()
{
    QTest::addColumn<int>("text_size");
    QTest::addColumn<int>("limit");
    // A small write sits in the file's buffer until commit, a large one goes to disk at once.
    QTest::newRow("small write held in the buffer") << 160 << 130;
    // Both sizes exceed their limits, 160 over 130 and 200,000 over 4096, so neither text can be
    // written whole. The failure comes at a different moment in each, and both have to be noticed.
    QTest::newRow("large write") << 200000 << 4096;
}

void TestSrtFile::write_cut_off_by_file_size_limit_keeps_old_bytes()
{
    QFETCH(int, text_size);
    QFETCH(int, limit);
    const QByteArray old_bytes = "1\n00:00:01,000 --> 00:00:02,000\nold\n";
    const QString path = write_bytes_file("limited.srt", old_bytes);
    const QString text(text_size, u'x');
    // Resource limits and signal settings belong to the process. Forking confines them to the
    // child; set in the parent, they would cut off the files of all later tests.
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // The limit stops the write part-way; with SIGXFSZ ignored the write reports an error instead of killing us.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit size_limit{rlim_t(limit), rlim_t(limit)};
        setrlimit(RLIMIT_FSIZE, &size_limit);
        const srt::FileResult result = srt::write_srt_file(path, text);
        // The exit status is the whole report: 0 when the write failed and named its path,
        // otherwise 1. _exit is used so that the child neither goes on with the test run nor
        // flushes output buffered by the parent a second time.
        _exit(!result.ok && result.error.startsWith(path + ": ") ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    // False if a signal ended the child, in which case there is no exit status to read. A crash
    // during the failed write would show here.
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QCOMPARE(file_bytes(path), old_bytes);
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{"limited.srt"});
}

void TestSrtFile::write_in_read_only_folder_as_ordinary_user()
{
    // The folder refuses the temporary file beside the document, while the document itself may be written: the
    // save must fail without writing in place. Root may write anywhere, so the save runs as an ordinary user.
    QVERIFY(QFile::setPermissions(dir->path(), QFileDevice::Permissions(0x7777)));
    // The document gets a folder of its own, so that this one can be made read-only while the
    // outer one stays open to the ordinary user, who must be able to pass through it.
    const QString folder = dir->filePath("film");
    QVERIFY(QDir().mkdir(folder));
    const QString path = folder + "/work.srt";
    const QByteArray old_bytes = "1\n00:00:01,000 --> 00:00:02,000\nold\n";
    QVERIFY(test_support::write_file(path, old_bytes));
    // The file may be written by everyone, but its folder, at 0x5555, can just be listed and
    // entered. An implementation that fell back to writing in place would succeed here, and that
    // is what the test would catch.
    QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions(0x6666)));
    QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions(0x5555)));

    const ChildRun run = run_in_child(
        [&path] {
            const srt::FileResult result = srt::write_srt_file(path, u"1\n00:00:01,000 --> 00:00:02,000\nnew\n");
            return report_of(result) + (result.folder_refused ? " [folder refused]" : "");
        },
        become_ordinary_user);
    // Restored before the first check that can leave the function. Otherwise a failure would leave
    // a folder whose entries an ordinary user cannot delete, and the temporary folder could not be
    // cleaned up.
    QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions(0x7777)));
    QVERIFY2(run.exited, run.report.constData());
    QCOMPARE(QString::fromUtf8(run.report),
             "failed: " + path + ": the folder " + folder + " takes no new file (" +
                 QString::fromLocal8Bit(strerror(EACCES)) +
                 "), and the file is only ever replaced whole; it is left as it was [folder refused]");
    QCOMPARE(file_bytes(path), old_bytes);
    // Hidden entries are listed too, so that a temporary file with a leading dot would be noticed.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{"work.srt"});
}

void TestSrtFile::write_as_root_keeps_mode_owner_and_group()
{
    if (geteuid() != 0)
        QSKIP("only root may write a read-only file and give a file to another user");
    const QString path = write_bytes_file("theirs.srt", "old\n");
    // Gives the file an owner and a group other than root. A file that root creates as the
    // replacement would belong to root by default, so the save has to carry both over explicitly.
    QCOMPARE(chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    const auto read_only = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QVERIFY(QFile::setPermissions(path, read_only));

    const srt::FileResult result = srt::write_srt_file(path, u"new\n");
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(file_bytes(path), QByteArray("new\n"));
    // QFileInfo caches what it reads, so it is created after the write in order to describe the
    // file now at the path.
    const QFileInfo saved(path);
    QCOMPARE(saved.permissions() & 0x7077, read_only & 0x7077);
    QCOMPARE(saved.ownerId(), 65534u);
    QCOMPARE(saved.groupId(), 65534u);
}

void TestSrtFile::backup_path_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("backup");
    QTest::newRow("plain") << "/a/b/film.srt"
                           << "/a/b/film.bak.srt";
    // Just the final ".srt" is replaced, and a ".bak" before it gets no special treatment. A
    // backup opened as a document thus gets its own backup, film.bak.bak.srt, and does not map to
    // itself.
    QTest::newRow("backup of a backup") << "/a/film.bak.srt"
                                        << "/a/film.bak.bak.srt";
    QTest::newRow(".srt in a folder name is left alone") << "/a/x.srt/film.srt"
                                                         << "/a/x.srt/film.bak.srt";
    QTest::newRow(".srt inside the file name is left alone") << "/a/x.srt.old.srt"
                                                             << "/a/x.srt.old.bak.srt";
    // The extension is matched with its case, and an empty result means that no backup is made.
    // make_backup_once treats that as success, as its table shows for the same extension.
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
        // The inner block closes the file before the copy starts. The two times differ from each
        // other and lie far in the past, so a copy that mixed them up or kept the current time
        // would be found out.
        QFile file(source);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6, 789)), QFileDevice::FileModificationTime));
        QVERIFY(file.setFileTime(QDateTime(QDate(2002, 3, 4), QTime(5, 6, 7, 890)), QFileDevice::FileAccessTime));
    }
    const QString target = dir->filePath("film.bak.srt");
    const srt::FileResult result = copied_preserving(source, target);
    QVERIFY2(result.ok, qPrintable(result.error));
    // Times first: reading the bytes moves the access time.
    QCOMPARE(QFileInfo(target).lastModified(), QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6, 789)));
    // The expected value is the time set above, although the copy itself reads the source, and
    // reading can move an access time.
    QCOMPARE(QFileInfo(target).lastRead(), QDateTime(QDate(2002, 3, 4), QTime(5, 6, 7, 890)));
    QCOMPARE(QFile::permissions(target) & 0x7077, mode & 0x7077);
    QCOMPARE(file_bytes(target), bytes);
}

void TestSrtFile::copy_preserving_refuses_existing_target()
{
    const QString source = write_bytes_file("film.srt", "new");
    const QString target = write_bytes_file("film.bak.srt", "old");
    const srt::FileResult result = copied_preserving(source, target);
    QVERIFY(!result.ok);
    // The error names the target, not the source, since the target is what stopped the copy. The
    // second case below, where a regular file stands in place of the folder, follows the same
    // rule.
    QVERIFY2(result.error.startsWith(target + ": "), qPrintable(result.error));
    QCOMPARE(file_bytes(target), QByteArray("old"));

    const QString unwritable = dir->filePath("plain/film.bak.srt");
    write_bytes_file("plain", "x");
    const srt::FileResult below_file = copied_preserving(source, unwritable);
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
        // Status 2 keeps a failed change of user apart from status 1, a failed copy. Both fail the
        // test, but the value reported shows which step went wrong.
        if (!become_ordinary_user())
            _exit(2);
        _exit(copied_preserving(source, target).ok ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QCOMPARE(QFileInfo(target).lastModified(), QFileInfo(source).lastModified());
    // The copy must end up read-only although its content had to be written first by a user who is
    // bound by the mode.
    QCOMPARE(QFile::permissions(target) & 0x7077, read_only & 0x7077);
    QCOMPARE(file_bytes(target), QByteArray("read only\n"));
}

void TestSrtFile::copy_preserving_keeps_read_only_bits_whoever_copies()
{
    // Root may write to a read-only file; its copy must stay read-only all the same.
    const QString source = write_bytes_file("film.srt", "read only\n");
    const auto read_only = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QVERIFY(QFile::setPermissions(source, read_only));
    const QString target = dir->filePath("film.bak.srt");
    const srt::FileResult result = copied_preserving(source, target);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(QFile::permissions(target) & 0x7077, read_only & 0x7077);
    QCOMPARE(file_bytes(target), QByteArray("read only\n"));
}

void TestSrtFile::backup_once_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("there"); // what stands at the backup path before: "", "file", "folder", "dangling link"
    QTest::addColumn<bool>("made");
    QTest::newRow("first load") << "film.srt"
                                << "" << true;
    QTest::newRow("backup already there") << "film.srt"
                                          << "file" << false;
    QTest::newRow("folder at the backup path") << "film.srt"
                                               << "folder" << false;
    // A test for existence that follows links says that nothing is there, yet the name is taken.
    // No backup must be made, and above all nothing written to the place where the link points.
    QTest::newRow("dangling link at the backup path") << "film.srt"
                                                      << "dangling link" << false;
    QTest::newRow("capital extension") << "film.SRT"
                                       << "" << false;
    QTest::newRow("backup of a backup") << "film.bak.srt"
                                        << "" << true;
}

void TestSrtFile::backup_once()
{
    QFETCH(QString, name);
    QFETCH(QString, there);
    QFETCH(bool, made);
    const QByteArray bytes = "1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n";
    const QString path = write_bytes_file(name, bytes);
    const QString backup = srt::backup_path_for(path);
    if (there == "file")
        write_bytes_file(QFileInfo(backup).fileName(), "older backup");
    else if (there == "folder")
        QVERIFY(QDir(dir->path()).mkdir(QFileInfo(backup).fileName()));
    else if (there == "dangling link")
        QVERIFY(QFile::link(dir->filePath("nowhere"), backup));
    const QStringList before = QDir(dir->path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);

    const srt::BackupResult result = srt::make_backup_once(path);
    QVERIFY2(result.ok, qPrintable(result.error));
    QVERIFY(result.error.isEmpty());
    // Making no backup is not an error: the result is ok with an empty path. A caller learns from
    // the path alone whether a new file was created.
    QCOMPARE(result.path, made ? backup : QString());
    if (made) {
        QCOMPARE(file_bytes(backup), bytes);
        QCOMPARE(QFileInfo(backup).lastModified(), QFileInfo(path).lastModified());
        // A second call finds the backup just made and must leave it, so the first state of the
        // file survives later loads.
        QCOMPARE(srt::make_backup_once(path).path, QString());
    } else {
        QCOMPARE(QDir(dir->path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), before);
    }
    if (there == "file")
        QCOMPARE(file_bytes(backup), QByteArray("older backup"));
    QCOMPARE(file_bytes(path), bytes);
}

void TestSrtFile::backup_once_refuses_what_is_not_a_file()
{
    const QString fifo = dir->filePath("x.srt");
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    QVERIFY(QDir(dir->path()).mkdir("folder.srt"));
    // The name of 254 bytes still fits into the usual 255, but its backup takes 250 plus 8 for
    // ".bak.srt", which is 258. The source is thus readable and the failure comes from creating
    // the copy.
    const QString too_long = write_bytes_file(QString(250, u'n') + ".srt", "1\n");
    const QString film = dir->filePath("film.srt");
    make_sparse_file(film, "1\n", srt::max_file_size + 1);

    // Opening the named pipe to copy it would wait for a writer: the child's alarm ends that.
    const ChildRun run = run_in_child([&] {
        QByteArray report;
        for (const QString &path : {fifo, dir->filePath("folder.srt"), film, too_long}) {
            const srt::BackupResult result = srt::make_backup_once(path);
            report += (result.ok ? "ok " : "failed ") + result.path.toUtf8() + " " + result.error.toUtf8() + '\n';
        }
        return report;
    });
    QVERIFY2(run.exited, run.report.constData());
    const QStringList lines = QString::fromUtf8(run.report).split(u'\n');
    // Four reports, each ended by a line feed, give five parts with the last one empty. An empty
    // backup path leaves two spaces after "failed" in the lines compared below.
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[0], "failed  " + fifo + ": is a named pipe (FIFO), not a file");
    QCOMPARE(lines[1], "failed  " + dir->filePath("folder.srt") + ": is a folder, not a file");
    QCOMPARE(lines[2],
             "failed  " + film + ": the file is 67108865 bytes, more than the limit of 67108864 bytes (64 MiB)");
    // The copy itself failed: the backup's name is longer than the file system takes.
    const QString backup_too_long = srt::backup_path_for(too_long);
    QVERIFY2(lines[3].startsWith("failed  " + backup_too_long + ": "), qPrintable(lines[3]));
    QVERIFY2(lines[3].endsWith(QString::fromLocal8Bit(strerror(ENAMETOOLONG))), qPrintable(lines[3]));
    // No backup, whole or partial, may remain for any of the four paths; what is listed are just
    // the things this test made.
    QCOMPARE(QDir(dir->path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
             (QStringList{"film.srt", "folder.srt", QFileInfo(too_long).fileName(), "x.srt"}));
}

void TestSrtFile::backup_stops_when_file_grows_past_limit()
{
    // /proc/self/pagemap is a regular file whose size reads as 0 while it gives 8 bytes for every page of the
    // reader's address space, far more than the limit: to a copy it is a file that another program goes on writing.
    QFile pagemap(QStringLiteral("/proc/self/pagemap"));
    if (!pagemap.open(QIODevice::ReadOnly))
        QSKIP("no /proc/self/pagemap to read here");
    const QString path = dir->filePath("grows.srt");
    // The link supplies a name ending in ".srt", without which no backup would be attempted. It
    // resolves /proc/self when opened, so the child reads its own address map and not the
    // parent's.
    QVERIFY(QFile::link(QStringLiteral("/proc/self/pagemap"), path));
    const QString backup = srt::backup_path_for(path);

    // A copy that did not stop would fill the disk; the file size limit ends it a little past the size limit.
    const ChildRun run = run_in_child(
        [&path] {
            const srt::BackupResult result = srt::make_backup_once(path);
            return (result.ok ? "ok " : "failed ") + result.error.toUtf8();
        },
        [] {
            signal(SIGXFSZ, SIG_IGN);
            // The cap is 80 MiB, 16 above the limit for a document. It must be higher, so that a
            // correct copy stops by its own check first and the error reads as expected, not as a
            // failed write.
            const rlim_t limit = rlim_t(srt::max_file_size) + 16 * mebibyte;
            const rlimit size_limit{limit, limit};
            return setrlimit(RLIMIT_FSIZE, &size_limit) == 0;
        },
        60);
    QVERIFY2(run.exited, run.report.constData());
    QCOMPARE(QString::fromUtf8(run.report),
             "failed " + path +
                 ": the file grew past the limit of 67108864 bytes (64 MiB) while it was copied to its backup");
    // What had been copied before the stop must be deleted. A partial file at this path would
    // count as an existing backup at the next load and keep a good one from being made.
    QVERIFY(!QFileInfo::exists(backup));
    QCOMPARE(QDir(dir->path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"grows.srt"});
}

void TestSrtFile::backup_write_failure_names_system_reason()
{
    // A full disk, as the file size limit makes it for root too: the copy fails part-way and says why.
    const QString path = write_bytes_file("film.srt", QByteArray(200000, 'x'));
    const QString backup = srt::backup_path_for(path);
    const ChildRun run = run_in_child(
        [&path] {
            const srt::BackupResult result = srt::make_backup_once(path);
            return (result.ok ? "ok " : "failed ") + result.error.toUtf8();
        },
        [] {
            signal(SIGXFSZ, SIG_IGN);
            // The source of 200,000 bytes cannot fit into 4096. With SIGXFSZ ignored, the write
            // returns EFBIG, and the message must end in the system's text for that error behind
            // the path of the backup.
            const rlimit size_limit{4096, 4096};
            return setrlimit(RLIMIT_FSIZE, &size_limit) == 0;
        });
    QVERIFY2(run.exited, run.report.constData());
    QCOMPARE(QString::fromUtf8(run.report), "failed " + backup + ": " + QString::fromLocal8Bit(strerror(EFBIG)));
    QVERIFY(!QFileInfo::exists(backup));
}

void TestSrtFile::look_at_file_tells_what_changed_data()
{
    QTest::addColumn<QString>("change"); // what another program does after the read
    QTest::addColumn<QStringList>("changes");
    // This time and written_at must equal the ones the test sets on the file, since the expected
    // messages are built from them down to the millisecond.
    const QDateTime read_at(QDate(2001, 2, 3), QTime(4, 5, 6, 789));
    const auto when = [](const QDateTime &time) { return time.toString("yyyy-MM-dd HH:mm:ss.zzz"); };
    const QDateTime written_at(QDate(2002, 3, 4), QTime(5, 6, 7, 890));
    QTest::newRow("nothing") << "nothing" << QStringList();
    QTest::newRow("touched") << "touch"
                             << QStringList("its modification time went from " + when(read_at) + " to " +
                                            when(written_at));
    // The sample has 34 bytes: 2 for the number line, 30 for the time line and 2 for the text. The
    // six bytes of "more!\n" make it 40. The change of size is listed before that of the time.
    QTest::newRow("appended") << "append"
                              << QStringList(
                                     {"its size went from 34 to 40 bytes",
                                      "its modification time went from " + when(read_at) + " to " + when(written_at)});
    QTest::newRow("same size and time, other bytes")
        << "rewrite" << QStringList("its content differs, at the same size and modification time");
    // A file that is gone gives an empty list, the same as an unchanged one, and so does a folder
    // in its place. A caller cannot tell from the list alone that the file still exists.
    QTest::newRow("removed") << "remove" << QStringList();
    QTest::newRow("replaced by a folder") << "folder" << QStringList();
}

void TestSrtFile::look_at_file_tells_what_changed()
{
    QFETCH(QString, change);
    QFETCH(QStringList, changes);
    const QByteArray bytes = "1\n00:00:01,000 --> 00:00:02,000\nA\n";
    const QString path = write_bytes_file("x.srt", bytes);
    const QDateTime read_at(QDate(2001, 2, 3), QTime(4, 5, 6, 789));
    set_modified(path, read_at);
    const srt::FileResult read = srt::read_srt_file(path);
    QVERIFY2(read.ok, qPrintable(read.error));
    QCOMPARE(read.stamp.path, path);
    QCOMPARE(read.stamp.size, qint64(bytes.size()));
    QCOMPARE(read.stamp.modified, read_at);

    if (change == "touch") {
        set_modified(path, QDateTime(QDate(2002, 3, 4), QTime(5, 6, 7, 890)));
    } else if (change == "append") {
        write_bytes_file("x.srt", bytes + "more!\n");
        set_modified(path, QDateTime(QDate(2002, 3, 4), QTime(5, 6, 7, 890)));
    } else if (change == "rewrite") {
        // Swaps one letter for another and puts the old time back, so size and time both match the
        // stamp. The difference can then be found just by looking at the content.
        write_bytes_file("x.srt", QByteArray(bytes).replace('A', 'B'));
        set_modified(path, read_at);
    } else if (change == "remove") {
        QVERIFY(QFile::remove(path));
    } else if (change == "folder") {
        QVERIFY(QFile::remove(path) && QDir(dir->path()).mkdir("x.srt"));
    }
    QCOMPARE(srt::changes_between(read.stamp, srt::look_at_file(path)), changes);
}

void TestSrtFile::look_at_file_tells_blank_files_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("blank");
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("line ends, spaces and tabs") << QByteArray(" \n\t\r\n\r") << true;
    QTest::newRow("byte-order mark and a line end") << QByteArray("\xEF\xBB\xBF\n") << true;
    // Blankness goes by Unicode: U+00A0 and U+3000 count as space, so the bytes have to be decoded
    // before they are judged. NUL and invalid bytes, in the rows below, do not count as blank.
    QTest::newRow("no-break and ideographic spaces") << QByteArray("\xC2\xA0\xE3\x80\x80\n") << true;
    QTest::newRow("a letter") << QByteArray(" x ") << false;
    QTest::newRow("a NUL") << QByteArray(" \0 ", 3) << false;
    QTest::newRow("an invalid byte") << QByteArray(" \xFF") << false;
    QTest::newRow("a sequence cut off at the end") << QByteArray(" \xE3\x80") << false;
    // The letter comes after three full pieces of spaces, so a look that judged the first piece
    // alone would call this file blank.
    QTest::newRow("a letter after 3 MiB of spaces") << QByteArray(3 * mebibyte, ' ') + "x" << false;
}

void TestSrtFile::look_at_file_tells_blank_files()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, blank);
    const QString path = write_bytes_file("x.srt", bytes);
    const srt::FileStamp stamp = srt::look_at_file(path);
    QCOMPARE(stamp.path, path);
    QCOMPARE(stamp.size, qint64(bytes.size()));
    QVERIFY(stamp.whole);
    QCOMPARE(stamp.blank, blank);
    // What a read or a write saw of the same bytes is what a look sees.
    const srt::FileResult read = srt::read_srt_file(path);
    // Rows with invalid bytes cannot be read, so the comparison is made just when a read succeeds.
    // Stamps from a read and from a look must agree, or an untouched file would seem changed.
    if (read.ok) {
        QCOMPARE(read.stamp.blank, blank);
        QCOMPARE(read.stamp.digest, stamp.digest);
    }
    // After a failed read the text is empty and an empty file is written. That still serves here,
    // because the new look is compared with the stamp of this write and not with the bytes at the
    // start.
    const srt::FileResult written = srt::write_srt_file(path, read.text, u"\n");
    QVERIFY2(written.ok, qPrintable(written.error));
    QCOMPARE(srt::changes_between(written.stamp, srt::look_at_file(path)), QStringList());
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
    // The offset is left out of the message, since the test asks whether the error contains this
    // text and not whether it ends with it.
    QTest::newRow("kdenlive_01-iso-8859-1")
        << "kdenlive_01-iso-8859-1.srt" << Outcome::fails << 0 << "not valid UTF-8 at byte";
    QTest::newRow("srt_gb2312") << "srt_gb2312.srt" << Outcome::fails << 0 << "not valid UTF-8 at byte";

    // Every other real file: read or rejected, parsed, written and parsed back.
    const QDir corpus(QStringLiteral(LYRANDEL_TEST_DATA "/corpus"));
    // The files named above get a second row here under another name, with the looser outcome. A
    // file added to the corpus is picked up without a change to this table.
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
    if (outcome == Outcome::reads)
        QVERIFY2(read.ok, qPrintable(read.error));
    // A file of the either kind may be refused, and then just the path in the message is checked,
    // because its expected message is empty. One that reads goes on to the round trip below.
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
    // The text written must come back unchanged, whatever line end the write used. This is
    // stricter than comparing entries, as it also covers numbering and layout.
    QCOMPARE(back.text, text);
    // The first parse goes through negative_times_as_zero before the comparison, so the one
    // difference the round trip may make is the one that this helper applies.
    QCOMPARE(SRTParser::parse(back.text), test_support::negative_times_as_zero(parsed));
}

// The guiless form runs the tests with a QCoreApplication, so no display is needed. The moc file
// has to be included after the class, because Q_OBJECT is used in a source file and not in a
// header.
QTEST_GUILESS_MAIN(TestSrtFile)
#include "tst_srt_file.moc"
