// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later
#include "on_demand_text_layout.h"

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>
#include <limits>
#include <tuple>

namespace {

// A slice of the background pass stops after this long, well inside a frame.
constexpr qint64 slice_nanoseconds = 4'000'000;
// Changes up to this size are laid out at once, so that the height of what was typed is exact before the paint.
constexpr int blocks_laid_out_at_once = 64;
// Qt shapes a block's whole text before it breaks the first line: for a line of megabytes that takes seconds and
// memory in gigabytes. A block longer than this is shown in lines of a fixed number of characters instead, each
// laid out on its own when it is painted.
constexpr int long_block_length = 1 << 16;

// Qt's fixed point, in which its layout adds lengths up: 1/64 pixel, converted by truncation.
constexpr int fixed_per_pixel = 64;

qint64 fixed(qreal value)
{
    return qint64(value * fixed_per_pixel);
}

qreal real(qint64 value)
{
    return value / qreal(fixed_per_pixel);
}

// A block's user state packs the generation of its height with its Kind: generation × kinds_per_generation + kind.
constexpr int kinds_per_generation = 4;

// A block too long to lay out in one go is broken into lines of this many characters where the view has a width,
// at least fewest_columns, and of columns_without_width before it has one.
constexpr int columns_without_width = 1024;
constexpr int fewest_columns = 80;

// A block's height is kept in its line count in whole pixels. QTextDocument adds the line counts up in 32 bits
// without a sign and gives them back as int: read as unsigned, they hold documents up to 4 billion pixels high,
// twice what a scroll bar's int reaches; in 1/64 pixel they would wrap at 67 million, the height of 4 million
// lines. Every height the layout makes is whole pixels (lines advance by their rounded-up height), so nothing is
// lost.
qint64 stored(int line_count)
{
    return qint64(quint32(line_count)) * fixed_per_pixel;
}

int to_store(qint64 height)
{
    return int(quint32((height + fixed_per_pixel - 1) / fixed_per_pixel));
}

// QTextEdit takes the document's height as an int of pixels for its scroll bar.
constexpr qint64 highest = qint64(std::numeric_limits<int>::max()) * fixed_per_pixel;

} // namespace

OnDemandTextLayout::OnDemandTextLayout(QTextEdit *text_editor, QTextDocument *document) : OnDemandTextLayout(document)
{
    show_in(text_editor);
}

OnDemandTextLayout::OnDemandTextLayout(QTextDocument *document) : QAbstractTextDocumentLayout(document)
{
    // Emitted for every change of the text before the layout hears of it, and for nothing else.
    connect(document, &QTextDocument::contentsChange, this, &OnDemandTextLayout::note_text_change);
    document->setDocumentLayout(this);
}

void OnDemandTextLayout::show_in(QTextEdit *text_editor)
{
    editor = text_editor;
    viewport = text_editor->viewport();
    text_editor->viewport()->installEventFilter(this);
}

void OnDemandTextLayout::note_text_change()
{
    text_changed = true;
}

OnDemandTextLayout::Basis OnDemandTextLayout::basis() const
{
    return {metrics, page_width, document()->defaultFont(), document()->defaultTextOption()};
}

bool OnDemandTextLayout::same(const Basis &a, const Basis &b)
{
    const auto metrics = [](const Metrics &m) {
        return std::tie(m.left, m.top, m.right, m.bottom, m.width, m.line_step, m.last_line, m.character_width);
    };
    const auto option = [](const QTextOption &o) {
        return std::make_tuple(o.alignment(), o.wrapMode(), o.flags(), o.tabStopDistance(), o.tabs(), o.textDirection(),
                               o.useDesignMetrics());
    };
    return metrics(a.metrics) == metrics(b.metrics) && a.page_width == b.page_width && a.font == b.font &&
           option(a.option) == option(b.option);
}

