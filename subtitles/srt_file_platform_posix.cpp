// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later
#include "srt_file_platform.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace srt::platform {

namespace {

QString kind_of(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe (FIFO)");
    if (S_ISCHR(mode))
        return QStringLiteral("a character device");
    if (S_ISBLK(mode))
        return QStringLiteral("a block device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("a special file");
}

QString reason_of(int error_number)
{
    return QString::fromLocal8Bit(std::strerror(error_number));
}

} // namespace

Opened open_for_reading(const QString &path, QFile &file)
{
    Opened result;
    const QByteArray name = QFile::encodeName(path);
    // Without O_NONBLOCK the open of a named pipe waits for a writer, and that of some devices for the device.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat status
    {
    };
    if (fd < 0) {
        const int error_number = errno;
        // A socket refuses any open; it is named for what it is rather than by the open's reason. Nothing is read
        // from the path here, so a swap after this check gains nothing.
        if (::stat(name.constData(), &status) == 0 && !S_ISREG(status.st_mode))
            result.kind = kind_of(status.st_mode);
        else
            result.reason = reason_of(error_number);
        return result;
    }
    if (::fstat(fd, &status) != 0) {
        result.reason = reason_of(errno);
        ::close(fd);
        return result;
    }
    if (!S_ISREG(status.st_mode)) {
        result.kind = kind_of(status.st_mode);
        ::close(fd);
        return result;
    }
    // Reads of a regular file never wait; the flag goes all the same, so that the file reads as one opened plainly.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        result.reason = file.errorString();
        ::close(fd);
        return result;
    }
    result.ok = true;
    return result;
}

bool set_owner(int handle, uint owner, uint group)
{
    // Only root may give a file away; an ordinary user may still hand it to a group of their own.
    return ::fchown(handle, uid_t(owner), gid_t(group)) == 0 || ::fchown(handle, uid_t(-1), gid_t(group)) == 0;
}

QFileDevice::Permissions new_file_permissions()
{
    // The mask can only be read by setting it; it is put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const mode_t mode = 0666 & ~mask;
    QFileDevice::Permissions permissions;
    const std::pair<mode_t, QFileDevice::Permission> bits[] = {
        {S_IRUSR, QFileDevice::ReadOwner},  {S_IWUSR, QFileDevice::WriteOwner}, {S_IRGRP, QFileDevice::ReadGroup},
        {S_IWGRP, QFileDevice::WriteGroup}, {S_IROTH, QFileDevice::ReadOther},  {S_IWOTH, QFileDevice::WriteOther}};
    for (const auto &[bit, permission] : bits)
        if (mode & bit)
            permissions |= permission;
    return permissions;
}

bool sync_to_disk(int handle)
{
    return ::fsync(handle) == 0;
}

Exchange exchange_files(const QString &first, const QString &second, QString &reason)
{
#ifdef RENAME_EXCHANGE
    const QByteArray from = QFile::encodeName(first);
    const QByteArray to = QFile::encodeName(second);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0)
        return Exchange::done;
    const int error_number = errno;
    if (error_number == ENOENT && ::access(from.constData(), F_OK) == 0)
        return Exchange::nothing_at;
    // Older kernels and some file systems (FUSE, older NFS) know no exchange.
    if (error_number == EINVAL || error_number == ENOSYS || error_number == ENOTSUP)
        return Exchange::unsupported;
    reason = reason_of(error_number);
    return Exchange::failed;
#else
    Q_UNUSED(first);
    Q_UNUSED(second);
    Q_UNUSED(reason);
    return Exchange::unsupported;
#endif
}

} // namespace srt::platform
