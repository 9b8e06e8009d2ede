// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QWidget;

// Tells when a widget's palette has changed, its own or the application's, as when the desktop switches between a
// light and a dark colour scheme while the program runs.
class PaletteWatch : public QObject
{
    Q_OBJECT

public:
    explicit PaletteWatch(QWidget *watched);

signals:
    void palette_changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
