// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFile>
#include <QString>

// The things the file rules need that Qt does not offer. srt_file_platform_posix.cpp serves them on UNIX,
// srt_file_platform.cpp everywhere else.
namespace srt::platform {

// What open_for_reading found at a path.
struct Opened
{
    bool ok = false; // a regular file, now open in the QFile
    QString kind;    // else what stands there when it is no regular file: "a folder", "a named pipe (FIFO)", ...
    QString reason;  // or the system's reason why it could not be opened
};

// Opens the file at path for reading without waiting: a named pipe without a writer or a device never holds the
// open. What the file is, is then told from the open descriptor itself, so that nothing can swap it for something
// else between a check and the read. A regular file is left open in file; anything else is closed again.
Opened open_for_reading(const QString &path, QFile &file);

// Gives the open file behind handle the owner and the group, or the group alone when only that may be set; leaves
// it as it is, and says so, when neither may. A save goes on either way: the new file is then the user's own.
bool set_owner(int handle, uint owner, uint group);

// The permission bits a new file gets from an ordinary open, after the user's file creation mask.
QFileDevice::Permissions new_file_permissions();

// Forces what was written through handle to the disk, so that a rename that follows never shows a file whose bytes a
// crash could still take back.
bool sync_to_disk(int handle);

// What exchange_files did.
enum class Exchange {
    done,        // each path now holds what the other held
    nothing_at,  // nothing stands at the second path: nothing was done
    unsupported, // not in one step here (the system or the file system cannot): nothing was done
    failed,      // nothing was done, for the reason given
};

// Swaps the files at two paths of one folder in one atomic step.
Exchange exchange_files(const QString &first, const QString &second, QString &reason);

} // namespace srt::platform
