// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later
#include "layout_request_filter.h"

#include <QEvent>
#include <QTabWidget>

// The tab widget becomes the filter's parent and deletes it, so the caller need not keep the
// pointer.
LayoutRequestFilter::LayoutRequestFilter(QTabWidget *watched_tabs) : QObject(watched_tabs), tabs(watched_tabs)
{
    tabs->installEventFilter(this);
}

bool LayoutRequestFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != tabs || event->type() != QEvent::LayoutRequest)
        return false;
    const QSize hint = tabs->sizeHint();
    const QSize minimum = tabs->minimumSizeHint();
    // Returning true keeps the request from the tab widget. While it is hidden every request
    // passes, even with equal hints, and still refreshes the stored pair.
    if (tabs->isVisible() && hint == size_hint && minimum == minimum_size_hint)
        return true;
    size_hint = hint;
    minimum_size_hint = minimum;
    return false;
}
