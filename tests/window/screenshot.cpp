// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app_icon.h"
#include "editor_probe.h"
#include "subtitle_editor.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMediaPlayer>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QUrl>

namespace {

// A video area that is black across its middle shows no frame: the backend played nothing.
bool shows_picture(const QImage &image, const QRect &video)
{
    int lit = 0;
    const int y = video.center().y();
    for (int x = video.left(); x <= video.right(); x += 8)
        lit += qGray(image.pixel(x, y)) > 32;
    return lit > video.width() / 32;
}

} // namespace

// Plays a video with its subtitles in the editor, pauses it at a given second and writes a picture of the window
// with that moment's frame and subtitle. The video is a native child window, which a widget grab leaves black, so
// the picture is taken from the screen: run it on an X server (QT_QPA_PLATFORM=xcb).
// Usage: lyrandel_screenshot VIDEO FILE.srt SECONDS OUT.png
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lyrandel"));
    QApplication::setWindowIcon(AppIcon::create_icon());
    QTextStream err(stderr);
    if (argc != 5) {
        err << "usage: lyrandel_screenshot VIDEO FILE.srt SECONDS OUT.png\n";
        return 2;
    }
    const QString video = QString::fromLocal8Bit(argv[1]);
    const QString srt = QString::fromLocal8Bit(argv[2]);
    const qint64 pause_at = qint64(QString::fromLocal8Bit(argv[3]).toDouble() * 1000);
    const QString out = QString::fromLocal8Bit(argv[4]);

    // A copy, so that the backup the load makes does not land beside the original.
    QTemporaryDir dir;
    const QString copy = dir.filePath(QFileInfo(srt).fileName());
    if (!QFile::copy(srt, copy)) {
        err << "cannot copy " << srt << "\n";
        return 1;
    }

    SubtitleEditor window;
    window.show();
    QMediaPlayer *player = SubtitleEditorProbe::media_player(window);
    player->setSource(QUrl::fromLocalFile(QFileInfo(video).absoluteFilePath()));
    SubtitleEditorProbe::load_srt(window, copy);

    auto *play = window.findChild<QPushButton *>(QStringLiteral("play_button"));
    play->click();
    if (!QTest::qWaitFor([&] { return player->position() >= pause_at; }, 60'000)) {
        err << "the video did not reach " << pause_at << " ms: " << player->errorString() << "\n";
        return 1;
    }
    play->click();
    // A few ticks of tracking, so that the subtitle of the paused position is the one shown.
    QTest::qWait(500);

    const QImage picture = window.screen()->grabWindow(window.winId()).toImage();
    const QWidget *frame = window.findChild<QWidget *>(QStringLiteral("video_frame"));
    if (!shows_picture(picture, QRect(frame->mapTo(&window, QPoint(0, 0)), frame->size()))) {
        err << "no video frame on the screen: run on an X server with a media backend that plays " << video << "\n";
        return 1;
    }
    if (!picture.save(out)) {
        err << "cannot write " << out << "\n";
        return 1;
    }
    err << "paused at " << player->position() << " ms, showing \""
        << window.findChild<QLabel *>(QStringLiteral("subtitle_display"))->text() << "\"\n";
    return 0;
}
