// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

// Files that Lyrandel saves read back the same in other programs (Debian's python3-srt, ffmpeg), and files that
// python3-srt reads read the same in Lyrandel wherever both sets of rules say one thing.
#include "entry_support.h"
#include "file_support.h"
#include "generated_documents.h"
#include "peer_readers.h"
#include "srt_file.h"
#include "srt_parser.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace peer;
using test_support::file_bytes;

class TestInterop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void python_srt_reads_saved_documents_data() { saved_documents(); }
    void python_srt_reads_saved_documents();
    void python_srt_reads_unusual_numbers_and_order();
    void ffmpeg_reads_saved_documents_data() { saved_documents(); }
    void ffmpeg_reads_saved_documents();

    void files_python_srt_reads_read_the_same_data();
    void files_python_srt_reads_read_the_same();
    void enough_files_compared();

private:
    static void saved_documents();
    QString save(const QList<SubtitleEntry> &entries, const QString &line_end);

    std::unique_ptr<QTemporaryDir> dir;
    QJsonObject test_data_reads;
    QStringList compared;
};

void TestInterop::initTestCase()
{
    QVERIFY2(QFile::exists(python), "python3 is missing: the test command installs it");
    QVERIFY2(QFile::exists(python_script), qPrintable(python_script));
    QStringList paths;
    for (QDirIterator it(QStringLiteral(LYRANDEL_TEST_DATA), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        paths << it.next();
    paths.sort();
    QVERIFY(!paths.isEmpty());
    test_data_reads = python_srt_reads(paths);
    QCOMPARE(test_data_reads.size(), paths.size());
}

void TestInterop::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

void TestInterop::saved_documents()
{
    QTest::addColumn<QList<SubtitleEntry>>("entries");
    QTest::addColumn<QString>("line_end");
    QTest::newRow("one entry") << generated::document(1, 1, 0) << "\n";
    QTest::newRow("dialogue, markup and many scripts") << generated::document(2, 300, 1000) << "\n";
    QTest::newRow("times past 100 hours") << generated::document(3, 40, 359990000) << "\n";
    QTest::newRow("Windows line ends") << generated::document(4, 100, 0) << "\r\n";
    QTest::newRow("long film") << generated::document(5, 3000, 0) << "\n";
}

QString TestInterop::save(const QList<SubtitleEntry> &entries, const QString &line_end)
{
    const QString path = dir->filePath(QStringLiteral("saved.srt"));
    const QString text = SRTParser::to_string(entries);
    const srt::FileResult result = srt::write_srt_file(path, text, line_end);
    if (!result.ok)
        qFatal("%s", qPrintable(result.error));
    return path;
}

void TestInterop::python_srt_reads_saved_documents()
{
    QFETCH(QList<SubtitleEntry>, entries);
    QFETCH(QString, line_end);
    const QString path = save(entries, line_end);
    QVERIFY(!file_bytes(path).startsWith("\xEF\xBB\xBF"));
    const QJsonObject read = python_srt_reads({path})[path].toObject();
    QVERIFY2(read["parsed"].toBool(), qPrintable(read["error"].toString()));
    QCOMPARE(entries_from_json(read["entries"].toArray()), entries);
}

void TestInterop::python_srt_reads_unusual_numbers_and_order()
{
    // Numbers with gaps, repeats and a run backwards, overlapping spans and an empty span: written as held, read so.
    QList<SubtitleEntry> entries = generated::document(6, 30, 0);
    const QList<qint64> numbers = {1, 2, 5, 5, 4, 100, 0, 99999999, 7};
    for (qsizetype i = 0; i < entries.size(); ++i)
        entries[i].index = numbers[i % numbers.size()] + (i / numbers.size()) * 1000;
    entries[3].start_time = entries[2].start_time;
    entries[7].end_time = entries[7].start_time;
    std::swap(entries[10], entries[11]);
    const QString path = save(entries, QStringLiteral("\n"));
    const QJsonObject read = python_srt_reads({path})[path].toObject();
    QVERIFY2(read["parsed"].toBool(), qPrintable(read["error"].toString()));
    QCOMPARE(entries_from_json(read["entries"].toArray()), entries);
}

void TestInterop::ffmpeg_reads_saved_documents()
{
    QFETCH(QList<SubtitleEntry>, entries);
    QFETCH(QString, line_end);
    const QString path = save(entries, line_end);
    const QString converted = dir->filePath(QStringLiteral("ffmpeg.srt"));
    const Run ffmpeg = run(QStringLiteral("ffmpeg"), {"-nostdin", "-v", "error", "-y", "-i", path, converted});
    QVERIFY2(ffmpeg.ok, qPrintable(ffmpeg.problem));
    // ffmpeg writes its own layout (CR LF inside texts); read back by the file rules it must hold the same entries.
    const srt::FileResult read = srt::read_srt_file(converted);
    QVERIFY2(read.ok, qPrintable(read.error));
    QCOMPARE(SRTParser::parse(read.text), entries);
}

void TestInterop::files_python_srt_reads_read_the_same_data()
{
    QTest::addColumn<QString>("path");
    const QString root = QStringLiteral(LYRANDEL_TEST_DATA "/");
    for (auto it = test_data_reads.begin(); it != test_data_reads.end(); ++it)
        QTest::newRow(qPrintable(it.key().mid(root.size()))) << it.key();
}

void TestInterop::files_python_srt_reads_read_the_same()
{
    QFETCH(QString, path);
    const QJsonObject peer = test_data_reads[path].toObject();
    const srt::FileResult ours = srt::read_srt_file(path);
    // Both decode strict UTF-8 (less a leading byte-order mark), so both refuse the same files.
    QCOMPARE(ours.ok, peer["decoded"].toBool());
    if (!peer["parsed"].toBool())
        QSKIP("python3-srt does not read it");
    if (!peer["one_blank_line"].toBool())
        QSKIP("blocks not separated by exactly one blank line");
    // Where the two sets of rules differ on purpose, python3-srt being the more lenient: blocks without a number
    // line, time codes in other forms or with coordinates after them, and entries without text are not compared.
    if (!peer["numbered"].toBool() || !peer["plain_time_lines"].toBool() || !peer["all_have_text"].toBool())
        QSKIP("python3-srt takes blocks that Lyrandel's reader skips or reads times that it reads as 0");
    // Lyrandel trims each block, so a text never ends in white space; python3-srt keeps it.
    QCOMPARE(SRTParser::parse(ours.text), entries_from_json(peer["trimmed_entries"].toArray()));
    compared << path;
}

void TestInterop::enough_files_compared()
{
    // The filters above must not quietly leave nothing to compare.
    QVERIFY2(compared.size() >= 10, qPrintable(compared.join(u' ')));
}

QTEST_GUILESS_MAIN(TestInterop)
#include "tst_interop.moc"
