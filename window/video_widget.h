// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QFrame>

class QVideoWidget;

// The black boxed frame that carries the player's video surface.
class VideoWidget : public QFrame
{
    Q_OBJECT

public:
    VideoWidget();

    QVideoWidget *video_widget = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