void OnDemandTextLayout::measure_frame(bool whole)
{
    const QTextDocument *document = this->document();
    const QTextFrameFormat frame = document->rootFrame()->frameFormat();
    const int border = fixed(frame.border()) + fixed(frame.padding());
    metrics.left = fixed(frame.leftMargin()) + border;
    metrics.right = fixed(frame.rightMargin()) + border;
    metrics.top = fixed(frame.topMargin()) + border;
    metrics.bottom = fixed(frame.bottomMargin()) + border;
    page_width = document->pageSize().width();
    metrics.width = fixed(qMax(qreal(0), page_width)) - metrics.left - metrics.right;

    // One line of the default font, laid out as every line is: again only for a whole new layout or another font,
    // as shaping it costs more than the rest of a keystroke's layout.
    if (!whole && metrics.line_step > 0 && document->defaultFont() == measured_font)
        return;
    measured_font = document->defaultFont();
    QTextLayout sample(QStringLiteral("xxxxxxxxxx"), measured_font);
    sample.beginLayout();
    QTextLine line = sample.createLine();
    line.setLeadingIncluded(true);
    line.setLineWidth(1e6);
    sample.endLayout();
    metrics.line_step = qCeil(line.ascent() + line.descent() + line.leading()) * fixed_per_pixel;
    metrics.last_line = qMax(metrics.line_step, fixed(line.height()));
    metrics.character_width = qMax(1, fixed(line.naturalTextWidth()) / 10);
}

int OnDemandTextLayout::state(Kind kind) const
{
    return generation * kinds_per_generation + kind;
}

qint64 OnDemandTextLayout::block_top(const QTextBlock &block) const
{
    return metrics.top + stored(block.firstLineNumber());
}

QTextBlock OnDemandTextLayout::block_at(qint64 y) const
{
    const QTextDocument *document = this->document();
    const qint64 inside = y - metrics.top;
    if (inside <= 0)
        return document->firstBlock();
    if (inside >= stored(document->lineCount()))
        return document->lastBlock();
    return document->findBlockByLineNumber(int(quint32(inside / fixed_per_pixel)));
}

bool OnDemandTextLayout::is_current(const QTextBlock &block) const
{
    return block.userState() == state(Measured) || block.userState() == state(LaidOut);
}

bool OnDemandTextLayout::is_long(const QTextBlock &block)
{
    return block.length() > long_block_length;
}

int OnDemandTextLayout::columns() const
{
    // At least as many as keep a block of the largest size within the heights a document can add up.
    return page_width < 0 ? columns_without_width : qMax(fewest_columns, metrics.width / metrics.character_width);
}

int OnDemandTextLayout::long_block_lines(const QTextBlock &block) const
{
    return qMax(1, (block.length() - 1 + columns() - 1) / columns());
}

std::pair<int, int> OnDemandTextLayout::long_block_line(const QTextBlock &block, int line, QTextLayout &piece) const
{
    // The characters of one line, never cut inside a surrogate pair.
    const int length = block.length() - 1;
    const auto cut = [&](int at) {
        at = qBound(0, at, length);
        if (at > 0 && at < length && document()->characterAt(block.position() + at).isLowSurrogate())
            ++at;
        return at;
    };
    const int from = cut(line * columns());
    const int to = cut((line + 1) * columns());
    // Character by character: a text cursor placed inside the block would have Qt analyse the whole block.
    QString text(to - from, Qt::Uninitialized);
    for (int i = from; i < to; ++i)
        text[i - from] = document()->characterAt(block.position() + i);
    piece.setText(text);
    piece.setFont(document()->defaultFont());
    QTextOption option = document()->defaultTextOption();
    option.setTextDirection(Qt::LeftToRight);
    option.setWrapMode(QTextOption::ManualWrap);
    piece.setTextOption(option);
    piece.beginLayout();
    QTextLine text_line = piece.createLine();
    text_line.setLeadingIncluded(true);
    text_line.setLineWidth(real(metrics.width));
    text_line.setPosition(QPointF(0, 0));
    piece.endLayout();
    piece.setPosition(QPointF(real(metrics.left), real(block_top(block) + qint64(line) * metrics.line_step)));
    return {from, to};
}

qint64 OnDemandTextLayout::estimate(const QTextBlock &block) const
{
    if (is_long(block))
        return qint64(long_block_lines(block) - 1) * metrics.line_step + metrics.last_line;
    // Word wrap of a monospaced font, counted in characters: exact for the text the raw view mostly holds, and
    // corrected by the measuring pass for the rest.
    const int length = block.length() - 1;
    const qint64 columns = page_width < 0 ? length : qMax(1, metrics.width / metrics.character_width);
    int lines = 1;
    if (length > columns) {
        const QString text = block.text();
        qint64 used = 0;
        qsizetype at = 0;
        while (at < text.size()) {
            qsizetype end = at;
            while (end < text.size() && !text.at(end).isSpace())
                ++end;
            const qint64 word = end - at;
            if (used > 0 && used + word > columns) {
                ++lines;
                used = 0;
            }
            used += word;
            while (end < text.size() && text.at(end).isSpace()) {
                ++end;
                ++used;
            }
            at = end;
        }
    }
    return qint64(lines - 1) * metrics.line_step + metrics.last_line;
}

