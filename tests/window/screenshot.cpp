#include "app_icon.h"
#include "editor_probe.h"
#include "subtitle_editor.h"

#include <QApplication>
#include <QFile>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>

// Shows an SRT file in the editor, steps to its fourth entry and writes a picture of the window.
// Usage: lyrandel_screenshot FILE.srt OUT.png (run with QT_QPA_PLATFORM=offscreen to stay headless).
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lyrandel"));
    QApplication::setWindowIcon(AppIcon::create_icon());
    QTextStream err(stderr);
    if (argc != 3) {
        err << "usage: lyrandel_screenshot FILE.srt OUT.png\n";
        return 2;
    }

    // A copy, so that the backup the load makes does not land beside the original.
    QTemporaryDir dir;
    const QString copy = dir.filePath(QFileInfo(QString::fromLocal8Bit(argv[1])).fileName());
    if (!QFile::copy(QString::fromLocal8Bit(argv[1]), copy)) {
        err << "cannot copy " << argv[1] << "\n";
        return 1;
    }

    SubtitleEditor window;
    window.show();
    SubtitleEditorProbe::load_srt(window, copy);
    auto *next = window.findChild<QPushButton *>(QStringLiteral("next_button"));
    for (int i = 0; i < 3; ++i)
        next->click();
    QApplication::processEvents();

    if (!window.grab().save(QString::fromLocal8Bit(argv[2]))) {
        err << "cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
