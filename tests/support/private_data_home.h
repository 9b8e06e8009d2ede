// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

namespace test_support {

// The window keeps recovery copies of unsaved documents in the user's data folder. Every program that includes this
// (each test and benchmark that makes a window) points that folder into a temporary one of its own before main runs,
// so that nothing reaches the real home. A child process of such a program keeps its parent's, so that both see the
// same copies.
inline const QString private_data_home = [] {
    static const char marker[] = "LYRANDEL_PRIVATE_DATA_HOME";
    if (qEnvironmentVariableIsSet(marker))
        return qEnvironmentVariable(marker);
    static QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path()));
    qputenv(marker, QFile::encodeName(dir.path()));
    return dir.path();
}();

} // namespace test_support
