// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#include "video_widget.h"

#include "styles.h"

#include <QEvent>
#include <QVBoxLayout>
#include <QVideoWidget>

VideoWidget::VideoWidget() : QFrame(nullptr)
{
    setFrameStyle(QFrame::Box);
    setStyleSheet(styles::black_background);

    auto *layout = new QVBoxLayout;
    video_widget = new QVideoWidget;
    video_widget->setObjectName(QStringLiteral("video_widget"));
    layout->addWidget(video_widget);
    setLayout(layout);
    // With Qt 6.8 the video is drawn in a native window inside a container widget, and the container is given
    // the keyboard focus when the main window becomes active, although it takes none. The picture does nothing with
    // keys: it hands the focus back, so that the window starts with none and Tab starts at the first control.
    for (QWidget *surface : video_widget->findChildren<QWidget *>())
        surface->installEventFilter(this);
}

bool VideoWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn)
        static_cast<QWidget *>(watched)->clearFocus();
    return QFrame::eventFilter(watched, event);
}
