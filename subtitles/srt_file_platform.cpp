// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later
#include "srt_file_platform.h"

#include <QFileInfo>

#ifdef Q_OS_WIN
#include <io.h>
#endif

namespace srt::platform {

// Named pipes and devices do not live among the files here, so a check of the path before the open is enough.
Opened open_for_reading(const QString &path, QFile &file)
{
    Opened result;
    const QFileInfo info(path);
    if (info.isDir()) {
        result.kind = QStringLiteral("a folder");
        return result;
    }
    if (info.exists() && !info.isFile()) {
        result.kind = QStringLiteral("a device or another special file");
        return result;
    }
    file.setFileName(path);
    result.ok = file.open(QIODevice::ReadOnly);
    if (!result.ok)
        result.reason = file.errorString();
    return result;
}

// Files take the saving user's ownership by the system's own rules there.
bool set_owner(int, uint, uint)
{
    return false;
}

// Read-only is the one bit the system keeps here.
QFileDevice::Permissions new_file_permissions()
{
    return QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
}

bool sync_to_disk(int handle)
{
#ifdef Q_OS_WIN
    return _commit(handle) == 0;
#else
    Q_UNUSED(handle);
    return true;
#endif
}

// The system offers no atomic exchange here; the caller swaps by renames.
Exchange exchange_files(const QString &, const QString &, QString &)
{
    return Exchange::unsupported;
}

} // namespace srt::platform
