// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

// Faults met through the real window: saves that fail leave the file as it was and say so, loads of folders, vanished
// paths, binary and outsized files end in the document or in the error box, and markup in an entry cannot stall the
// display line. Each case reports how long it took and the process's peak memory so far.
#include "display_format.h"
#include "generated_documents.h"
#include "peak_memory.h"
#include "srt_file.h"
#include "subtitle_editor.h"
#include "window_test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace window_test;
using Probe = SubtitleEditorProbe;

namespace {

// Reports the time since construction and the peak memory; figures for the log, never for an assertion.
class Measure
{
public:
    Measure() { timer.start(); }
    void report(const char *what) const
    {
        qInfo("%s: %lld ms, peak memory so far %ld MB", what, timer.elapsed(), test_support::peak_memory_kib() / 1024);
    }

private:
    QElapsedTimer timer;
};

QByteArray srt_bytes(const QList<SubtitleEntry> &entries)
{
    return SRTParser::to_string(entries).toUtf8();
}

// A small good file loads, and Next steps to its second entry.
// unsaved: the window still holds edits not saved, which the open asks about and a user discards.
void check_still_usable(SubtitleEditor &window, const QString &dir, bool unsaved)
{
    const QString good = dir + QStringLiteral("/good.srt");
    QVERIFY(write_file(good, three_entries));
    auto asked = std::make_shared<BoxSeen>();
    QVERIFY(open_srt_answering(window, good, QMessageBox::Discard, asked));
    QCOMPARE(asked->shown, unsaved);
    QCOMPARE(Probe::subtitles(window).size(), 3);
    click_button(window, "next_button");
    QCOMPARE(label(window, "subtitle_info")->text(), QStringLiteral("2 / 3"));
    QCOMPARE(subtitle_editor(window)->toPlainText(), Probe::subtitles(window).at(1).text);
    QCOMPARE(window.windowTitle(), QStringLiteral("Lyrandel - good.srt"));
    QVERIFY(handlers_attached_once(window));
}

enum class SaveFault { folder_moved, file_replaced_by_folder, size_limit };
// What stands at the path a load is handed.
enum class AtPath { file, folder, nothing, named_pipe, oversized_file };

// Opens the named pipe at path for writing, and closes it again at once, whenever a reader waits on it: a load that
// opened it would see its end instead of waiting for ever.
class PipeUnblocker
{
public:
    explicit PipeUnblocker(const QString &path) : name(QFile::encodeName(path)), worker([this] { run(); }) {}
    ~PipeUnblocker()
    {
        stop = true;
        worker.join();
    }

private:
    void run()
    {
        while (!stop) {
            const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    const QByteArray name;
    std::atomic<bool> stop{false};
    std::thread worker;
};

} // namespace

Q_DECLARE_METATYPE(SaveFault)
Q_DECLARE_METATYPE(AtPath)

class TestWindowFaults : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void failed_save_keeps_file_data();
    void failed_save_keeps_file();
    void hostile_loads_data();
    void hostile_loads();
    void hostile_markup_data();
    void hostile_markup();

private:
    std::unique_ptr<QTemporaryDir> dir;
};

void TestWindowFaults::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

void TestWindowFaults::failed_save_keeps_file_data()
{
    QTest::addColumn<SaveFault>("fault");
    QTest::addColumn<int>("entry_count");
    QTest::newRow("folder moved away after the load") << SaveFault::folder_moved << 30;
    QTest::newRow("file replaced by a folder") << SaveFault::file_replaced_by_folder << 30;
    // Far past the write buffer, so that the write fails in the middle rather than at the final flush.
    QTest::newRow("file size limit halfway through a large write") << SaveFault::size_limit << 20000;
}

void TestWindowFaults::failed_save_keeps_file()
{
    QFETCH(SaveFault, fault);
    QFETCH(int, entry_count);

    const QString folder = dir->filePath("film");
    const QString path = folder + "/work.srt";
    const QByteArray original = srt_bytes(generated::document(31, entry_count, 0));
    QVERIFY(QDir().mkpath(folder));
    SubtitleEditor window;
    window.show();
    QVERIFY(open_srt_text(window, folder, "work.srt", original));
    subtitle_editor(window)->moveCursor(QTextCursor::End);
    QTest::keyClicks(subtitle_editor(window), " and the edit that the save must not lose");
    const QList<SubtitleEntry> edited = Probe::subtitles(window);
    const QString raw = raw_editor(window)->toPlainText();

    QString kept_path = path; // where the file as it was must still be
    QString moved_folder;
    if (fault == SaveFault::folder_moved) {
        moved_folder = dir->filePath("moved");
        QVERIFY(QDir().rename(folder, moved_folder));
        kept_path = moved_folder + "/work.srt";
    } else if (fault == SaveFault::file_replaced_by_folder) {
        QVERIFY(QFile::rename(path, dir->filePath("work.srt")));
        kept_path = dir->filePath("work.srt");
        QVERIFY(QDir().mkdir(path));
        QVERIFY(write_file(path + "/inside.txt", "inside"));
    }
    const QStringList top_before = entries_of(dir->path());
    const QString checked_folder = moved_folder.isEmpty() ? folder : moved_folder;
    const QStringList folder_before = entries_of(checked_folder);

    auto box = std::make_shared<BoxSeen>();
    Measure measure;
    {
        close_next_box(box);
        std::unique_ptr<FileSizeLimit> limit;
        if (fault == SaveFault::size_limit)
            limit = std::make_unique<FileSizeLimit>(rlim_t(original.size() / 2));
        action(window, "save_action")->trigger();
    }
    measure.report(QTest::currentDataTag());

    QVERIFY(box->shown);
    QCOMPARE(box->title, QStringLiteral("Error"));
    QCOMPARE(box->icon, QMessageBox::Critical);
    QVERIFY2(box->text.startsWith("Failed to save SRT file: "), qPrintable(box->text));
    QVERIFY2(box->text.contains("work.srt"), qPrintable(box->text));
    QCOMPARE(file_bytes(kept_path), original);
    QCOMPARE(entries_of(dir->path()), top_before);
    QCOMPARE(entries_of(checked_folder), folder_before);
    if (fault == SaveFault::folder_moved)
        QVERIFY(!QFileInfo::exists(folder));
    if (fault == SaveFault::file_replaced_by_folder) {
        QVERIFY(QFileInfo(path).isDir());
        QCOMPARE(entries_of(path), QStringList{"inside.txt"});
        QCOMPARE(file_bytes(path + "/inside.txt"), QByteArray("inside"));
    }
    QCOMPARE(Probe::subtitles(window), edited);
    QCOMPARE(raw_editor(window)->toPlainText(), raw);
    QCOMPARE(Probe::srt_file_path(window), path);
    QVERIFY(handlers_attached_once(window));

    // The edit is still there to be saved somewhere else.
    const QString rescued = dir->filePath("rescued.srt");
    auto success = std::make_shared<BoxSeen>();
    answer_file_dialog(std::make_shared<DialogSeen>(), rescued, [success] { close_next_box(success); });
    action(window, "save_as_action")->trigger();
    QCOMPARE(success->title, QStringLiteral("Success"));
    QCOMPARE(success->text, QStringLiteral("SRT file saved successfully!"));
    QCOMPARE(file_bytes(rescued), srt_bytes(edited));
    QCOMPARE(Probe::subtitles(window), edited);
}

void TestWindowFaults::hostile_loads_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<AtPath>("at_path");
    QTest::addColumn<QByteArray>("bytes");              // the file's, when there is one
    QTest::addColumn<QList<SubtitleEntry>>("expected"); // the entries it loads as
    QTest::addColumn<QString>("failure"); // what the error box's text holds after the prefix; empty: it loads
    const QList<SubtitleEntry> none;
    QTest::newRow("folder") << "folder.srt" << AtPath::folder << QByteArray() << none << "folder.srt";
    QTest::newRow("path that no longer exists")
        << "vanished.srt" << AtPath::nothing << QByteArray() << none << "vanished.srt";
    QTest::newRow("binary file") << "binary.srt" << AtPath::file
                                 << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x01\0", 20) << none
                                 << "binary.srt: not valid UTF-8 at byte 0 (line 1)";
    const QList<SubtitleEntry> twenty = generated::document(20, 210000, 0);
    const QByteArray twenty_bytes = srt_bytes(twenty);
    QVERIFY2(twenty_bytes.size() >= 20'000'000, qPrintable(QString::number(twenty_bytes.size())));
    QTest::newRow("20 MB file") << "twenty.srt" << AtPath::file << twenty_bytes << twenty << "";
    const QList<SubtitleEntry> long_line = {SubtitleEntry(7, 1000, 2000, QString(10'000'000, u'w'))};
    QTest::newRow("one 10 MB line") << "long_line.srt" << AtPath::file << srt_bytes(long_line) << long_line << "";
    QTest::newRow("1,000,000 empty lines")
        << "empty_lines.srt" << AtPath::file << QByteArray(1'000'000, '\n') << none << "";
    QTest::newRow("named pipe without a writer")
        << "pipe.srt" << AtPath::named_pipe << QByteArray() << none << "pipe.srt: is a named pipe (FIFO), not a file";
    QByteArray utf16;
    for (char c : three_entries)
        utf16 += QByteArray(1, c) + '\0';
    QTest::newRow("UTF-16 without a byte-order mark")
        << "utf16.srt" << AtPath::file << utf16 << none << "utf16.srt looks UTF-16 encoded; only UTF-8 is read";
    // Cyrillic in UTF-16 takes no byte above 0x7F, and its letters leave the NULs of the number and time lines in a
    // minority: such a file passes for UTF-8 without entries.
    QList<SubtitleEntry> russian;
    for (int i = 1; i <= 60; ++i)
        russian.append(SubtitleEntry(i, i * 3000, i * 3000 + 2500,
                                     QString::fromUtf8("Здравствуйте, многоуважаемые телезрители!\n"
                                                       "Сегодняшняя передача посвящена путешествиям.")));
    QStringEncoder to_utf16(QStringConverter::Utf16LE);
    const QByteArray russian_utf16 = to_utf16.encode(SRTParser::to_string(russian));
    QTest::newRow("UTF-16 without a byte-order mark, in Russian")
        << "russian.srt" << AtPath::file << russian_utf16 << none
        << "russian.srt looks UTF-16 encoded; only UTF-8 is read";
    QTest::newRow("UTF-8 with 3,000 NULs in its first 4 KiB")
        << "nuls.srt" << AtPath::file << QByteArray("1\n00:00:01,000 --> 00:00:02,000\nA\n\n") + QByteArray(3000, '\0')
        << none << "nuls.srt: 3000 of its first 3035 bytes are NUL, which SRT text never holds; it is not a text file";
    QTest::newRow("file above the size limit")
        << "film.srt" << AtPath::oversized_file << QByteArray() << none
        << "film.srt: the file is 67108865 bytes, more than the limit of 67108864 bytes (64 MiB)";
}

