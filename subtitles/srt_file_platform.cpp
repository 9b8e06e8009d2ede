// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later
#include "srt_file_platform.h"

#include <QFileInfo>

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

} // namespace srt::platform
