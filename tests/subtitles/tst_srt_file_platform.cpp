// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

// The portable twin of srt_file_platform_posix.cpp, which only Windows builds use, compiled and run here too so that
// it cannot rot unseen: what open_for_reading finds at a path, and that set_owner leaves ownership alone.
#include "srt_file_platform.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestSrtFilePlatform : public QObject
{
    Q_OBJECT

private slots:
    void open_for_reading();
    void set_owner_leaves_the_owner();
};

void TestSrtFilePlatform::open_for_reading()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("film.srt"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write("1\n"), qint64(2));
    }
    QFile file;
    const srt::platform::Opened opened = srt::platform::open_for_reading(path, file);
    QVERIFY(opened.ok);
    QVERIFY(file.isOpen());
    QCOMPARE(file.readAll(), QByteArray("1\n"));

    QFile folder;
    const srt::platform::Opened refused = srt::platform::open_for_reading(dir.path(), folder);
    QVERIFY(!refused.ok);
    QCOMPARE(refused.kind, QStringLiteral("a folder"));
    QVERIFY(!folder.isOpen());

    QFile missing;
    const srt::platform::Opened absent = srt::platform::open_for_reading(dir.filePath(QStringLiteral("none")), missing);
    QVERIFY(!absent.ok);
    QVERIFY(absent.kind.isEmpty());
    QVERIFY(!absent.reason.isEmpty());
}

void TestSrtFilePlatform::set_owner_leaves_the_owner()
{
    QCOMPARE(srt::platform::set_owner(-1, 0, 0), false);
}

QTEST_GUILESS_MAIN(TestSrtFilePlatform)
#include "tst_srt_file_platform.moc"
