// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

// The style sheets and the font that the main window sets on its widgets.
namespace styles {

extern const QString button_style;      // play button
extern const QString stop_button_style; // stop button
extern const QString clock_label_style; // current time and duration labels
extern const QString slider_style;      // position slider
extern const QString display_line_style;
extern const QString black_background; // video frame

// Where the palette is dark: the same looks in colours that read on it. The clocks and the display line name their
// text colour, which the palette would otherwise give: light, and on the display line's grey unreadable.
extern const QString dark_button_style;      // white on a darker green: 5.1:1, where #4CAF50 gives 2.8:1
extern const QString dark_stop_button_style; // white on a darker red: 5.6:1, where #f44336 gives 3.7:1
extern const QString dark_clock_label_style;
extern const QString dark_slider_style;
extern const QString dark_display_line_style;
bool is_dark(const QPalette &palette);

QFont raw_view_font();
// The ring around the control that Tab has reached, standing out 3:1 or more from the window behind it.
QColor keyboard_focus_colour(bool dark);

} // namespace styles