void TestWindowFaults::hostile_loads()
{
    QFETCH(QString, name);
    QFETCH(AtPath, at_path);
    QFETCH(QByteArray, bytes);
    QFETCH(QList<SubtitleEntry>, expected);
    QFETCH(QString, failure);

    SubtitleEditor window;
    window.show();
    QVERIFY(open_srt_text(window, dir->path(), "before.srt", three_entries));
    click_button(window, "next_button");
    // An edit not saved yet, which a failed load must leave alone.
    subtitle_editor(window)->moveCursor(QTextCursor::End);
    QTest::keyClicks(subtitle_editor(window), " unsaved");
    const QList<SubtitleEntry> edited = Probe::subtitles(window);

    const QString path = dir->filePath(name);
    if (at_path == AtPath::folder)
        QVERIFY(QDir(dir->path()).mkdir(name));
    if (at_path == AtPath::file)
        QVERIFY(write_file(path, bytes));
    if (at_path == AtPath::named_pipe)
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0644), 0);
    if (at_path == AtPath::oversized_file) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(three_entries) == three_entries.size());
        QVERIFY(file.resize(srt::max_file_size + 1));
    }
    const std::unique_ptr<PipeUnblocker> unblocker =
        at_path == AtPath::named_pipe ? std::make_unique<PipeUnblocker>(path) : nullptr;

    auto box = std::make_shared<BoxSeen>();
    QPointer<QTimer> answer = close_next_box(box);
    Measure measure;
    // A folder or a vanished path cannot come out of the open dialog, which refuses both; a path handed to the load.
    Probe::load_srt(window, path);
    window.grab();
    measure.report(QTest::currentDataTag());
    delete answer;

    if (failure.isEmpty()) {
        QVERIFY2(!box->shown, qPrintable(box->title + ": " + box->text));
        QCOMPARE(Probe::subtitles(window), expected);
        QCOMPARE(raw_editor(window)->toPlainText(), QString::fromUtf8(bytes));
        QCOMPARE(window.windowTitle(), "Lyrandel - " + name);
        QCOMPARE(label(window, "subtitle_info")->text(),
                 expected.isEmpty() ? "0 / 0" : "1 / " + QString::number(expected.size()));
        const QString one_line = expected.isEmpty() ? QStringLiteral("No subtitle loaded")
                                                    : QString(expected.first().text).replace(u'\n', u' ');
        // The display line shows a long text cut, with an ellipsis; the editors and the model keep it whole.
        QCOMPARE(label(window, "subtitle_display")->text(), one_line.size() <= display_line_length
                                                                ? one_line
                                                                : one_line.first(display_line_length) + QChar(0x2026));
        QCOMPARE(file_bytes(path), bytes);
    } else {
        QVERIFY(box->shown);
        QCOMPARE(box->title, QStringLiteral("Error"));
        QCOMPARE(box->icon, QMessageBox::Critical);
        QVERIFY2(box->text.startsWith("Failed to load SRT file: "), qPrintable(box->text));
        QVERIFY2(box->text.contains(failure), qPrintable(box->text));
        QCOMPARE(window.windowTitle(), QStringLiteral("Lyrandel - before.srt"));
        QCOMPARE(label(window, "subtitle_info")->text(), QStringLiteral("2 / 3"));
        QCOMPARE(Probe::subtitles(window), edited);
        if (at_path == AtPath::file)
            QCOMPARE(file_bytes(path), bytes);
        // Nothing that the read refuses is copied first.
        if (at_path == AtPath::named_pipe || at_path == AtPath::oversized_file)
            QCOMPARE(entries_of(dir->path()), (QStringList{"before.bak.srt", "before.srt", name}));
        if (at_path == AtPath::folder)
            QCOMPARE(entries_of(path), QStringList());
        if (at_path == AtPath::nothing)
            QVERIFY(!QFileInfo::exists(path));
    }
    QVERIFY(handlers_attached_once(window));
    // A failed load leaves the edit unsaved, and opening another file asks about it.
    check_still_usable(window, dir->path(), !failure.isEmpty());
}

