// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#include "subtitle_editor.h"

#include "background_load.h"
#include "busy_cursor.h"
#include "on_demand_text_layout.h"
#include "raw_view_sync.h"
#include "srt_file.h"
#include "srt_parser.h"

#include <QAccessible>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTextDocument>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace {

const QString srt_files = QStringLiteral("SRT Files (*.srt)");
const QString srt_filter = srt_files + QStringLiteral(";;All Files (*)");

// Writes text to path, as write_srt_file does with may_replace, while a thread of its own parses it into read_back, so
// that the window waits for the longer of the two alone; read_back stays empty when that parse failed, for the caller
// to make it again.
srt::FileResult write_reading_back(const QString &path, const QString &text,
                                   std::optional<QList<SubtitleEntry>> &read_back, const srt::ReplaceCheck &may_replace)
{
    std::unique_ptr<QThread> reader(QThread::create([&read_back, &text] {
        try {
            read_back = SRTParser::parse(text);
        } catch (const std::exception &) {
            read_back.reset();
        }
    }));
    reader->start();
    const auto joined = qScopeGuard([&reader] { reader->wait(); });
    return srt::write_srt_file(path, text, srt::native_line_end(), may_replace);
}

} // namespace

void SubtitleEditor::open_video()
{
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Open Video"), QString(),
        QStringLiteral("Video Files (*.mp4 *.avi *.mkv *.mov *.wmv *.flv);;All Files (*)"));
    if (path.isEmpty())
        return;
    const QUrl source = QUrl::fromLocalFile(path);
    // The player ignores the source it already has: a video that failed is tried again, as the user asks.
    if (!video_error.isEmpty() && media_player->source() == source)
        media_player->setSource(QUrl());
    video_error.clear();
    media_player->setSource(source);
    video_open_timer->start();
}

void SubtitleEditor::open_srt()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Open SRT File"), QString(), srt_filter);
    if (!path.isEmpty() && may_drop_unsaved_edits(QStringLiteral("opening another file")))
        load_srt(path);
}

void SubtitleEditor::load_srt(const QString &path)
{
    std::optional<BusyCursor> busy(std::in_place);
    const auto fail = [this, &busy](const QString &message) {
        busy.reset();
        wait_for_reader();
        QMessageBox::critical(this, QStringLiteral("Error"), QStringLiteral("Failed to load SRT file: ") + message);
    };

    const srt::BackupResult backup = srt::make_backup_once(path);
    if (!backup.ok) {
        fail(backup.error);
        return;
    }
    if (!backup.path.isEmpty())
        print_line(QStringLiteral("Backup created: ") + backup.path);

    std::optional<LoadedFile> loaded = load_in_background(
        this, path, raw_editor, [this](QWidget *from, const QString &message) { say(from, message); });
    if (!loaded)
        return;
    if (!loaded->read.ok) {
        fail(loaded->read.error);
        return;
    }

    std::optional<QString> failure;
    try {
        subtitles = std::move(loaded->entries);
        srt_file_path = path;
        srt_file_seen = loaded->read.stamp;
        note_entries_as_saved();
        current_subtitle_index = 0;
        announced_subtitle_index.reset();

        // Both handlers are attached again before the catch below, so before any error box.
        const DetachedChangeHandlers detached(*this, {raw_editor, subtitle_editor});
        set_raw_document(*loaded);
        update_subtitle_display();
    } catch (const std::exception &e) {
        failure = message_of(e);
    }
    if (failure) {
        fail(*failure);
        return;
    }

    setWindowTitle(QStringLiteral("Lyrandel - ") + QFileInfo(path).fileName());
    offer_recovery_copy();
}

void SubtitleEditor::set_raw_document(LoadedFile &loaded)
{
    std::unique_ptr<QTextDocument> &document = loaded.document;
    const QString &text = loaded.read.text;
    QTextDocument *old = raw_editor->document();
    // The old text goes first, as with setPlainText, which also tells a screen reader that it went.
    old->clear();
    // The editor's first document belongs to the editor's own machinery, which deletes it on the change.
    const bool old_is_ours = old->parent() == raw_editor;
    document->setParent(raw_editor);
    // The document comes with the raw view's layout, so that Qt's own layout never walks the new text.
    auto *layout = dynamic_cast<OnDemandTextLayout *>(document->documentLayout());
    Q_ASSERT(layout);
    layout->show_in(raw_editor);
    raw_view_text.set_document(raw_editor, document.release(), text);
    hold_raw_text(text);
    raw_held_history.reset(raw_editor->document(), raw_text_held);
    // The synchronisation follows the document it was made for, and goes with it.
    raw_sync = loaded.sync;
    if (old_is_ours)
        delete old;
#if QT_CONFIG(accessibility)
    // A new document comes without the report of its text that setPlainText would make.
    if (QAccessible::isActive()) {
        QAccessibleTextInsertEvent event(raw_editor, 0, text);
        QAccessible::updateAccessibility(&event);
    }
#endif
}

