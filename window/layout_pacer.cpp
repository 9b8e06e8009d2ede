// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later
#include "layout_pacer.h"

#include <QAbstractEventDispatcher>
#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimerEvent>

namespace {

// A slice stops after this long; the layout call that crosses the line adds at most a few thousand characters.
constexpr qint64 slice_nanoseconds = 5'000'000;
// Blocks laid out per call: small enough that one call stays far below a frame.
constexpr int blocks_per_call = 48;

bool laid_out(const QTextBlock &block)
{
    return block.layout() && block.layout()->lineCount() > 0;
}

// The first block not laid out yet, when Qt starts laying the document out from its start: the blocks laid out are
// then a prefix. (A later edit can leave a block without lines behind it; the slices go on from where they were.)
QTextBlock first_not_laid_out(const QTextDocument *document)
{
    int low = 0, high = document->blockCount();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (laid_out(document->findBlockByNumber(middle)))
            low = middle + 1;
        else
            high = middle;
    }
    return document->findBlockByNumber(low);
}

} // namespace

LayoutPacer::LayoutPacer(QTextEdit *paced_editor) : QObject(paced_editor), editor(paced_editor)
{
    editor->document()->documentLayout()->installEventFilter(this);
}

bool LayoutPacer::is_lazy_step(int timer_id) const
{
    // The document layout runs two timers: the lazy steps every 10 ms, and a zero-time one that reports the new
    // document size, which must go through as it is.
    const QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher)
        return false;
    for (const QAbstractEventDispatcher::TimerInfo &timer :
         dispatcher->registeredTimers(editor->document()->documentLayout())) {
        if (timer.timerId == timer_id)
            return timer.interval > 0;
    }
    return false;
}

bool LayoutPacer::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Timer || watched != editor->document()->documentLayout())
        return false;
    if (!is_lazy_step(static_cast<QTimerEvent *>(event)->timerId()))
        return false;
    lay_out_slice();
    return true;
}

void LayoutPacer::lay_out_slice()
{
    const QTextDocument *document = editor->document();
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    QElapsedTimer clock;
    clock.start();
    QTextBlock block = document->findBlock(next_position);
    // A block before the slices' position without layout: Qt started again from the top (a new text, a new width).
    if (!block.isValid() || (block.previous().isValid() && !laid_out(block.previous())))
        block = first_not_laid_out(document);
    while (block.isValid() && clock.nsecsElapsed() < slice_nanoseconds) {
        for (int i = 0; i < blocks_per_call && block.next().isValid(); ++i)
            block = block.next();
        // Laying out up to a block lays out everything before it too.
        layout->blockBoundingRect(block);
        block = block.next();
    }
    next_position = block.isValid() ? block.position() : document->characterCount();
}