int OnDemandTextLayout::lay_out(const QTextBlock &block, QTextLayout *layout) const
{
    // As QTextDocumentLayout lays out a block of plain text.
    QTextOption option = document()->defaultTextOption();
    const Qt::LayoutDirection direction = block.textDirection();
    const QTextBlockFormat format = block.blockFormat();
    option.setTextDirection(direction);
    option.setTabs(format.tabPositions());
    Qt::Alignment alignment = option.alignment();
    if (format.hasProperty(QTextFormat::BlockAlignment))
        alignment = format.alignment();
    option.setAlignment(QStyle::visualAlignment(direction, alignment));
    if (format.nonBreakableLines() || page_width < 0)
        option.setWrapMode(QTextOption::ManualWrap);
    layout->setTextOption(option);
    const bool word_or_anywhere = option.wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere;

    const int width = metrics.width;
    int y = 0;
    int bottom = 0;
    layout->beginLayout();
    for (;;) {
        QTextLine line = layout->createLine();
        if (!line.isValid())
            break;
        line.setLeadingIncluded(true);
        line.setLineWidth(real(width));
        // Qt's layout lays such a line out again at the same width first, for floats; there are none here.
        if (fixed(line.naturalTextWidth()) > width) {
            if (word_or_anywhere) {
                option.setWrapMode(QTextOption::WrapAnywhere);
                layout->setTextOption(option);
            }
            line.setLineWidth(qMax<qreal>(line.naturalTextWidth(), real(width)));
            if (word_or_anywhere) {
                // Qt's layout leaves the block in this mode too.
                option.setWrapMode(QTextOption::WordWrap);
                layout->setTextOption(option);
            }
        }
        // Lines advance by their rounded-up height; the last one keeps its full height.
        const int step = qCeil(line.ascent() + line.descent() + line.leading()) * fixed_per_pixel;
        line.setPosition(QPointF(0, real(y)));
        bottom = y + fixed(line.height());
        y += step;
        widest = qMax(widest, fixed(line.x() + line.naturalTextWidth()));
    }
    layout->endLayout();
    return qMax(y, bottom);
}

void OnDemandTextLayout::store_height(QTextBlock block, qint64 height, bool keep_view) const
{
    const int before = block.lineCount();
    const int after = to_store(height);
    if (before == after)
        return;
    if (keep_view && editor && block_top(block) < qint64(editor->verticalScrollBar()->value()) * fixed_per_pixel)
        shift_above_view += stored(after) - stored(before);
    block.setLineCount(after);
    if (!size_timer.isActive())
        size_timer.start(0, const_cast<OnDemandTextLayout *>(this));
}

QTextLayout *OnDemandTextLayout::laid_out(const QTextBlock &block) const
{
    QTextLayout *layout = block.layout();
    if (is_long(block)) {
        // Lines left from a shorter text would have Qt's cursor code analyse the whole block on every move.
        if (layout->lineCount() > 0)
            layout->clearLayout();
        store_height(block, estimate(block), true);
        QTextBlock(block).setUserState(state(LaidOut));
    } else if (block.userState() != state(LaidOut) || layout->lineCount() == 0) {
        store_height(block, lay_out(block, layout), true);
        QTextBlock(block).setUserState(state(LaidOut));
    }
    layout->setPosition(QPointF(real(metrics.left), real(block_top(block))));
    return layout;
}

void OnDemandTextLayout::estimate_blocks(QTextBlock first, const QTextBlock &last)
{
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        block.setUserState(state(Estimated));
        store_height(block, estimate(block), false);
        if (block == last)
            break;
    }
    if (first.position() < measure_position)
        measure_again = true;
    estimated = true;
    request_measuring();
}

void OnDemandTextLayout::request_measuring()
{
    if (shown && estimated && !measure_timer.isActive())
        measure_timer.start(0, this);
}

