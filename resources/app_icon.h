// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

// The application icon, drawn from an SVG document held as text.
class AppIcon
{
public:
    AppIcon() = delete;

    static QString get_svg_data();
    // Draws the document anew on every call, scaled to a transparent square of size pixels: the one rendering of the
    // icon, for the window and for the installed theme icons alike.
    static QImage create_image(int size);
    static QIcon create_icon(int size = 64);
};
