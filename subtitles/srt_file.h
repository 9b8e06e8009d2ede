#pragma once

#include <QString>
#include <QStringView>

// Reading and writing SRT files: UTF-8 on disk, LF in memory.
namespace srt {

struct FileResult
{
    bool ok = false;
    QString text;  // the decoded text of a read
    QString error; // why it failed, naming the file
};

// The platform's line end, which saved files take.
QStringView native_line_end();

// Reads the whole file as strict UTF-8 (a leading byte-order mark is dropped) and turns CR LF, lone CR and LF each
// into one LF.
FileResult read_srt_file(const QString &path);

// Writes text as UTF-8 without a byte-order mark, every LF as line_end. The file is replaced whole or, on failure,
// left as it was.
FileResult write_srt_file(const QString &path, QStringView text, QStringView line_end = native_line_end());

// Where the one-time backup of an SRT file goes: the file name's final ".srt" becomes ".bak.srt". Empty for a name
// that does not end in ".srt", which gets no backup.
QString backup_path_for(const QString &path);

// Copies the file's bytes to a new file at target, with the source's permission bits and access and modification
// times. Fails when anything exists at target.
FileResult copy_file_preserving(const QString &source, const QString &target);

} // namespace srt
