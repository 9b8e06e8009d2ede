// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app_icon.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

// Turns one SVG text into the application icon in three steps, each calling the one before. The
// text is encoded as UTF-8 and parsed, painted onto a square image, and that image is wrapped
// through a pixmap into a QIcon.
QString AppIcon::get_svg_data()
{
    return QStringLiteral(R"svg(<?xml version="1.0" encoding="UTF-8"?>
<svg width="64" height="64" viewBox="0 0 64 64" xmlns="http://www.w3.org/2000/svg">
  <defs>
    <linearGradient id="bg" x1="0%" y1="0%" x2="100%" y2="100%">
      <stop offset="0%" style="stop-color:#1e3a8a;stop-opacity:1" />
      <stop offset="100%" style="stop-color:#3b82f6;stop-opacity:1" />
    </linearGradient>
    <linearGradient id="screen" x1="0%" y1="0%" x2="100%" y2="100%">
      <stop offset="0%" style="stop-color:#1f2937;stop-opacity:1" />
      <stop offset="100%" style="stop-color:#374151;stop-opacity:1" />
    </linearGradient>
  </defs>
  <rect width="64" height="64" rx="12" ry="12" fill="url(#bg)" />
  <rect x="8" y="8" width="48" height="32" rx="4" ry="4" fill="url(#screen)" stroke="#60a5fa" stroke-width="1" />
  <polygon points="20,16 20,32 32,24" fill="#10b981" stroke="#059669" stroke-width="1" />
  <rect x="12" y="44" width="40" height="3" rx="1.5" fill="#fbbf24" />
  <rect x="12" y="50" width="32" height="3" rx="1.5" fill="#fbbf24" />
  <rect x="12" y="56" width="36" height="3" rx="1.5" fill="#fbbf24" />
  <text x="44" y="18" font-family="Arial, sans-serif" font-size="8" font-weight="bold" fill="#60a5fa">SRT</text>
</svg>
)svg");
}

QImage AppIcon::create_image(int size)
{
    QSvgRenderer renderer(get_svg_data().toUtf8());
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A QImage made from a size starts with undefined pixels, and the background's rounded corners
    // leave some unpainted.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Without a target rectangle the 64-unit view box fills the image: at size 128 each unit
    // covers two pixels.
    renderer.render(&painter);
    // Copying a QImage that is still being painted on makes a deep copy, so painting ends before
    // the return.
    painter.end();
    return image;
}

QIcon AppIcon::create_icon(int size)
{
    return QIcon(QPixmap::fromImage(create_image(size)));
}
