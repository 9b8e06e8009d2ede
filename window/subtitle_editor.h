// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "editor_text_mirror.h"
#include "entry_editor.h"
#include "srt_file.h"
#include "subtitle_entry.h"

#include <QElapsedTimer>
#include <QList>
#include <QMainWindow>
#include <QMediaPlayer>
#include <QSet>
#include <QString>
#include <QVarLengthArray>

#include <array>
#include <cstddef>
#include <exception>
#include <initializer_list>
#include <memory>
#include <optional>

class QAccessibleInterface;
class QAudioOutput;
class QCloseEvent;
class QSessionManager;
class QWindow;
class QFocusFrame;
class QBoxLayout;
class QLabel;
class QPushButton;
class QSlider;
class QStackedWidget;
class QTabWidget;
class QTextDocument;
class QTextEdit;
class QTimer;
class RawViewSync;
class RecoveryWriter;
struct LoadedFile;
class VideoWidget;

// The one main window: owns the subtitle model, builds every widget and carries every handler.
class SubtitleEditor : public QMainWindow
{
    Q_OBJECT

public:
    SubtitleEditor();
    ~SubtitleEditor() override;

protected:
    // Asks before unsaved edits go with the window; a Cancel keeps it open.
    void closeEvent(QCloseEvent *event) override;

private:
    friend class SubtitleEditorProbe;

    // Construction and layout
    void setup_ui();
    void setup_main_tab();
    void setup_controls_row(QBoxLayout *layout);
    void setup_subtitle_frame(QBoxLayout *layout);
    void setup_navigation_row(QBoxLayout *layout);
    QPushButton *add_button(QBoxLayout *row, const QString &text, const char *name, const QString &style,
                            void (SubtitleEditor::*handler)());
    void setup_raw_tab();
    void setup_menu();

    // Colours that read on the palette in use, light or dark, following a change of the desktop's scheme
    void setup_colour_scheme();
    void follow_colour_scheme();

    // Names, values and keyboard order for screen readers and keyboard users
    void setup_accessibility();
    static QAccessibleInterface *accessible_interface_for(const QString &key, QObject *object);
    QStackedWidget *page_stack() const; // the tab widget's pages
    void announce_current_subtitle();   // once per change of the current entry
    void announce(const QString &message);
    void say(QObject *from, const QString &message); // at once, also while another window is active
    void wait_for_reader();                          // before a message box
    void send_pending_announcement();
    void show_keyboard_focus(QWidget *old_focus, QWidget *new_focus);
    void follow_focus_window(QWindow *focus_window);
    void reclaim_activation();
    void set_play_button_text(const QString &text, const QString &name);
    void move_slider_for_playback(int position);

    // Current entry display and navigation
    void update_subtitle_display();
    void previous_subtitle();
    void next_subtitle();
    void seek_to_current_subtitle();
    bool current_index_in_range() const;
    void show_display_line(const QString &text); // in its one-line form

    // View synchronisation
    void on_subtitle_edited();
    void on_raw_edited();
    // The entries of text, when it has any, become the model, as the raw view's handler takes them from its text;
    // true when they did. parsed, when given, is what SRTParser::parse gave for text.
    bool take_raw_entries(const QString &text, std::optional<QList<SubtitleEntry>> parsed = std::nullopt);
    // Puts text in the raw view and reads the entries from it, as a save does with the text it wrote; parsed as in
    // take_raw_entries.
    void take_document_text(const QString &text, std::optional<QList<SubtitleEntry>> parsed = std::nullopt);
    void hold_raw_text(const QString &text);
    static void detach_change_handler(QTextEdit *editor);
    void attach_change_handler(QTextEdit *editor);

    // Detaches the change handlers of the given editors while it lives, so that the program can set their text
    // without running them; attaches each again exactly once, in the given order, whether its scope completed or
    // failed.
    class DetachedChangeHandlers
    {
    public:
        DetachedChangeHandlers(SubtitleEditor &owner, std::initializer_list<QTextEdit *> detached_editors);
        ~DetachedChangeHandlers();
        DetachedChangeHandlers(const DetachedChangeHandlers &) = delete;
        DetachedChangeHandlers &operator=(const DetachedChangeHandlers &) = delete;

    private:
        SubtitleEditor &window;
        QVarLengthArray<QTextEdit *, 2> editors;
    };

    static QString message_of(const std::exception &error);

    // File commands
    void open_video();
    void open_srt();
    void load_srt(const QString &path);
    // Puts the loaded document into the raw view in place of the one it had, as setPlainText would.
    void set_raw_document(LoadedFile &loaded);
    // Each is true when the document was written.
    bool save_srt();
    bool save_srt_as();
    // saved_from: the document's path before a Save As chose srt_file_path (the same path for a plain Save).
    bool save_to_file_path(bool chosen_in_save_as, const QString &saved_from);
    bool may_replace_changed_file(const QStringList &changes);

    // Unsaved edits
    // Whether the entries differ from those last read or written: what a save would change, not whether anything was
    // typed.
    bool has_unsaved_edits() const;
    // After a load or a save: the entries as they now are on disk.
    void note_entries_as_saved();
    // Asks whether to save unsaved edits before the document goes (before_what: "closing", "opening another file");
    // true when it may go: nothing unsaved, saved, or discarded.
    bool may_drop_unsaved_edits(const QString &before_what);
    // The desktop's logout asks running programs whether they may end.
    void commit_data(QSessionManager &manager);

