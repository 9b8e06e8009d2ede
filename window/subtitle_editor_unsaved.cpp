// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#include "subtitle_editor.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QSessionManager>

bool SubtitleEditor::has_unsaved_edits() const
{
    return subtitles != entries_as_saved;
}

bool SubtitleEditor::may_drop_unsaved_edits(const QString &before_what)
{
    if (!has_unsaved_edits())
        return true;
    const QString name = srt_file_path.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(srt_file_path).fileName();
    wait_for_reader();
    const QMessageBox::StandardButton answer =
        QMessageBox::question(this, QStringLiteral("Unsaved Changes"),
                              QStringLiteral("Save changes to \"%1\" before %2?").arg(name, before_what),
                              QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    switch (answer) {
    case QMessageBox::Save:
        return save_srt();
    case QMessageBox::Discard:
        return true;
    default:
        return false;
    }
}

void SubtitleEditor::closeEvent(QCloseEvent *event)
{
    if (may_drop_unsaved_edits(QStringLiteral("closing")))
        event->accept();
    else
        event->ignore();
}

void SubtitleEditor::commit_data(QSessionManager &manager)
{
    if (!has_unsaved_edits() || !manager.allowsInteraction())
        return;
    const bool may_end = may_drop_unsaved_edits(QStringLiteral("closing"));
    manager.release();
    if (!may_end)
        manager.cancel();
}
