// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later
#include "srt_file_platform.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace srt::platform {

QString special_file_kind(const QString &path)
{
    struct stat status
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &status) == 0) {
        if (S_ISFIFO(status.st_mode))
            return QStringLiteral("a named pipe (FIFO)");
        if (S_ISCHR(status.st_mode))
            return QStringLiteral("a character device");
        if (S_ISBLK(status.st_mode))
            return QStringLiteral("a block device");
        if (S_ISSOCK(status.st_mode))
            return QStringLiteral("a socket");
    }
    return QStringLiteral("a special file");
}

bool set_owner(int handle, uint owner, uint group)
{
    // Only root may give a file away; an ordinary user may still hand it to a group of their own.
    return ::fchown(handle, uid_t(owner), gid_t(group)) == 0 || ::fchown(handle, uid_t(-1), gid_t(group)) == 0;
}

} // namespace srt::platform
