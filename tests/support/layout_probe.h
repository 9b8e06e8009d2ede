// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "on_demand_text_layout.h"

#include <QTextBlock>
#include <QTextDocument>

// What the raw view's layout knows of its blocks, for tests.
class OnDemandTextLayoutProbe
{
public:
    // Whether every block's height is measured at the current width, none estimated.
    static bool is_measured(const OnDemandTextLayout &layout)
    {
        for (QTextBlock block = layout.document()->firstBlock(); block.isValid(); block = block.next()) {
            if (!layout.is_current(block))
                return false;
        }
        return true;
    }
};