void OnDemandTextLayout::documentChanged(int from, int charsRemoved, int charsAdded)
{
    QTextDocument *document = this->document();
    const bool relayout = from == 0 && charsRemoved == 0 && charsAdded == document->characterCount();
    const int height_before = reported_height;
    QRectF changed(0, 0, 1e9, 1e9);
    const qreal old_width = page_width;
    // An edit moves what is shown by itself; only a measurement keeps the view in place.
    const int shift = shift_above_view;
    measure_frame(relayout);
    if (relayout && page_width != old_width && old_width >= 0) {
        // A new width: the heights at the old one are kept as estimates until the pass has measured them again.
        ++generation;
        widest = 0;
        measure_position = 0;
        measure_again = false;
        estimated = true;
        reestimating = true;
        request_measuring();
    } else if (relayout && !text_changed && estimated_for && same(*estimated_for, basis())) {
        // Nothing the heights depend on has changed.
    } else if (relayout) {
        ++generation;
        widest = 0;
        measure_position = 0;
        reestimating = false;
        estimate_blocks(document->firstBlock(), document->lastBlock());
        estimated_for = basis();
        text_changed = false;
    } else {
        const QTextBlock first = document->findBlock(from);
        QTextBlock last = document->findBlock(from + charsAdded);
        if (!last.isValid())
            last = document->lastBlock();
        if (last.blockNumber() - first.blockNumber() < blocks_laid_out_at_once) {
            for (QTextBlock block = first; block.isValid(); block = block.next()) {
                block.setUserState(state(Estimated));
                laid_out(block);
                if (block == last)
                    break;
            }
            // Nothing above the changed blocks moves; where the blocks below stay in place too, only the changed
            // ones are painted again.
            const qint64 bottom =
                document->lineCount() == height_before ? block_top(last) + stored(last.lineCount()) : 0;
            changed.setCoords(0, real(block_top(first)), 1e9, bottom > 0 ? real(bottom) : 1e9);
        } else {
            estimate_blocks(first, last);
        }
    }
    shift_above_view = shift;
    reported_height = document->lineCount();
    report_size();
    emit update(changed);
}

void OnDemandTextLayout::report_size() const
{
    size_timer.stop();
    const QSizeF size = documentSize();
    if (size != reported_size) {
        reported_size = size;
        emit const_cast<OnDemandTextLayout *>(this)->documentSizeChanged(size);
    }
    if (shift_above_view != 0 && editor) {
        // Keep what is shown in place when blocks above it turn out taller or shorter than estimated.
        QScrollBar *bar = editor->verticalScrollBar();
        const qint64 pixels = shift_above_view / fixed_per_pixel;
        shift_above_view -= pixels * fixed_per_pixel;
        bar->setValue(int(qBound(qint64(bar->minimum()), bar->value() + pixels, qint64(bar->maximum()))));
    }
}

QSizeF OnDemandTextLayout::documentSize() const
{
    const int width = qMax(metrics.width, widest) + metrics.left + metrics.right;
    return QSizeF(real(width), real(qMin(highest, metrics.top + stored(document()->lineCount()) + metrics.bottom)));
}

int OnDemandTextLayout::pageCount() const
{
    return 1;
}

QRectF OnDemandTextLayout::frameBoundingRect(QTextFrame *frame) const
{
    if (frame != document()->rootFrame())
        return QRectF();
    return QRectF(QPointF(0, 0), documentSize());
}

QRectF OnDemandTextLayout::block_rect(const QTextBlock &block, const QTextLayout *layout) const
{
    if (is_long(block))
        return QRectF(layout->position(), QSizeF(real(metrics.width), real(stored(block.lineCount()))));
    QRectF rect = layout->boundingRect();
    rect.moveTopLeft(layout->position());
    return rect;
}

QRectF OnDemandTextLayout::blockBoundingRect(const QTextBlock &block) const
{
    if (document()->pageSize().isNull() || !block.isValid() || !block.isVisible())
        return QRectF();
    return block_rect(block, laid_out(block));
}

