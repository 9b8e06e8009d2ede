// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "subtitle_entry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

// Other programs that read SRT files: Debian's python3-srt through python_srt_entries.py, and any command line tool.
namespace peer {

// An absolute path, so PATH has no say in which interpreter runs.
inline const QString python = QStringLiteral("/usr/bin/python3");
inline const QString python_script = QStringLiteral(LYRANDEL_RELIABILITY_DIR "/python_srt_entries.py");

// Check ok first: out may hold partial output after a failure, and problem stays empty after a
// success.
struct Run
{
    bool ok = false;
    QByteArray out;
    QString problem;
};

inline Run run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    Run result;
    // False means either that the program never started or that it was still running after 300,000
    // ms, five minutes.
    if (!process.waitForFinished(300000)) {
        result.problem = program + QStringLiteral(" did not run: ") + process.errorString();
        return result;
    }
    result.out = process.readAllStandardOutput();
    const QByteArray errors = process.readAllStandardError();
    // Anything on standard error counts as failure even with exit code 0, so a tool that only
    // complains about its input does not pass.
    result.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 && errors.isEmpty();
    if (!result.ok)
        result.problem = program + QStringLiteral(" failed: ") + QString::fromUtf8(errors);
    return result;
}

// Each row is number, start, end and text, all as JSON strings. toString() gives an empty string
// for a JSON number, which toLongLong() would turn into 0.
inline QList<SubtitleEntry> entries_from_json(const QJsonArray &rows)
{
    QList<SubtitleEntry> entries;
    for (const QJsonValue &row : rows) {
        const QJsonArray fields = row.toArray();
        entries.append(SubtitleEntry(fields[0].toString().toLongLong(), fields[1].toString().toLongLong(),
                                     fields[2].toString().toLongLong(), fields[3].toString()));
    }
    return entries;
}

// What python3-srt makes of each file, keyed by path.
inline QJsonObject python_srt_reads(const QStringList &paths)
{
    const Run peer = run(python, QStringList{python_script} + paths);
    if (!peer.ok)
        qFatal("%s", qPrintable(peer.problem));
    return QJsonDocument::fromJson(peer.out).object();
}

} // namespace peer