    // The recovery copy: the unsaved document, kept in the user's data folder a few seconds after an edit and before a
    // save, so that a crash or a kill loses nothing; one file per document path, readable by the user alone.
    static QString recovery_path_for(const QString &document_path);
    void schedule_recovery_copy();
    void write_recovery_copy(); // of srt_file_path's document, or none when nothing is unsaved
    // Writes a copy that is due now, for the document at document_path.
    void flush_recovery_copy(const QString &document_path);
    void remove_recovery_copy(const QString &document_path);
    // After a load: asks whether to restore the edits that a recovery copy newer than the file holds.
    void offer_recovery_copy();

    // Transport
    void toggle_play_pause();
    void stop_video();
    void slider_pressed();
    void slider_released();
    void update_position(qint64 position);
    void update_duration(qint64 duration);
    void update_play_button(QMediaPlayer::PlaybackState state);
    void update_time_labels(qint64 position);
    static QString format_time(qint64 ms);
    void show_video_error(QMediaPlayer::Error error, const QString &reason);
    void report_video_error();
    void fail_video();
    void watch_video_opening(QMediaPlayer::MediaStatus status);
    void video_open_stalled();

    // Tracking
    void update_current_subtitle();

    static void print_line(const QString &line);

    // Declared before the player so that the player, which refers to it, goes first.
    std::unique_ptr<QAudioOutput> audio_output;
    std::unique_ptr<QMediaPlayer> media_player;
    std::unique_ptr<QTimer> subtitle_timer;
    // Runs once, a few seconds after the first edit since the last recovery copy.
    std::unique_ptr<QTimer> recovery_timer;
    static constexpr int recovery_delay_ms = 3000;
    QSet<QString> kept_this_run; // the recovery copies this window wrote
    std::unique_ptr<RecoveryWriter> recovery_writer;
    // Runs from Open Video until the player says how the video opened: GStreamer may drop the error of a file that
    // fails while its parts are still being put together, and then never answers at all.
    std::unique_ptr<QTimer> video_open_timer;

    // A new window has no entries, index 0, no path and both flags false.
    QList<SubtitleEntry> subtitles;
    qsizetype current_subtitle_index = 0;
    QString srt_file_path; // null while absent
    // The file as the window last read or wrote it, so that a save sees what another program changed meanwhile.
    srt::FileStamp srt_file_seen;
    // The entries as the window last read or wrote them (none before the first load).
    QList<SubtitleEntry> entries_as_saved;
    bool manual_navigation = false;
    bool was_playing = false;
    // Why the player cannot play the video last opened, in the player's words; empty while nothing has failed.
    QString video_error;

    static constexpr qsizetype no_entry = -1;
    static constexpr int popup_recheck_ms = 100;
    // How long after the window is active again an announcement held back meanwhile waits: a closing dialog floods a
    // reader with events, and Orca drops a notification that comes while it works through them.
    static constexpr int settle_after_activation_ms = 1500;
    static constexpr int announcement_recheck_ms = 250;
    // How long a message box waits for a reader to take in the key that asked for it.
    static constexpr int reader_catch_up_ms = 300;
    // A local video answers within a second, on a loaded machine within a few; silent this long, it is reported.
    static constexpr int video_open_patience_ms = 10000;
    // The position whose entry the display line last announced, no_entry for "No subtitle loaded"; empty after a
    // load, so that the new document's entry is announced whatever its position.
    std::optional<qsizetype> announced_subtitle_index = no_entry;
    // Set while tracking changes the current entry: playback announces the subtitle alone, without the counter.
    bool tracking_change = false;
    // Where a reader hears announcements before Qt 6.8, which has no announcement event; owned by QAccessible. A reader
    // reads a notification's text when it comes to the event, maybe after the next announcement: each one goes to the
    // next of a few, so that the one just shown keeps its text meanwhile.
    std::array<QAccessibleInterface *, 4> announcers{};
    std::size_t next_announcer = 0;
    QString pending_announcement;      // held back while the window is not active, as under a file dialog
    QElapsedTimer since_activation;    // since the window last had the window system's focus back
    bool announcement_waiting = false; // a check for the held-back announcement is due

    bool dark_look = false; // the styles for a dark palette are set, else those of the light one

    QTabWidget *tab_widget = nullptr;
    QFocusFrame *focus_frame = nullptr; // around the control that has the keyboard's focus
    VideoWidget *video_frame = nullptr;
    QPushButton *play_button = nullptr;
    QPushButton *stop_button = nullptr;
    QLabel *current_time_label = nullptr;
    QSlider *time_slider = nullptr;
    QLabel *duration_label = nullptr;
    QLabel *subtitle_display = nullptr;
    QPushButton *prev_button = nullptr;
    QLabel *subtitle_info = nullptr;
    QPushButton *next_button = nullptr;
    EntryEditor *subtitle_editor = nullptr;
    QTextEdit *raw_editor = nullptr;
    // The raw view's text as the program last set or read it: a keystroke in the entry editor compares the new
    // text with it instead of reading the whole document back.
    EditorTextMirror raw_view_text;
    // The raw view's text as the program last set or took it, while that holds characters the view shows as line
    // feeds (with_held_characters), else null: an edit in the view keeps them wherever it left the text alone.
    QString raw_text_held;
    // What the raw view's undo steps lead back to, while it holds such characters.
    HeldTextHistory raw_held_history;
    // Where each block of the raw view sits and which entry it gives: a keystroke in either editor brings the other
    // side up to date block by block.
    RawViewSync *raw_sync = nullptr; // belongs to the raw view's document
};