int OnDemandTextLayout::hitTest(const QPointF &point, Qt::HitTestAccuracy accuracy) const
{
    // As QTextDocumentLayout: a point above a block's text comes before it, a point below it after it, and a point
    // beside a line goes to the nearest place on that line.
    const QTextDocument *document = this->document();
    const qint64 y = fixed(point.y());
    QTextBlock block = block_at(y);
    const QTextLayout *layout = laid_out(block);
    const QTextBlock previous = block.previous();
    // A last line may reach below the block's advance into the next block, and the earlier block wins there.
    if (previous.isValid() && y - block_top(block) < fixed_per_pixel) {
        const QTextLayout *before = laid_out(previous);
        if (fixed(block_rect(previous, before).bottom()) >= y) {
            block = previous;
            layout = before;
        }
    }
    int position = block.position();
    bool exact = false;
    const QRectF text_rect = block_rect(block, layout);
    const qreal at_y = real(y);
    if (is_long(block) && at_y >= text_rect.top() && at_y <= text_rect.bottom()) {
        QTextLayout piece;
        const int line = int(qMin<qint64>(long_block_lines(block) - 1, (y - block_top(block)) / metrics.line_step));
        const auto [from, to] = long_block_line(block, line, piece);
        const QTextLine text_line = piece.lineAt(0);
        const qreal x = real(fixed(point.x())) - piece.position().x();
        exact = text_line.naturalTextRect().left() <= x && text_line.naturalTextRect().right() >= x;
        position += from + qMin(to - from,
                                text_line.xToCursor(x, accuracy == Qt::ExactHit ? QTextLine::CursorOnCharacter
                                                                                : QTextLine::CursorBetweenCharacters));
    } else if (at_y > text_rect.bottom()) {
        position += block.length();
    } else if (at_y >= text_rect.top()) {
        const QPointF inside = QPointF(real(fixed(point.x())), at_y) - layout->position();
        int offset = 0;
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const QRectF line_rect = line.naturalTextRect();
            if (line_rect.top() > inside.y()) {
                offset = qMin(offset, line.textStart());
            } else if (line_rect.bottom() <= inside.y()) {
                offset = qMax(offset, line.textStart() + line.textLength());
            } else {
                exact = line_rect.left() <= inside.x() && line_rect.right() >= inside.x();
                offset = line.xToCursor(inside.x(), accuracy == Qt::ExactHit ? QTextLine::CursorOnCharacter
                                                                             : QTextLine::CursorBetweenCharacters);
                break;
            }
        }
        position += offset;
    }
    if (accuracy == Qt::ExactHit && !exact)
        return -1;
    int last = document->rootFrame()->lastPosition();
    if (!layout->preeditAreaText().isEmpty())
        last += int(layout->preeditAreaText().size());
    return qBound(0, position, last);
}

void OnDemandTextLayout::draw(QPainter *painter, const PaintContext &context)
{
    shown = true;
    const QSizeF size = documentSize();
    const QRectF clip = context.clip.isValid() ? context.clip : QRectF(QPointF(0, 0), size);
    const QBrush background = document()->rootFrame()->frameFormat().background();
    if (background != Qt::NoBrush)
        painter->fillRect(clip, background);
    // Qt keeps the text inside the root frame's margins on the left and the right.
    const QTextFrameFormat frame = document()->rootFrame()->frameFormat();
    const QRectF frame_clip =
        QRectF(QPointF(0, 0), size).adjusted(frame.leftMargin(), 0, -frame.rightMargin(), 0) & clip;

    QTextBlock block = block_at(fixed(clip.top()));
    if (block.previous().isValid())
        block = block.previous(); // its last line may reach into the clip
    for (; block.isValid(); block = block.next()) {
        const QTextLayout *layout = laid_out(block);
        const QRectF rect = block_rect(block, layout);
        if (rect.top() > clip.bottom())
            break;
        if (rect.bottom() < clip.top() || !block.isVisible())
            continue;
        if (is_long(block))
            draw_long_block(painter, context, block, clip, frame_clip);
        else
            draw_block(painter, context, block, frame_clip);
    }
    request_measuring();
}

