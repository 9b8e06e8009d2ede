// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QTextEdit;

// Qt lays a long document out lazily from a 10 ms timer, doubling the text it lays out at each step up to 200,000
// characters: a step then holds the event loop for about 100 ms, and a keystroke or a click waits that long. The
// pacer takes those steps over and lays the document out in slices of a few milliseconds, through the public
// blockBoundingRect, so that input is handled between any two slices. Where the layout is not lazy (a short
// document, or one laid out whole) it changes nothing.
class LayoutPacer : public QObject
{
public:
    explicit LayoutPacer(QTextEdit *editor);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool is_lazy_step(int timer_id) const;
    void lay_out_slice();

    QTextEdit *editor;
    int next_position = 0; // where the next slice goes on
};