void TestWindowFaults::hostile_markup_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Qt::TextFormat>("format");
    QTest::addColumn<QString>("shown"); // in the display line: a long text is cut before a tag, with an ellipsis
    const QString ellipsis(QChar(0x2026));
    const QString tables = QString("<table><tr><td>").repeated(50) + "deep";
    QTest::newRow("50 nested tables") << tables << Qt::PlainText << QString("<table><tr><td>").repeated(33) + ellipsis;
    const QString image = "<img width=100000 height=100000 src=\"huge.png\"> x";
    QTest::newRow("huge image") << image << Qt::PlainText << image;
    QTest::newRow("10,000 nested bold tags")
        << QString("<b>").repeated(10000) + "deep" + QString("</b>").repeated(10000) << Qt::PlainText
        << QString("<b>").repeated(166) + ellipsis;
    QTest::newRow("10,000 bold tags one after another")
        << QString("<b>x</b> ").repeated(4999) + "<b>x</b>" << Qt::PlainText
        << QString("<b>x</b> ").repeated(55) + "<b>x" + ellipsis;
    const QString nested = QString("<b>").repeated(16) + "deep" + QString("</b>").repeated(16);
    QTest::newRow("bold nested 16 deep") << nested << Qt::AutoText << nested;
}

void TestWindowFaults::hostile_markup()
{
    QFETCH(QString, text);
    QFETCH(Qt::TextFormat, format);
    QFETCH(QString, shown);

    SubtitleEditor window;
    window.show();
    const QByteArray srt =
        "1\n00:00:01,000 --> 00:00:02,000\n<i>before</i>\n\n2\n00:00:03,000 --> 00:00:04,000\n" + text.toUtf8() + "\n";
    QVERIFY(open_srt_text(window, dir->path(), "markup.srt", srt));
    QLabel *display = label(window, "subtitle_display");
    QCOMPARE(display->textFormat(), Qt::AutoText);

    Measure measure;
    click_button(window, "next_button");
    display->grab();
    measure.report(QTest::currentDataTag());

    QCOMPARE(display->text(), shown);
    QCOMPARE(display->textFormat(), format);
    QCOMPARE(label(window, "subtitle_info")->text(), QStringLiteral("2 / 2"));
    QCOMPARE(subtitle_editor(window)->toPlainText(), text);

    click_button(window, "prev_button");
    QCOMPARE(display->text(), QStringLiteral("<i>before</i>"));
    QCOMPARE(display->textFormat(), Qt::AutoText);
    QVERIFY(handlers_attached_once(window));
}

QTEST_MAIN(TestWindowFaults)
#include "tst_window_faults.moc"
