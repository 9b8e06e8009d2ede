// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later
#include "mouse_selection.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextLayout>

#include <algorithm>
#include <utility>

// Turns left-button events of a text editor's viewport into cursor moves, selections, text drags
// and scrolling. The press decides whether this filter or Qt owns the gesture, and the moves and
// the release follow that choice until the release resets it. The selection itself lives in the
// editor's text cursor: each step takes a copy, moves it and sets it back. While the pointer is
// outside the viewport, a timer goes on scrolling and extending the selection without mouse
// events.
MouseSelection::MouseSelection(QTextEdit *text_editor)
    : QObject(text_editor), editor(text_editor), viewport(text_editor->viewport())
{
    viewport->installEventFilter(this);
}

bool MouseSelection::eventFilter(QObject *watched, QEvent *event)
{
    // Compared with the viewport kept, not asked of the editor: the viewport still hears of its hiding while the
    // editor is destroyed.
    if (watched != viewport)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        return press(*static_cast<QMouseEvent *>(event));
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            auto_scroll.stop();
            might_start_drag = false;
            gesture = Gesture::qts;
            since_double_click.start();
            double_click_position = static_cast<QMouseEvent *>(event)->position().toPoint();
        }
        return false;
    case QEvent::MouseMove: {
        const auto *move = static_cast<QMouseEvent *>(event);
        // For a move, button() is Qt::NoButton, so the held buttons are what is tested. Returning
        // false hands the event on to Qt.
        if (!(move->buttons() & Qt::LeftButton) || gesture == Gesture::qts)
            return false;
        // A drag that did not start with our press would meet Qt's state of an earlier gesture.
        if (gesture == Gesture::ours)
            drag_to(move->position().toPoint());
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const auto *up = static_cast<QMouseEvent *>(event);
        if (up->button() != Qt::LeftButton || gesture == Gesture::none)
            return false;
        // The gesture is reset before anything else runs, so a late timer tick finds it ended and
        // stops scrolling.
        const Gesture ended = std::exchange(gesture, Gesture::none);
        if (ended == Gesture::ours) {
            release(up->position().toPoint());
            return true;
        }
        // Qt sets the primary selection at the release only after a press of its own, and the press before its
        // double click was ours; the selection a drag from the double click made is set once Qt has made it.
        QMetaObject::invokeMethod(this, &MouseSelection::put_in_primary_selection, Qt::QueuedConnection);
        return false;
    }
    default:
        return false;
    }
}

bool MouseSelection::press(const QMouseEvent &event)
{
    const QPoint position = event.position().toPoint();
    if (event.button() != Qt::LeftButton)
        return false;
    // Cleared before the choice of owner, so that nothing of an earlier gesture runs on into one
    // that Qt handles.
    auto_scroll.stop();
    might_start_drag = false;
    const int at = hit(position, false);
    if (composing() || third_click_at(position) || at < 0) {
        gesture = Gesture::qts;
        return false;
    }
    gesture = Gesture::ours;
    press_position = position;
    QTextCursor cursor = editor->textCursor();
    if (event.modifiers() == Qt::ShiftModifier) {
        // The anchor stays where it was: with the anchor at 5 and the cursor at 9, a press at 20
        // selects 5 to 20.
        cursor.setPosition(at, QTextCursor::KeepAnchor);
    } else if (cursor.hasSelection() && at >= cursor.selectionStart() && at <= cursor.selectionEnd() &&
               hit(position, true) >= 0) {
        // The selection is left alone until it is known whether this is a drag or a click. The
        // exact hit above keeps a press in the blank space beside a selected line from counting as
        // one on the selection.
        might_start_drag = true;
        return true;
    } else {
        cursor.setPosition(at);
    }
    editor->setTextCursor(cursor);
    return true;
}

