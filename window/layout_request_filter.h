// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QSize>

class QTabWidget;

// QTabWidget answers every layout request with a repaint of its whole area, and a word-wrapped label sends one up
// the tree at each change of its text: the display line would repaint the video, the buttons and the editors at
// every keystroke. This filter lets a layout request through only when the tab widget's size hints changed, which
// is the only case in which its layout can change (its own resize lays it out without a request).
class LayoutRequestFilter : public QObject
{
public:
    explicit LayoutRequestFilter(QTabWidget *tabs);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTabWidget *tabs;
    QSize size_hint;
    QSize minimum_size_hint;
};
