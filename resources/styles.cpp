// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#include "styles.h"

namespace styles {
namespace {

// The play and stop buttons share every declaration but the three state colours.
QString push_button_style(const char *normal, const char *hover, const char *pressed)
{
    // One arg call fills all three places in a single pass. A percent sign followed by a digit
    // elsewhere in this text would also count as a place.
    return QStringLiteral(R"(QPushButton {
    background-color: %1;
    border: none;
    color: white;
    padding: 10px 20px;
    font-size: 14px;
    font-weight: bold;
    border-radius: 6px;
    min-width: 80px;
}
QPushButton:hover {
    background-color: %2;
}
QPushButton:pressed {
    background-color: %3;
}
QPushButton:disabled {
    background-color: #cccccc;
    color: #666666;
}
)")
        .arg(QLatin1String(normal), QLatin1String(hover), QLatin1String(pressed));
}

// The groove in the colours given; handle and filled part in the play button's greens.
QString slider_style_with(const char *border, const char *top, const char *bottom)
{
    return QStringLiteral(R"(QSlider::groove:horizontal {
    border: 1px solid %1;
    height: 6px;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %2, stop:1 %3);
    margin: 2px 0;
    border-radius: 3px;
}
QSlider::handle:horizontal {
    background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #4CAF50, stop:1 #45a049);
    border: 1px solid #5c5c5c;
    width: 16px;
    margin: -6px 0;
    border-radius: 8px;
}
QSlider::handle:horizontal:hover {
    background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #45a049, stop:1 #3d8b40);
}
QSlider::sub-page:horizontal {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #4CAF50, stop:1 #45a049);
    border: 1px solid #777;
    height: 6px;
    border-radius: 3px;
}
)")
        .arg(QLatin1String(border), QLatin1String(top), QLatin1String(bottom));
}

} // namespace

// These strings are built during static initialisation, so another source file's static
// initialiser cannot count on them being filled.
const QString button_style = push_button_style("#4CAF50", "#45a049", "#3d8b40");
const QString stop_button_style = push_button_style("#f44336", "#da190b", "#c0392b");

// Declarations without a selector also reach the child widgets of the one they are set on.
const QString clock_label_style = QStringLiteral(R"(
    font-size: 12px;
    font-weight: bold;
    color: #333;
)");

const QString slider_style = slider_style_with("#999999", "#E1E1E1", "#FFFFFF");

const QString display_line_style = QStringLiteral(R"(
    font-size: 16px;
    padding: 10px;
    background-color: #f0f0f0;
)");

const QString black_background = QStringLiteral("background-color: black;");

const QString dark_button_style = push_button_style("#2E7D32", "#276B2B", "#1B5E20");
const QString dark_stop_button_style = push_button_style("#C62828", "#B71C1C", "#A31515");

const QString dark_clock_label_style = QStringLiteral(R"(
    font-size: 12px;
    font-weight: bold;
    color: #cccccc;
)");

const QString dark_slider_style = slider_style_with("#777777", "#2b2b2b", "#3c3c3c");

const QString dark_display_line_style = QStringLiteral(R"(
    font-size: 16px;
    padding: 10px;
    background-color: #3a3a3a;
    color: #f0f0f0;
)");

// A dark desktop gives a dark window behind light text; the window colour is what the labels stand on.
bool is_dark(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightness() < 128;
}

QFont raw_view_font()
{
    // The 10 is in points, so unlike the pixel sizes in the sheets it follows the screen's DPI.
    return QFont(QStringLiteral("Courier"), 10);
}

// The play button's green, darker on a light window and lighter on a dark one: #4CAF50 itself stands out only
// 2.7:1 from a light grey.
QColor keyboard_focus_colour(bool dark)
{
    return dark ? QColor(0x81, 0xC7, 0x84) : QColor(0x2E, 0x7D, 0x32);
}

} // namespace styles