void MouseSelection::drag_to(const QPoint &position)
{
    if (might_start_drag) {
        // The distance is the sum of both axes and must exceed the limit: with a limit of 10, a
        // move by (6, 4) does not start a drag, one by (6, 5) does.
        if ((position - press_position).manhattanLength() > QApplication::startDragDistance())
            start_drag();
        return;
    }
    // Started only when idle: restarting it at each move would put off the tick for as long as the
    // pointer keeps moving. Later ticks get their interval from scroll_toward.
    if (!viewport->rect().contains(position) && !auto_scroll.isActive())
        auto_scroll.start(50, this);
    const int at = hit(position, false);
    QTextCursor cursor = editor->textCursor();
    if (at < 0 || at == cursor.position())
        return;
    cursor.setPosition(at, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
}

void MouseSelection::release(const QPoint &position)
{
    auto_scroll.stop();
    // Still set only if the press fell on the selection and no drag came of it.
    if (std::exchange(might_start_drag, false)) {
        // A click in the selection that did not become a drag places the cursor there.
        const int at = hit(position, false);
        if (at >= 0) {
            QTextCursor cursor = editor->textCursor();
            cursor.setPosition(at);
            editor->setTextCursor(cursor);
        }
    }
    put_in_primary_selection();
}

void MouseSelection::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != auto_scroll.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    // Asked of the system, since a pointer held still outside the view sends no move events.
    const QPoint position = viewport->mapFromGlobal(QCursor::pos());
    if (gesture != Gesture::ours || viewport->rect().contains(position)) {
        auto_scroll.stop();
        return;
    }
    // Scrolling comes first, because drag_to finds its position from the scroll bars' values and
    // so reaches the text just brought into view.
    scroll_toward(position);
    drag_to(position);
}

void MouseSelection::scroll_toward(const QPoint &position)
{
    const QRect view = viewport->rect();
    if (position.y() < view.top())
        editor->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (position.y() > view.bottom())
        editor->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    if (position.x() < view.left())
        editor->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (position.x() > view.right())
        editor->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // Farther from the view, faster, as Qt's own drag scrolls.
    const int beyond = std::max({view.top() - position.y(), position.y() - view.bottom(), view.left() - position.x(),
                                 position.x() - view.right(), 7});
    // The floor of 7 gives 4900 / 49 = 100 ms at the slowest. At 20 pixels it is 12 ms, at 70 it
    // is 1 ms, and beyond that the division gives 0, a tick at every pass of the event loop.
    auto_scroll.start(4900 / (beyond * beyond), this);
}

int MouseSelection::hit(const QPoint &position, bool exact) const
{
    const QScrollBar *across = editor->horizontalScrollBar();
    // Right to left, the horizontal bar counts from the other end: with a maximum of 300, a value
    // of 0 means an offset of 300.
    const int x_offset = editor->isRightToLeft() ? across->maximum() - across->value() : across->value();
    const QPointF in_document(position.x() + x_offset, position.y() + editor->verticalScrollBar()->value());
    return editor->document()->documentLayout()->hitTest(in_document, exact ? Qt::ExactHit : Qt::FuzzyHit);
}

bool MouseSelection::composing() const
{
    // Pre-edit text is kept in the layout of the cursor's block and is not part of the document,
    // so it is looked for there.
    const QTextLayout *layout = editor->textCursor().block().layout();
    return layout && !layout->preeditAreaText().isEmpty();
}

bool MouseSelection::third_click_at(const QPoint &position) const
{
    // The timer is invalid until the first double click, and elapsed() has no meaning before then,
    // so isValid() must come first.
    return since_double_click.isValid() && since_double_click.elapsed() < QApplication::doubleClickInterval() &&
           (position - double_click_position).manhattanLength() < QApplication::startDragDistance();
}

void MouseSelection::start_drag()
{
    // Cleared before exec, which lets events through while the drag runs; a move arriving then
    // must not start a second drag.
    might_start_drag = false;
    QTextCursor cursor = editor->textCursor();
    auto *data = new QMimeData;
    data->setText(cursor.selection().toPlainText());
    // The viewport as the source, as Qt's own drag has it, so that a drop in this editor moves the text itself.
    auto *drag = new QDrag(viewport);
    drag->setMimeData(data);
    // A read-only editor offers only a copy, so its text is not removed below.
    const Qt::DropActions actions = editor->isReadOnly() ? Qt::CopyAction : Qt::CopyAction | Qt::MoveAction;
    const Qt::DropAction done = drag->exec(actions, editor->isReadOnly() ? Qt::CopyAction : Qt::MoveAction);
    // After a move to another target the text must be removed here. A cancelled drag returns
    // Qt::IgnoreAction and leaves it in place.
    if (done == Qt::MoveAction && drag->target() != viewport)
        cursor.removeSelectedText();
}

void MouseSelection::put_in_primary_selection() const
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    const QTextCursor cursor = editor->textCursor();
    // Without a selection the clipboard is left as it is, so a plain click does not wipe what was
    // selected before, here or in another program.
    if (cursor.hasSelection() && clipboard->supportsSelection())
        clipboard->setText(cursor.selection().toPlainText(), QClipboard::Selection);
}