void OnDemandTextLayout::draw_block(QPainter *painter, const PaintContext &context, const QTextBlock &block,
                                    const QRectF &frame_clip) const
{
    // As QTextDocumentLayout draws a block of plain text.
    QTextLayout *layout = block.layout();
    const QBrush background = block.blockFormat().background();
    if (background != Qt::NoBrush) {
        painter->save();
        painter->setBrushOrigin(layout->position());
        painter->fillRect(layout->boundingRect().translated(layout->position()), background);
        painter->restore();
    }

    const int start = block.position();
    const int length = block.length();
    QList<QTextLayout::FormatRange> selections;
    for (const Selection &range : context.selections) {
        const int from = range.cursor.selectionStart() - start;
        const int to = range.cursor.selectionEnd() - start;
        if (from < length && to > 0 && to > from) {
            selections.append({from, to - from, range.format});
        } else if (!range.cursor.hasSelection() && range.format.hasProperty(QTextFormat::FullWidthSelection) &&
                   block.contains(range.cursor.position())) {
            // A full-width selection needs only a position to name its line.
            const QTextLine line = layout->lineForTextPosition(range.cursor.position() - start);
            QTextLayout::FormatRange whole{line.textStart(), line.textLength(), range.format};
            if (whole.start + whole.length == length - 1)
                ++whole.length; // the line end too
            selections.append(whole);
        }
    }

    const QPen pen = painter->pen();
    painter->setPen(context.palette.color(QPalette::Text));
    layout->draw(painter, QPointF(0, 0), selections, frame_clip);

    const int cursor = context.cursorPosition;
    if ((cursor >= start && cursor < start + length) || (cursor < -1 && !layout->preeditAreaText().isEmpty())) {
        // Inside a pre-edit text the cursor comes as -(its place in the pre-edit + 2).
        const int at = cursor < -1 ? layout->preeditAreaPosition() - (cursor + 2) : cursor - start;
        bool ok = false;
        int width = property("cursorWidth").toInt(&ok);
        if (!ok)
            width = 1;
        layout->drawCursor(painter, QPointF(0, 0), at, width);
    }
    painter->setPen(pen);
}

void OnDemandTextLayout::draw_long_block(QPainter *painter, const PaintContext &context, const QTextBlock &block,
                                         const QRectF &clip, const QRectF &frame_clip) const
{
    // Only the lines in the clip are laid out.
    const qint64 top = block_top(block);
    const qint64 lines = long_block_lines(block);
    const int first = int(qBound<qint64>(0, (fixed(clip.top()) - top) / metrics.line_step - 1, lines - 1));
    const int last = int(qBound<qint64>(0, (fixed(clip.bottom()) - top) / metrics.line_step + 1, lines - 1));
    const int start = block.position();
    const QPen pen = painter->pen();
    painter->setPen(context.palette.color(QPalette::Text));
    for (int line = first; line <= last; ++line) {
        QTextLayout piece;
        const auto [from, to] = long_block_line(block, line, piece);
        QList<QTextLayout::FormatRange> selections;
        for (const Selection &range : context.selections) {
            const int selected_from = qMax(range.cursor.selectionStart() - start, from);
            const int selected_to = qMin(range.cursor.selectionEnd() - start, to);
            if (selected_to > selected_from)
                selections.append({selected_from - from, selected_to - selected_from, range.format});
        }
        piece.draw(painter, QPointF(0, 0), selections, frame_clip);
        const int cursor = context.cursorPosition - start;
        if (cursor >= from && (cursor < to || (cursor == to && line == lines - 1)))
            piece.drawCursor(painter, QPointF(0, 0), cursor - from, 1);
    }
    painter->setPen(pen);
}

void OnDemandTextLayout::measure_slice()
{
    QElapsedTimer clock;
    clock.start();
    QTextBlock block = document()->findBlock(measure_position);
    while (block.isValid() && clock.nsecsElapsed() < slice_nanoseconds) {
        if (reestimating) {
            // First a quick estimate at the new width for every block, so that the scroll bar is right soon.
            if (block.userState() / kinds_per_generation != generation) {
                block.setUserState(state(Estimated));
                store_height(block, estimate(block), true);
            }
        } else if (!is_current(block) && is_long(block)) {
            laid_out(block);
        } else if (!is_current(block)) {
            QTextLayout scratch(block);
            store_height(block, lay_out(block, &scratch), true);
            block.setUserState(state(Measured));
        }
        block = block.next();
    }
    if (block.isValid()) {
        measure_position = block.position();
    } else if (reestimating) {
        reestimating = false;
        measure_position = 0;
    } else if (measure_again) {
        measure_again = false;
        measure_position = 0;
    } else {
        measure_timer.stop();
        measure_position = 0;
        estimated = false;
    }
    report_size();
}

void OnDemandTextLayout::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == measure_timer.timerId())
        measure_slice();
    else if (event->timerId() == size_timer.timerId())
        report_size();
    else
        QAbstractTextDocumentLayout::timerEvent(event);
}

bool OnDemandTextLayout::eventFilter(QObject *watched, QEvent *event)
{
    return event->type() == QEvent::MouseMove && watched == viewport &&
           static_cast<QMouseEvent *>(event)->buttons() == Qt::NoButton;
}
