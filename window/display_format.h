// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QStringView>
#include <Qt>

// The text format for the display line: SRT's own formatting tags (<i>, <b>, <u>, <s>, <font> with color, size
// or face, and their closing tags) may render formatted; a text holding any other markup, more than 64 tags or tags
// nested more than 16 deep is shown literally, so that file content can neither load images nor stall the layout.
Qt::TextFormat display_text_format(QStringView text);

// The display line holds a few lines of text at most; laying out far more, one long word above all, takes seconds
// and could widen the window. A text beyond this many code units is shown cut, with an ellipsis.
constexpr qsizetype display_line_length = 500;

// text as the display line shows it: whole up to display_line_length, else cut there, never inside a surrogate pair
// or a tag, and an ellipsis after it.
QString shortened_for_display(const QString &text);
