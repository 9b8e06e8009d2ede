// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later
#include "dropped_accessibility_events.h"

DroppedAccessibilityEvents::DroppedAccessibilityEvents(QObject *object, QAccessible::Event type)
    : dropped_object(object), dropped_type(type), previous(QAccessible::installUpdateHandler(&filter)), outer(innermost)
{
    innermost = this;
}

DroppedAccessibilityEvents::~DroppedAccessibilityEvents()
{
    QAccessible::installUpdateHandler(previous);
    innermost = outer;
}

void DroppedAccessibilityEvents::filter(QAccessibleEvent *event)
{
    const DroppedAccessibilityEvents *outermost = innermost;
    for (const DroppedAccessibilityEvents *drop = innermost; drop; drop = drop->outer) {
        if (event->object() == drop->dropped_object && event->type() == drop->dropped_type)
            return;
        outermost = drop;
    }
    // Any other event goes where it would have gone: to the handler before the first drop, or with none to the bridge.
    const QAccessible::UpdateHandler own = QAccessible::installUpdateHandler(outermost->previous);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(own);
}
