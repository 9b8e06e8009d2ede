// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#include "subtitle_editor.h"

#include "recovery_writer.h"
#include "srt_file.h"
#include "srt_parser.h"

#include <QCloseEvent>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QMessageBox>
#include <QSessionManager>
#include <QStandardPaths>
#include <QTimer>

bool SubtitleEditor::has_unsaved_edits() const
{
    return subtitles != entries_as_saved;
}

void SubtitleEditor::note_entries_as_saved()
{
    // A list of its own rather than one shared with the entries: sharing would make the first edit after each load
    // or save copy the whole list (28 ms at a million entries), where the copy is made here, once, in passing.
    entries_as_saved = QList<SubtitleEntry>(subtitles.cbegin(), subtitles.cend());
}

bool SubtitleEditor::may_drop_unsaved_edits(const QString &before_what)
{
    if (!has_unsaved_edits()) {
        // Edits taken back by hand since the last copy leave that copy holding them: the copy due now finds nothing
        // unsaved and removes it, or the next start would offer to restore them.
        flush_recovery_copy(srt_file_path);
        return true;
    }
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
        recovery_timer->stop();
        remove_recovery_copy(srt_file_path);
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
    if (!has_unsaved_edits())
        return;
    // The session may end without asking: the edits are kept for the next start.
    if (!manager.allowsInteraction()) {
        recovery_timer->stop();
        write_recovery_copy();
        recovery_writer->wait_until_written();
        return;
    }
    const bool may_end = may_drop_unsaved_edits(QStringLiteral("closing"));
    manager.release();
    if (!may_end)
        manager.cancel();
}

QString SubtitleEditor::recovery_path_for(const QString &document_path)
{
    // Named after the document's whole path, which no file name could hold; nothing is written beside the document.
    const QByteArray key = QFileInfo(document_path).absoluteFilePath().toUtf8();
    const QString name = QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex());
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/recovery/") +
           name + QStringLiteral(".srt");
}

void SubtitleEditor::schedule_recovery_copy()
{
    if (!recovery_timer->isActive())
        recovery_timer->start();
}

void SubtitleEditor::flush_recovery_copy(const QString &document_path)
{
    if (!recovery_timer->isActive() || document_path != srt_file_path)
        return;
    recovery_timer->stop();
    write_recovery_copy();
}

void SubtitleEditor::write_recovery_copy()
{
    // A document without a path has no file to be opened again by; it is not kept.
    if (srt_file_path.isEmpty())
        return;
    // The writer compares and writes on its own thread: at a million entries either takes long enough to be felt.
    const QString path = recovery_path_for(srt_file_path);
    kept_this_run.insert(path);
    recovery_writer->keep(path, subtitles, entries_as_saved);
}

void SubtitleEditor::remove_recovery_copy(const QString &document_path)
{
    if (!document_path.isEmpty())
        recovery_writer->remove(recovery_path_for(document_path));
}

void SubtitleEditor::offer_recovery_copy()
{
    const QFileInfo kept(recovery_path_for(srt_file_path));
    // A copy older than the file was overtaken by a later save, here or elsewhere; one this window kept holds edits
    // it already let go of, discarded or saved, since a load over them asks first.
    if (!kept.isFile() || kept.lastModified() <= QFileInfo(srt_file_path).lastModified() ||
        kept_this_run.contains(kept.filePath()))
        return;
    const srt::FileResult read = srt::read_srt_file(kept.filePath());
    if (!read.ok || SRTParser::parse(read.text) == subtitles)
        return;
    const QString question =
        QStringLiteral("\"%1\" has edits that were not saved, kept at %2 when Lyrandel last had it open. Restore them?")
            .arg(QFileInfo(srt_file_path).fileName(),
                 kept.lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    wait_for_reader();
    if (QMessageBox::question(this, QStringLiteral("Unsaved Edits Found"), question, QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::Yes) != QMessageBox::Yes)
        return;
    // Restored, the edits are as unsaved as they were: the copy stays until they are saved or discarded.
    take_document_text(read.text);
}
