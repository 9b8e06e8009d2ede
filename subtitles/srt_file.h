// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

// Reading and writing SRT files: UTF-8 on disk, LF in memory.
namespace srt {

struct FileResult
{
    bool ok = false;
    QString text;  // the decoded text of a read
    QString error; // why it failed, naming the file
    // A write failed because the folder takes no new file; the same text may still be saved in another folder.
    bool folder_refused = false;
};

// What make_backup_once did: made a backup at path, found none due (path empty), or failed.
struct BackupResult
{
    bool ok = false;
    QString path;
    QString error;
};

// The largest file read_srt_file reads. A real SRT file is well under 10 MB; 64 MiB still opens documents several
// times that size, while a film or a disk image picked by mistake is refused before it fills the memory.
constexpr qint64 max_file_size = 64 * 1024 * 1024;

// The platform's line end, which saved files take.
QStringView native_line_end();

// Reads the whole file as strict UTF-8 (a leading byte-order mark is dropped) and turns CR LF, lone CR and LF each
// into one LF. Refuses anything but a regular file, a file larger than max_file_size and UTF-16 or UTF-32 text,
// with or without a byte-order mark; an invalid byte ends the read where it is met. Never throws: running out of
// memory is a failure like the others.
FileResult read_srt_file(const QString &path);

// Writes text as UTF-8 without a byte-order mark, every LF as line_end. The file is replaced whole or, on failure,
// left as it was: a folder that takes no temporary file beside it is never written to in place. A file that was
// there keeps its permission bits, and its owner and group where the process may set them.
FileResult write_srt_file(const QString &path, QStringView text, QStringView line_end = native_line_end());

// Where the one-time backup of an SRT file goes: the file name's final ".srt" becomes ".bak.srt". Empty for a name
// that does not end in ".srt", which gets no backup.
QString backup_path_for(const QString &path);

// Copies the file's bytes to a new file at target, with the source's permission bits and access and modification
// times. Fails when anything exists at target.
FileResult copy_file_preserving(const QString &source, const QString &target);

// The one-time backup of the file at path: copied to backup_path_for(path) when nothing is there yet (a dangling
// symbolic link counts as something), else left alone. Anything but a regular file, and a file larger than
// max_file_size, is refused before any copy.
BackupResult make_backup_once(const QString &path);

} // namespace srt
