// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#include "subtitle_editor.h"

#include "palette_watch.h"
#include "styles.h"

#include <QFocusFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStyleHints>

void SubtitleEditor::setup_colour_scheme()
{
    connect(new PaletteWatch(this), &PaletteWatch::palette_changed, this, &SubtitleEditor::follow_colour_scheme);
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    // The desktop's scheme changes the palette that Qt gives, which is what the labels stand on and what decides.
    connect(QGuiApplication::styleHints(), &QStyleHints::colorSchemeChanged, this,
            &SubtitleEditor::follow_colour_scheme);
#endif
    follow_colour_scheme();
}

void SubtitleEditor::follow_colour_scheme()
{
    const bool dark = styles::is_dark(palette());
    // The ring's colour is the only one the palette does not give, so it is set whenever the palette changes.
    QPalette ring = focus_frame->palette();
    ring.setColor(QPalette::WindowText, styles::keyboard_focus_colour(dark));
    focus_frame->setPalette(ring);
    if (dark == dark_look)
        return;
    dark_look = dark;
    play_button->setStyleSheet(dark ? styles::dark_button_style : styles::button_style);
    stop_button->setStyleSheet(dark ? styles::dark_stop_button_style : styles::stop_button_style);
    current_time_label->setStyleSheet(dark ? styles::dark_clock_label_style : styles::clock_label_style);
    duration_label->setStyleSheet(dark ? styles::dark_clock_label_style : styles::clock_label_style);
    time_slider->setStyleSheet(dark ? styles::dark_slider_style : styles::slider_style);
    subtitle_display->setStyleSheet(dark ? styles::dark_display_line_style : styles::display_line_style);
}
