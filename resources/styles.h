// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QColor>
#include <QFont>
#include <QString>

// The style sheets and the font that the main window sets on its widgets.
namespace styles {

extern const QString button_style;      // play button
extern const QString stop_button_style; // stop button
extern const QString clock_label_style; // current time and duration labels
extern const QString slider_style;      // position slider
extern const QString display_line_style;
extern const QString black_background; // video frame

QFont raw_view_font();
QColor keyboard_focus_colour(); // the ring around the control that Tab has reached

} // namespace styles
