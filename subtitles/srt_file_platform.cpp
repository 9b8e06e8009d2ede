// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later
#include "srt_file_platform.h"

namespace srt::platform {

QString special_file_kind(const QString &)
{
    return QStringLiteral("a device or another special file");
}

// Files take the saving user's ownership by the system's own rules there.
bool set_owner(int, uint, uint)
{
    return false;
}

} // namespace srt::platform
