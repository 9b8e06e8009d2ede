// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later
#include "palette_watch.h"

#include <QEvent>
#include <QWidget>

// Turns both palette events that reach the watched widget into one signal; the filter returns
// false, so the widget still handles them itself.
PaletteWatch::PaletteWatch(QWidget *watched) : QObject(watched)
{
    watched->installEventFilter(this);
}

bool PaletteWatch::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        emit palette_changed();
    return false;
}
