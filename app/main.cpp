// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app_icon.h"
#include "subtitle_editor.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lyrandel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Lyrandel"));
    QApplication::setApplicationVersion(QStringLiteral(LYRANDEL_VERSION));
    QApplication::setOrganizationName(QStringLiteral("Corvaine"));
    // Names the desktop entry, which a Wayland compositor takes as the window's app id to match entry and icon.
    QApplication::setDesktopFileName(QStringLiteral(LYRANDEL_APP_ID));
    QApplication::setWindowIcon(AppIcon::create_icon());

    SubtitleEditor window;
    window.show();
    return app.exec();
}
