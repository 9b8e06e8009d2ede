// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QtGlobal>

#include <functional>

class QFile;

// Reading and writing SRT files: UTF-8 on disk, LF in memory.
namespace srt {

// A regular file as it stood when it was read, written or looked at, so that a later look tells whether another
// program changed it meanwhile.
struct FileStamp
{
    QString path; // empty: no regular file could be read there
    qint64 size = -1;
    QDateTime modified;
    size_t digest = 0;  // of every byte, when whole; comparable within one run of the program only
    bool whole = false; // digest and blank cover the whole file (a file larger than the size limit is not read)
    bool blank = false; // the file holds nothing but white space (an empty file included)
};

struct FileResult
{
    bool ok = false;
    QString text;  // the decoded text of a read
    QString error; // why it failed, naming the file
    // A write failed because the folder takes no new file; the same text may still be saved in another folder.
    bool folder_refused = false;
    bool declined = false; // the write's check said no: the file is left as it was
    FileStamp stamp;       // of the file as read or written, after a success
};

// Asked with the file that stands at the path just before the new text takes its place (a stamp with an empty path
// when there is none), and asked again when that file changed before the new one took its place; false keeps it.
using ReplaceCheck = std::function<bool(const FileStamp &there)>;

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
// into one LF. Refuses anything but a regular file, a file larger than max_file_size, UTF-16 or UTF-32 text with
// or without a byte-order mark, and a file whose start is mostly NUL bytes; an invalid byte ends the read where it
// is met. Never throws: running out of memory is a failure like the others.
FileResult read_srt_file(const QString &path);

// Writes text as UTF-8 without a byte-order mark, every LF as line_end. The file is replaced whole or, on failure,
// left as it was: the text goes to a temporary file beside it, synced to the disk, which then takes the file's place
// in one step; a folder that takes no temporary file is never written to in place. A file that was there keeps its
// permission bits, and its owner and group where the process may set them. may_replace is asked with the file as it
// stands right before the new one takes its place; a file that another program changed after that look, before the
// new one took its place, is put back and looked at again, so that no change of another program is replaced unseen.
// Anything there but a regular file (a folder, a named pipe) is refused and left as it is.
FileResult write_srt_file(const QString &path, QStringView text, QStringView line_end = native_line_end(),
                          const ReplaceCheck &may_replace = {});

// What the regular file at path holds now, read without waiting on anything that is no regular file; a stamp with
// an empty path when there is none to read.
FileStamp look_at_file(const QString &path);

// How the file changed from seen to now, one phrase per change ("its size went from 10 to 12 bytes"); empty when it
// did not, or when now found no file (nothing there is overwritten).
QStringList changes_between(const FileStamp &seen, const FileStamp &now);

// Where the one-time backup of an SRT file goes: the file name's final ".srt" becomes ".bak.srt". Empty for a name
// that does not end in ".srt", which gets no backup.
QString backup_path_for(const QString &path);

// Copies the bytes of input, the file at source open for reading at its start, to a new file at target, with the
// source's permission bits and access and modification times. Fails when anything exists at target, and when the
// source grows past max_file_size bytes during the copy: no more than that is ever written. The copy is made under a
// temporary name beside target (target + ".partial"), synced to the disk, and only then given target's name, so that
// a crash or a kill during the copy never leaves a partial file at target; a partial one that such a crash left under
// the temporary name is replaced by the next copy.
FileResult copy_file_preserving(QFile &input, const QString &source, const QString &target);

// The one-time backup of the file at path: copied to backup_path_for(path) when nothing is there yet (a dangling
// symbolic link counts as something), else left alone. Anything but a regular file, and a file larger than
// max_file_size, is refused before any copy.
BackupResult make_backup_once(const QString &path);

} // namespace srt
