// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "private_data_home.h"
#include "recovery_writer.h"
#include "subtitle_editor.h"

#include <QMetaMethod>
#include <QTextEdit>
#include <QTimer>

// Read access to the window's model and players for tests, and the tracking tick on demand.
class SubtitleEditorProbe
{
public:
    // This refers to the editor's own list, not a snapshot: it shows later edits and must not
    // outlive the window. A test that compares before and after has to copy it first.
    static const QList<SubtitleEntry> &subtitles(const SubtitleEditor &editor) { return editor.subtitles; }
    static qsizetype current_subtitle_index(const SubtitleEditor &editor) { return editor.current_subtitle_index; }
    static bool manual_navigation(const SubtitleEditor &editor) { return editor.manual_navigation; }
    static bool was_playing(const SubtitleEditor &editor) { return editor.was_playing; }
    static QString srt_file_path(const SubtitleEditor &editor) { return editor.srt_file_path; }
    // The editor keeps ownership of what the pointer getters return, so a test must neither delete
    // these objects nor use them after the window is gone.
    static QMediaPlayer *media_player(const SubtitleEditor &editor) { return editor.media_player.get(); }
    static QAudioOutput *audio_output(const SubtitleEditor &editor) { return editor.audio_output.get(); }
    static QTimer *subtitle_timer(const SubtitleEditor &editor) { return editor.subtitle_timer.get(); }
    static QTimer *video_open_timer(const SubtitleEditor &editor) { return editor.video_open_timer.get(); }

    // How many slots textChanged of each editor reaches: one outside a detached section.
    static int subtitle_editor_receivers(const SubtitleEditor &editor)
    {
        return text_changed_receivers(editor.subtitle_editor);
    }
    static int raw_editor_receivers(const SubtitleEditor &editor) { return text_changed_receivers(editor.raw_editor); }

    // Runs the tracking step within the call, so a test need not wait for the timer to fire as
    // wait_ticks does.
    static void update_current_subtitle(SubtitleEditor &editor) { editor.update_current_subtitle(); }
    static void load_srt(SubtitleEditor &editor, const QString &path) { editor.load_srt(path); }
    // Static, so it needs no window; clock() builds the label text that playback tests expect with
    // it.
    static QString format_time(qint64 ms) { return SubtitleEditor::format_time(ms); }
    static QString recovery_path_for(const QString &document_path)
    {
        return SubtitleEditor::recovery_path_for(document_path);
    }
    static const QList<SubtitleEntry> &entries_as_saved(const SubtitleEditor &editor)
    {
        return editor.entries_as_saved;
    }
    static QTimer *recovery_timer(const SubtitleEditor &editor) { return editor.recovery_timer.get(); }
    static void wait_for_recovery_copies(SubtitleEditor &editor) { editor.recovery_writer->wait_until_written(); }

private:
    // Qt counts connections, not distinct receivers: a slot connected twice counts twice, and a
    // QSignalSpy on textChanged adds one.
    static int text_changed_receivers(const QTextEdit *editor)
    {
        // QObject::receivers is protected and takes the signal in its signature form, code 2 for a signal.
        struct Access : QTextEdit
        {
            using QObject::receivers;
        };
        // Gives "2textChanged()", the string that SIGNAL(textChanged()) makes.
        static const QByteArray signature =
            QByteArray("2") + QMetaMethod::fromSignal(&QTextEdit::textChanged).methodSignature();
        // The using declaration makes the name accessible, yet the pointer's type remains a member
        // of QObject, so it applies to a plain QTextEdit without a cast to Access.
        return (editor->*&Access::receivers)(signature.constData());
    }
};
