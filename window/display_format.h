#pragma once

#include <QStringView>
#include <Qt>

// The text format for the display line: SRT's own formatting tags (<i>, <b>, <u>, <s>, <font> with color, size
// or face, and their closing tags) may render formatted; a text holding any other markup, more than 64 tags or tags
// nested more than 16 deep is shown literally, so that file content can neither load images nor stall the layout.
Qt::TextFormat display_text_format(QStringView text);
