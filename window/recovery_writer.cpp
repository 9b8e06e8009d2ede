// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#include "recovery_writer.h"

#include "srt_parser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>

#include <new>
#include <utility>

RecoveryWriter::RecoveryWriter(std::function<void(const QString &)> report_failure)
    : report(std::move(report_failure)), thread(QThread::create([this] { run(); }))
{
    thread->start();
}

RecoveryWriter::~RecoveryWriter()
{
    {
        const QMutexLocker lock(&mutex);
        ending = true;
        changed.wakeAll();
    }
    thread->wait();
}

void RecoveryWriter::keep(const QString &path, QList<SubtitleEntry> entries, QList<SubtitleEntry> saved)
{
    const QMutexLocker lock(&mutex);
    Copy copy{path, std::move(entries), std::move(saved)};
    for (Copy &queued : waiting) {
        if (queued.path == path) {
            queued = std::move(copy);
            return;
        }
    }
    waiting.append(std::move(copy));
    changed.wakeAll();
}

void RecoveryWriter::remove(const QString &path)
{
    {
        const QMutexLocker lock(&mutex);
        waiting.removeIf([&path](const Copy &copy) { return copy.path == path; });
        if (writing == path)
            withdrawn = true;
    }
    const QMutexLocker lock(&landing);
    QFile::remove(path);
}

void RecoveryWriter::wait_until_written()
{
    QMutexLocker lock(&mutex);
    while (!waiting.isEmpty() || !writing.isEmpty())
        changed.wait(&mutex);
}

void RecoveryWriter::run()
{
    QMutexLocker lock(&mutex);
    for (;;) {
        while (waiting.isEmpty() && !ending)
            changed.wait(&mutex);
        if (waiting.isEmpty())
            return;
        Copy copy = waiting.takeFirst();
        writing = copy.path;
        withdrawn = false;
        lock.unlock();
        land(std::move(copy));
        lock.relock();
        writing.clear();
        changed.wakeAll();
    }
}

void RecoveryWriter::land(Copy copy)
{
    const auto still_wanted = [this] {
        const QMutexLocker lock(&mutex);
        return !withdrawn;
    };
    QByteArray bytes;
    try {
        // A list of its own at once: while the window's entries are shared with this copy, the window's next edit
        // first copies all of them (15-28 ms at a million entries); this copy takes a few of them, off its thread.
        const QList<SubtitleEntry> entries(copy.entries.cbegin(), copy.entries.cend());
        copy.entries = QList<SubtitleEntry>();
        if (entries == copy.saved) {
            const QMutexLocker lock(&landing);
            if (still_wanted())
                QFile::remove(copy.path);
            return;
        }
        bytes = SRTParser::to_string(entries).toUtf8();
    } catch (const std::bad_alloc &) {
        // Nothing may leave the thread; the last copy written, if any, stays.
        report(QStringLiteral("Error keeping a recovery copy: ") + copy.path + QStringLiteral(": not enough memory"));
        return;
    }
    const QString folder = QFileInfo(copy.path).absolutePath();
    // Atomic, and the user's alone: the folder and the file, from the moment the file exists.
    QSaveFile file(copy.path);
    bool written =
        QDir().mkpath(folder) &&
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner) &&
        file.open(QIODevice::WriteOnly) && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
        file.write(bytes) == bytes.size();
    const QMutexLocker lock(&landing);
    if (!still_wanted()) {
        file.cancelWriting();
        return;
    }
    written = written && file.commit();
    if (!written)
        report(QStringLiteral("Error keeping a recovery copy: ") + copy.path + QStringLiteral(": ") +
               file.errorString());
}