bool SubtitleEditor::save_srt()
{
    if (srt_file_path.isEmpty())
        return save_srt_as();
    return save_to_file_path(false, srt_file_path);
}

bool SubtitleEditor::save_to_file_path(bool chosen_in_save_as, const QString &saved_from)
{
    // A save of a large document takes a while: the edits are kept first, should it never end.
    flush_recovery_copy(saved_from.isEmpty() ? srt_file_path : saved_from);
    std::optional<QString> failure;
    try {
        std::optional<BusyCursor> busy(std::in_place);
        // The file is judged as it stands right before the new text takes its place, after the text was built and
        // written beside it: another program's change that lands while that work runs is seen all the same.
        const auto may_replace = [&](const srt::FileStamp &on_disk) {
            // A file that gave no entries (prose, WebVTT, blocks without number lines) loads as the empty document;
            // saving that would write nothing over its text.
            if (subtitles.isEmpty() && !on_disk.path.isEmpty() && !on_disk.blank) {
                failure =
                    srt_file_path + QStringLiteral(": the document has no entries, and the file holds text "
                                                   "that saving would replace with nothing; it is left as it was");
                return false;
            }
            const QStringList changes =
                srt_file_seen.path == srt_file_path ? srt::changes_between(srt_file_seen, on_disk) : QStringList();
            if (changes.isEmpty())
                return true;
            busy.reset();
            const bool replace = may_replace_changed_file(changes);
            busy.emplace();
            return replace;
        };
        const QString text = SRTParser::to_string(subtitles);
        std::optional<QList<SubtitleEntry>> read_back;
        const srt::FileResult written = write_reading_back(srt_file_path, text, read_back, may_replace);
        if (written.declined) {
            if (!failure)
                return false;
        } else if (written.ok) {
            srt_file_seen = written.stamp;
            take_document_text(text, std::move(read_back));
            note_entries_as_saved();
            remove_recovery_copy(srt_file_path);
            if (!saved_from.isEmpty() && saved_from != srt_file_path)
                remove_recovery_copy(saved_from);
        } else if (written.folder_refused && chosen_in_save_as) {
            failure = written.error + QStringLiteral(". Choose another folder.");
        } else if (written.folder_refused) {
            failure = written.error + QStringLiteral(". Use Save SRT As to save it in another folder.");
        } else {
            failure = written.error;
        }
    } catch (const std::exception &e) {
        failure = message_of(e);
    }

    wait_for_reader();
    if (failure) {
        QMessageBox::critical(this, QStringLiteral("Error"), QStringLiteral("Failed to save SRT file: ") + *failure);
        return false;
    }
    QMessageBox::information(this, QStringLiteral("Success"), QStringLiteral("SRT file saved successfully!"));
    return true;
}

bool SubtitleEditor::may_replace_changed_file(const QStringList &changes)
{
    const QString question =
        QStringLiteral("%1 has changed since Lyrandel last read or saved it: %2.\n\nReplace it with this document?")
            .arg(srt_file_path, changes.join(QStringLiteral("; ")));
    wait_for_reader();
    return QMessageBox::question(this, QStringLiteral("File Changed"), question, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

bool SubtitleEditor::save_srt_as()
{
    const QString caption = QStringLiteral("Save SRT File");
    QString path;
    while (path.isEmpty()) {
        QString chosen_filter;
        path = QFileDialog::getSaveFileName(this, caption, QString(), srt_filter, &chosen_filter);
        if (path.isEmpty())
            return false;
        // A name typed without an extension under the SRT filter is meant as an SRT file, which the Open SRT File
        // dialog's filter would hide without it. The dialog asked about the name as typed; this one it has not seen.
        if (chosen_filter != srt_files || !QFileInfo(path).suffix().isEmpty())
            break;
        path += QStringLiteral(".srt");
        if (!QFileInfo::exists(path))
            break;
        wait_for_reader();
        if (QMessageBox::warning(
                this, caption,
                QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(QFileInfo(path).fileName()),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
            path.clear();
    }
    const QString previous = std::exchange(srt_file_path, path);
    if (save_to_file_path(true, previous))
        return true;
    // A refused Save As leaves the document where it was: the title and the next Save name the same file.
    srt_file_path = previous;
    return false;
}
