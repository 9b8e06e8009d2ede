// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#include "subtitle_editor.h"

#include "busy_cursor.h"
#include "srt_file.h"
#include "srt_parser.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QTextEdit>
#include <QUrl>

#include <exception>
#include <optional>

namespace {

const QString srt_filter = QStringLiteral("SRT Files (*.srt);;All Files (*)");

} // namespace

void SubtitleEditor::open_video()
{
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Open Video"), QString(),
        QStringLiteral("Video Files (*.mp4 *.avi *.mkv *.mov *.wmv *.flv);;All Files (*)"));
    if (!path.isEmpty())
        media_player->setSource(QUrl::fromLocalFile(path));
}

void SubtitleEditor::open_srt()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Open SRT File"), QString(), srt_filter);
    if (!path.isEmpty())
        load_srt(path);
}

void SubtitleEditor::load_srt(const QString &path)
{
    std::optional<BusyCursor> busy(std::in_place);
    const auto fail = [this, &busy](const QString &message) {
        busy.reset();
        QMessageBox::critical(this, QStringLiteral("Error"), QStringLiteral("Failed to load SRT file: ") + message);
    };

    const srt::BackupResult backup = srt::make_backup_once(path);
    if (!backup.ok) {
        fail(backup.error);
        return;
    }
    if (!backup.path.isEmpty())
        print_line(QStringLiteral("Backup created: ") + backup.path);

    const srt::FileResult read = srt::read_srt_file(path);
    if (!read.ok) {
        fail(read.error);
        return;
    }

    std::optional<QString> failure;
    try {
        subtitles = SRTParser::parse(read.text);
        srt_file_path = path;
        current_subtitle_index = 0;
        announced_subtitle_index.reset();

        // Both handlers are attached again before the catch below, so before any error box.
        const DetachedChangeHandlers detached(*this, {raw_editor, subtitle_editor});
        raw_view_text.set_plain_text(raw_editor, read.text);
        update_subtitle_display();
    } catch (const std::exception &e) {
        failure = message_of(e);
    }
    if (failure) {
        fail(*failure);
        return;
    }

    setWindowTitle(QStringLiteral("Lyrandel - ") + QFileInfo(path).fileName());
}

void SubtitleEditor::save_srt()
{
    if (srt_file_path.isEmpty()) {
        save_srt_as();
        return;
    }

    std::optional<QString> failure;
    try {
        const BusyCursor busy;
        const QString text = SRTParser::to_string(subtitles);
        const srt::FileResult written = srt::write_srt_file(srt_file_path, text);
        if (written.ok)
            raw_editor->setPlainText(text);
        else if (written.folder_refused)
            failure = written.error + QStringLiteral(". Use Save SRT As to save it in another folder.");
        else
            failure = written.error;
    } catch (const std::exception &e) {
        failure = message_of(e);
    }

    if (failure)
        QMessageBox::critical(this, QStringLiteral("Error"), QStringLiteral("Failed to save SRT file: ") + *failure);
    else
        QMessageBox::information(this, QStringLiteral("Success"), QStringLiteral("SRT file saved successfully!"));
}

void SubtitleEditor::save_srt_as()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save SRT File"), QString(), srt_filter);
    if (path.isEmpty())
        return;
    srt_file_path = path;
    save_srt();
}
