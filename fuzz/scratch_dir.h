// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// One private folder per fuzzing process for the files a target writes, removed when the process ends.

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <cstdlib>

namespace fuzz {

inline const QString &scratch_dir()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/lyrandel-fuzz-XXXXXX"));
    if (!dir.isValid())
        std::abort();
    static const QString path = dir.path();
    return path;
}

} // namespace fuzz
