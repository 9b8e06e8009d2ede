// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

// Another program writes the file at a random moment around a Save of the real window: its file must never be
// replaced without the question. A writer process starts with each Save and writes after a random delay, by rename or
// in place, from the start of the Save to well after its text is in the file's place; the question that comes is
// answered No.
//
// In CI each size runs up to a number of trials within a time budget; LYRANDEL_SAVE_RACE_TRIALS=400 runs that many
// at every size, however long it takes (QTEST_FUNCTION_TIMEOUT, in ms, lifts QtTest's limit of 300 s a function; 0
// does not):
//   LYRANDEL_SAVE_RACE_TRIALS=400 QTEST_FUNCTION_TIMEOUT=3600000 build/tests/reliability/tst_save_race

#include "subtitle_editor.h"
#include "window_test_support.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace window_test;

namespace {

// Starts a process that waits delay_us and then writes bytes to path, in place or by renaming a file written beside
// it; everything it needs is made before the fork, and it calls nothing but system calls.
pid_t start_writer(const QString &path, const QByteArray &bytes, qint64 delay_us, bool by_rename)
{
    const QByteArray target = QFile::encodeName(path);
    const QByteArray beside = target + ".writer";
    const pid_t child = fork();
    if (child != 0)
        return child;
    timespec wait{time_t(delay_us / 1'000'000), long(delay_us % 1'000'000) * 1000};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
    const int fd = open(by_rename ? beside.constData() : target.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        _exit(2);
    const bool written = write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    close(fd);
    if (!written || (by_rename && rename(beside.constData(), target.constData()) != 0))
        _exit(3);
    _exit(0);
}

// Triggers Save and answers what it shows: the question whether to replace a changed file with answer, any other box
// by closing it. True when the question came.
bool save(SubtitleEditor &window, QMessageBox::StandardButton answer)
{
    auto first = std::make_shared<BoxSeen>();
    auto second = std::make_shared<BoxSeen>();
    QPointer<QTimer> after;
    answer_next_box(first, answer, [&] { after = close_next_box(second); });
    action(window, "save_action")->trigger();
    delete after;
    return first->title == QStringLiteral("File Changed");
}

} // namespace

class TestSaveRace : public QObject
{
    Q_OBJECT

private slots:
    void writer_around_save_never_replaced_unasked_data();
    void writer_around_save_never_replaced_unasked();
};

void TestSaveRace::writer_around_save_never_replaced_unasked_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("trials");
    const int asked_for = qEnvironmentVariableIntValue("LYRANDEL_SAVE_RACE_TRIALS");
    QTest::newRow("10,000 entries") << 10'000 << (asked_for > 0 ? asked_for : 400);
    QTest::newRow("1,000,000 entries") << 1'000'000 << (asked_for > 0 ? asked_for : 400);
}

void TestSaveRace::writer_around_save_never_replaced_unasked()
{
    QFETCH(int, entries);
    QFETCH(int, trials);
    // Within QtTest's 300 s a function, load and first Save included, unless a number of trials was asked for.
    const QDeadlineTimer budget = qEnvironmentVariableIsSet("LYRANDEL_SAVE_RACE_TRIALS")
                                      ? QDeadlineTimer(QDeadlineTimer::Forever)
                                      : QDeadlineTimer(150'000);
    QTemporaryDir dir;
    const QString path = dir.filePath("shared.srt");
    // Short entries, so that a million of them stay within the size limit of a file.
    QList<SubtitleEntry> document;
    for (int i = 1; i <= entries; ++i)
        document.append(SubtitleEntry(i, i * 2000, i * 2000 + 1500, QStringLiteral("Line %1").arg(i)));
    const QByteArray original = SRTParser::to_string(document).toUtf8();
    QVERIFY(write_file(path, original));

    SubtitleEditor window;
    window.show();
    QVERIFY(open_srt(window, path));
    QVERIFY(!save(window, QMessageBox::Yes));
    // How long the part of a Save takes that builds and writes the text and puts it in the file's place: the
    // writer's moments cover it twice over, from the start of the Save on.
    QElapsedTimer clock;
    clock.start();
    QVERIFY(srt::write_srt_file(dir.filePath("measured.srt"), SRTParser::to_string(document)).ok);
    const qint64 write_us = clock.nsecsElapsed() / 1000;

    int lost = 0;
    int asked = 0;
    int by_rename = 0;
    QStringList lost_at;
    QRandomGenerator random(26);
    int trial = 0;
    for (; trial < trials && !budget.hasExpired(); ++trial) {
        // The other program's file differs from the document in size, so that any change is seen.
        const QByteArray theirs = original + "\n" + QByteArray::number(trial + 1) + "\n00:00:01,000 --> " +
                                  "00:00:02,000\nwritten by another program, trial " + QByteArray::number(trial) + "\n";
        const bool rename = trial % 2 == 1;
        const qint64 delay_us = qint64(random.bounded(double(write_us) * 2));
        const pid_t writer = start_writer(path, theirs, delay_us, rename);
        QVERIFY(writer > 0);
        const bool question = save(window, QMessageBox::No);
        int status = 0;
        QCOMPARE(waitpid(writer, &status, 0), writer);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        asked += question ? 1 : 0;
        by_rename += rename ? 1 : 0;
        // Their file stands, whether the question kept it or they wrote after the Save.
        if (file_bytes(path) != theirs) {
            ++lost;
            lost_at
                << QStringLiteral("trial %1 (%2, %3 us)").arg(trial).arg(rename ? "rename" : "in place").arg(delay_us);
        }
        // The next trial starts from the document saved over their file, as a user who answers Yes would.
        save(window, QMessageBox::Yes);
    }
    qInfo("%d entries: %d trials (%d by rename, %d in place), build and write %lld ms, asked %d, lost without a "
          "question %d",
          entries, trial, by_rename, trial - by_rename, write_us / 1000, asked, lost);
    QVERIFY(trial > 0);
    QVERIFY2(lost == 0, qPrintable(lost_at.join(", ")));
}

QTEST_MAIN(TestSaveRace)
#include "tst_save_race.moc"
