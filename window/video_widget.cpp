// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#include "video_widget.h"

#include "styles.h"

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
}
