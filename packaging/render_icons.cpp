// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

// Build-time tool: writes the application icon's SVG document and PNG renderings of it, or a Windows icon file, so
// that the installed icons are drawn from the same text as the icon the running program shows.
//
// Usage: render_icons <svg-output> [<size> <png-output>]...
//        render_icons --ico <ico-output> <size>...

#include "app_icon.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QSvgRenderer>

#include <cstdio>
#include <limits>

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

// A Windows icon file holding one PNG rendering for each size (the ICO format has held PNG images since Windows
// Vista), the sizes from 1 to 256 pixels.
bool write_ico(const QString &path, const QList<int> &sizes)
{
    QList<QByteArray> images;
    for (int size : sizes) {
        QBuffer png;
        png.open(QIODevice::WriteOnly);
        if (!AppIcon::create_image(size).save(&png, "PNG")) {
            std::fprintf(stderr, "render_icons: cannot render the %d pixel icon\n", size);
            return false;
        }
        images.append(png.data());
    }
    QByteArray ico;
    QDataStream out(&ico, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    const int header_size = 6;
    const int entry_size = 16;
    out << quint16(0) << quint16(1) << quint16(sizes.size());
    quint32 offset = header_size + entry_size * sizes.size();
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        const auto side = quint8(sizes[i] == 256 ? 0 : sizes[i]);
        out << side << side << quint8(0) << quint8(0) << quint16(1) << quint16(32) << quint32(images[i].size())
            << offset;
        offset += images[i].size();
    }
    for (const QByteArray &image : std::as_const(images))
        out.writeRawData(image.constData(), int(image.size()));

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(ico) != ico.size()) {
        std::fprintf(stderr, "render_icons: %s: %s\n", qPrintable(path), qPrintable(file.errorString()));
        return false;
    }
    return true;
}

// Reads a size in pixels, from 1 to limit.
bool read_size(const QString &text, int limit, int *size)
{
    bool ok = false;
    *size = text.toInt(&ok);
    if (!ok || *size <= 0 || *size > limit) {
        std::fprintf(stderr, "render_icons: not a size: %s\n", qPrintable(text));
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
    if (args.size() >= 3 && args[0] == QLatin1String("--ico")) {
        QList<int> sizes;
        for (const QString &arg : args.mid(2)) {
            int size = 0;
            if (!read_size(arg, 256, &size))
                return 2;
            sizes.append(size);
        }
        return write_ico(args[1], sizes) ? 0 : 1;
    }
    if (args.isEmpty() || args.size() % 2 != 1) {
        std::fprintf(stderr, "usage: render_icons <svg-output> [<size> <png-output>]...\n"
                             "       render_icons --ico <ico-output> <size>...\n");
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
        int size = 0;
        if (!read_size(args[i], std::numeric_limits<int>::max(), &size))
            return 2;
        if (!write_png(args[i + 1], size))
            return 1;
    }
    return 0;
}
