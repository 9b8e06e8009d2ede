// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The two things the file rules need that Qt does not offer. srt_file_platform_posix.cpp serves them on UNIX,
// srt_file_platform.cpp everywhere else.
namespace srt::platform {

// What the thing at path is, when it is neither a regular file nor a folder: "a named pipe (FIFO)", "a character
// device" and the like, as a message names it.
QString special_file_kind(const QString &path);

// Gives the open file behind handle the owner and the group, or the group alone when only that may be set; leaves
// it as it is, and says so, when neither may. A save goes on either way: the new file is then the user's own.
bool set_owner(int handle, uint owner, uint group);

} // namespace srt::platform
