// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "subtitle_entry.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <QWaitCondition>

#include <functional>
#include <memory>

class QThread;

// Keeps recovery copies on a thread of its own, so that building and writing the text of a large document never holds
// up the window while a person types. The lists it is handed share their entries with the window's until either
// changes them, so handing them over costs next to nothing; the writer makes a list of its own at once, so that the
// window's next edit need not copy them first. Copies are written one at a time in the order asked, so an
// older one never lands over a newer one; a copy still waiting for its turn is replaced by a newer one of its path.
class RecoveryWriter
{
public:
    // report gets the message of a copy that could not be written; it runs on the writer's thread.
    explicit RecoveryWriter(std::function<void(const QString &)> report);
    // Writes every copy still asked for before it returns, so that closing the window loses none of them.
    ~RecoveryWriter();
    RecoveryWriter(const RecoveryWriter &) = delete;
    RecoveryWriter &operator=(const RecoveryWriter &) = delete;

    // Writes entries to path atomically, readable by the user alone; removes the copy at path instead when they are
    // the saved ones, since then nothing is unsaved.
    void keep(const QString &path, QList<SubtitleEntry> entries, QList<SubtitleEntry> saved);
    // Removes the copy at path now. A copy of path still waiting is dropped and one being written never lands: after
    // this returns, no copy asked for before it can appear.
    void remove(const QString &path);
    // Returns once every copy asked for so far is written.
    void wait_until_written();

private:
    struct Copy
    {
        QString path;
        QList<SubtitleEntry> entries;
        QList<SubtitleEntry> saved;
    };

    void run();
    // Writes copy, or removes its file; under landing, and not at all once it was withdrawn.
    void land(Copy copy);

    std::function<void(const QString &)> report;
    // Guards the queue and what is being written; held briefly, never while a file is written or removed.
    QMutex mutex;
    QWaitCondition changed;
    QList<Copy> waiting;
    QString writing;        // the path of the copy being built and written, empty when none
    bool withdrawn = false; // that copy is not to land: remove was asked for its path meanwhile
    bool ending = false;
    // Held while a copy is put in its place or removed, so that a remove and the copy it withdraws never cross.
    QMutex landing;
    std::unique_ptr<QThread> thread;
};
