// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

// Build-time tool: writes the application icon's SVG document and PNG renderings of it, so that the installed icons
// are drawn from the same text as the icon the running program shows.
//
// Usage: render_icons <svg-output> [<size> <png-output>]...

#include "app_icon.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QSvgRenderer>

#include <cstdio>

namespace {

bool write_svg(const QString &path, const QByteArray &svg)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "render_icons: %s: %s\n", qPrintable(path), qPrintable(file.errorString()));
        return false;
    }
    return file.write(svg) == svg.size();
}

bool write_png(const QString &path, int size)
{
    if (!AppIcon::create_image(size).save(path, "PNG")) {
        std::fprintf(stderr, "render_icons: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // The "SRT" mark is text, and fonts need a GUI application; a build never has a display to offer it.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty() || args.size() % 2 != 1) {
        std::fprintf(stderr, "usage: render_icons <svg-output> [<size> <png-output>]...\n");
        return 2;
    }

    const QByteArray svg = AppIcon::get_svg_data().toUtf8();
    if (!QSvgRenderer(svg).isValid()) {
        std::fprintf(stderr, "render_icons: the icon's SVG document does not parse\n");
        return 1;
    }
    if (!write_svg(args[0], svg))
        return 1;
    for (qsizetype i = 1; i < args.size(); i += 2) {
        bool ok = false;
        const int size = args[i].toInt(&ok);
        if (!ok || size <= 0) {
            std::fprintf(stderr, "render_icons: not a size: %s\n", qPrintable(args[i]));
            return 2;
        }
        if (!write_png(args[i + 1], size))
            return 1;
    }
    return 0;
}
