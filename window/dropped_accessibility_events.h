// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAccessible>

// Drops the accessibility events of one type from one object while it lives: for changes that the program makes
// and a reader should not hear as the user's, or that another event already reports. Several may live at once, one
// inside another's scope, as when a player's report moves the slider while a load keeps its progress bar quiet.
class DroppedAccessibilityEvents
{
public:
    DroppedAccessibilityEvents(QObject *object, QAccessible::Event type);
    ~DroppedAccessibilityEvents();
    DroppedAccessibilityEvents(const DroppedAccessibilityEvents &) = delete;
    DroppedAccessibilityEvents &operator=(const DroppedAccessibilityEvents &) = delete;

private:
    static void filter(QAccessibleEvent *event);

    QObject *dropped_object;
    QAccessible::Event dropped_type;
    QAccessible::UpdateHandler previous;
    DroppedAccessibilityEvents *outer;
    static inline DroppedAccessibilityEvents *innermost = nullptr;
};
