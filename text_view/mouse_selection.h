// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QObject>
#include <QPoint>

class QMouseEvent;
class QTextEdit;
class QWidget;

// The left button's clicks and drags in a plain-text QTextEdit, done through the editor's public API. Qt's own
// press first asks QAbstractTextDocumentLayout::blockWithMarkerAt for a list marker under the pointer, which is not
// virtual and walks every block of the document: over 100 ms a click at a million entries, for markers that plain
// text never has. What a press, a drag and a release do here is what they do in Qt: place the cursor, extend the
// selection with Shift or by dragging, scroll while the pointer is beyond the view, drag the selected text away,
// and put the selection in the X11 primary selection. A double click, the triple click after it and every gesture
// while an input method composes text stay Qt's: Qt's double click does not walk, and those keep Qt's own state.
class MouseSelection : public QObject
{
public:
    // Handles editor's mouse from now on; owned by the editor.
    explicit MouseSelection(QTextEdit *editor);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    enum class Gesture { none, ours, qts };

    bool press(const QMouseEvent &event);
    void drag_to(const QPoint &position);
    void release(const QPoint &position);
    int hit(const QPoint &position, bool exact) const;
    bool composing() const;
    bool third_click_at(const QPoint &position) const;
    void start_drag();
    void scroll_toward(const QPoint &position);
    void put_in_primary_selection() const;

    QTextEdit *editor;
    QWidget *viewport;
    Gesture gesture = Gesture::none;
    bool might_start_drag = false;
    QPoint press_position;
    QElapsedTimer since_double_click;
    QPoint double_click_position;
    QBasicTimer auto_scroll;
};
