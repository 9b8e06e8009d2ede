// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#include "subtitle_editor.h"

#include "app_icon.h"
#include "entry_editor.h"
#include "layout_request_filter.h"
#include "mouse_selection.h"
#include "on_demand_text_layout.h"
#include "raw_view_sync.h"
#include "recovery_writer.h"
#include "styles.h"
#include "video_widget.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QAudioOutput>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTextEdit>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>
#include <QVideoWidget>

namespace {

// Qt's default wrap, at word boundaries or else anywhere, lays a line without break opportunities out in quadratic
// time: a file holding one 10 MB word would hold the window for hours. Words wider than the editor scroll instead.
constexpr QTextOption::WrapMode long_words_unbroken = QTextOption::WordWrap;

// Tracking asks the player for its position this often.
constexpr int tracking_interval_ms = 100;

// Names a new widget after the member or variable that holds it, which is how the tests find it. A style, where the
// widget has one, is set first, before the widget joins its layout.
template <typename Widget> Widget *named(Widget *widget, const char *name, const QString &style = QString())
{
    if (!style.isEmpty())
        widget->setStyleSheet(style);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

SubtitleEditor::SubtitleEditor() : QMainWindow(nullptr)
{
    setWindowTitle(QStringLiteral("Lyrandel"));
    setGeometry(100, 100, 1200, 800);
    setWindowIcon(AppIcon::create_icon());

    media_player = std::make_unique<QMediaPlayer>();
    audio_output = std::make_unique<QAudioOutput>();
    media_player->setAudioOutput(audio_output.get());

    setup_ui();
    setup_menu();

    connect(media_player.get(), &QMediaPlayer::positionChanged, this, &SubtitleEditor::update_position);
    connect(media_player.get(), &QMediaPlayer::durationChanged, this, &SubtitleEditor::update_duration);
    connect(media_player.get(), &QMediaPlayer::playbackStateChanged, this, &SubtitleEditor::update_play_button);
    // Queued: a backend may report from inside setSource or play, and the report opens a modal box.
    connect(media_player.get(), &QMediaPlayer::errorOccurred, this, &SubtitleEditor::show_video_error,
            Qt::QueuedConnection);
    connect(media_player.get(), &QMediaPlayer::mediaStatusChanged, this, &SubtitleEditor::watch_video_opening);
    // Direct, as Qt asks: the session manager waits for the answer inside the emission.
    connect(qApp, &QGuiApplication::commitDataRequest, this, &SubtitleEditor::commit_data, Qt::DirectConnection);

    subtitle_timer = std::make_unique<QTimer>();
    connect(subtitle_timer.get(), &QTimer::timeout, this, &SubtitleEditor::update_current_subtitle);
    subtitle_timer->start(tracking_interval_ms);

    recovery_writer = std::make_unique<RecoveryWriter>(&SubtitleEditor::print_line);
    recovery_timer = std::make_unique<QTimer>();
    recovery_timer->setSingleShot(true);
    recovery_timer->setInterval(recovery_delay_ms);
    connect(recovery_timer.get(), &QTimer::timeout, this, &SubtitleEditor::write_recovery_copy);

    video_open_timer = std::make_unique<QTimer>();
    video_open_timer->setSingleShot(true);
    video_open_timer->setInterval(video_open_patience_ms);
    connect(video_open_timer.get(), &QTimer::timeout, this, &SubtitleEditor::video_open_stalled);
}

SubtitleEditor::~SubtitleEditor()
{
    // Tearing the widgets down moves the focus, and the report would reach a window that is no longer whole.
    disconnect(qApp, &QApplication::focusChanged, this, &SubtitleEditor::show_keyboard_focus);
    disconnect(qApp, &QGuiApplication::focusWindowChanged, this, &SubtitleEditor::follow_focus_window);
    for (QAccessibleInterface *announcer : announcers)
        if (announcer)
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(announcer));
}

void SubtitleEditor::setup_ui()
{
    auto *central_widget = named(new QWidget, "central_widget");
    setCentralWidget(central_widget);
    auto *central_layout = new QVBoxLayout(central_widget);

    tab_widget = named(new QTabWidget, "tab_widget");
    new LayoutRequestFilter(tab_widget);
    central_layout->addWidget(tab_widget);

    setup_main_tab();
    setup_raw_tab();
    setup_accessibility();
    setup_colour_scheme();
}

void SubtitleEditor::setup_main_tab()
{
    auto *main_tab = named(new QWidget, "main_tab");
    tab_widget->addTab(main_tab, QStringLiteral("Main"));
    auto *layout = new QVBoxLayout(main_tab);

    // Video
    video_frame = named(new VideoWidget, "video_frame");
    // The picture is what gives way on a small screen, so that the window fits 1024 x 576 and every control keeps its
    // size; at the initial size it has the height beyond what the other rows need, as before.
    video_frame->setMinimumHeight(150);
    // The picture takes the height the window has beyond what the other rows need.
    video_frame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    media_player->setVideoOutput(video_frame->video_widget);
    layout->addWidget(video_frame);

    setup_controls_row(layout);
    setup_subtitle_frame(layout);
    setup_navigation_row(layout);

    // Entry editor
    auto *editor_label = named(new QLabel(QStringLiteral("Edit Current Subtitle:")), "editor_label");
    layout->addWidget(editor_label);

    subtitle_editor = named(new EntryEditor, "subtitle_editor");
    subtitle_editor->setMaximumHeight(100);
    subtitle_editor->setWordWrapMode(long_words_unbroken);
    attach_change_handler(subtitle_editor);
    layout->addWidget(subtitle_editor);
}

void SubtitleEditor::setup_controls_row(QBoxLayout *layout)
{
    // Play, stop, clock, slider, duration
    auto *controls_layout = new QHBoxLayout;
    controls_layout->setSpacing(10);

    play_button = add_button(controls_layout, QStringLiteral("\u25B6 Play"), "play_button", styles::button_style,
                             &SubtitleEditor::toggle_play_pause);
    stop_button = add_button(controls_layout, QStringLiteral("\u23F9 Stop"), "stop_button", styles::stop_button_style,
                             &SubtitleEditor::stop_video);

    controls_layout->addSpacing(20);

    current_time_label = named(new QLabel(QStringLiteral("00:00")), "current_time_label", styles::clock_label_style);
    controls_layout->addWidget(current_time_label);

    time_slider = named(new QSlider(Qt::Horizontal), "time_slider", styles::slider_style);
    connect(time_slider, &QSlider::sliderPressed, this, &SubtitleEditor::slider_pressed);
    connect(time_slider, &QSlider::sliderReleased, this, &SubtitleEditor::slider_released);
    controls_layout->addWidget(time_slider, 1);

    duration_label = named(new QLabel(QStringLiteral("00:00")), "duration_label", styles::clock_label_style);
    controls_layout->addWidget(duration_label);

    layout->addLayout(controls_layout);
}

void SubtitleEditor::setup_subtitle_frame(QBoxLayout *layout)
{
    // The display line, boxed
    auto *subtitle_frame = named(new QFrame, "subtitle_frame");
    subtitle_frame->setFrameStyle(QFrame::Box);
    subtitle_frame->setMaximumHeight(100);
    // A wrapped label's minimum width is that of its longest word. A minimum set by hand on its frame takes the place
    // of the one the frame's layout asks for, so that no text widens the window; the label's own size hint, and with
    // it the height the frame asks for, stay as they are.
    subtitle_frame->setMinimumWidth(1);
    auto *frame_layout = new QVBoxLayout(subtitle_frame);

    subtitle_display =
        named(new QLabel(QStringLiteral("No subtitle loaded")), "subtitle_display", styles::display_line_style);
    subtitle_display->setAlignment(Qt::AlignCenter);
    subtitle_display->setWordWrap(true);
    frame_layout->addWidget(subtitle_display);

    layout->addWidget(subtitle_frame);
}

void SubtitleEditor::setup_navigation_row(QBoxLayout *layout)
{
    // Previous, counter, next
    auto *nav_layout = new QHBoxLayout;

    prev_button = add_button(nav_layout, QStringLiteral("\u25C0 Previous"), "prev_button", QString(),
                             &SubtitleEditor::previous_subtitle);

    subtitle_info = named(new QLabel(QStringLiteral("0 / 0")), "subtitle_info");
    subtitle_info->setAlignment(Qt::AlignCenter);
    nav_layout->addWidget(subtitle_info);

    next_button =
        add_button(nav_layout, QStringLiteral("Next \u25B6"), "next_button", QString(), &SubtitleEditor::next_subtitle);

    layout->addLayout(nav_layout);
}

QPushButton *SubtitleEditor::add_button(QBoxLayout *row, const QString &text, const char *name, const QString &style,
                                        void (SubtitleEditor::*handler)())
{
    auto *button = named(new QPushButton(text), name, style);
    connect(button, &QPushButton::clicked, this, handler);
    row->addWidget(button);
    return button;
}

void SubtitleEditor::setup_raw_tab()
{
    auto *raw_tab = named(new QWidget, "raw_tab");
    tab_widget->addTab(raw_tab, QStringLiteral("Raw SRT"));
    auto *layout = new QVBoxLayout(raw_tab);

    auto *raw_label = named(new QLabel(QStringLiteral("Raw SRT Content:")), "raw_label");
    layout->addWidget(raw_label);

    raw_editor = named(new QTextEdit, "raw_editor");
    raw_editor->setFont(styles::raw_view_font());
    raw_editor->setWordWrapMode(long_words_unbroken);
    new OnDemandTextLayout(raw_editor, raw_editor->document());
    new MouseSelection(raw_editor);
    raw_sync = new RawViewSync(raw_editor->document());
    attach_change_handler(raw_editor);
    layout->addWidget(raw_editor);
}

void SubtitleEditor::setup_menu()
{
    QMenu *file_menu = menuBar()->addMenu(QStringLiteral("File"));

    // A save handler tells whether it saved; the menu leaves that aside.
    const auto add_action = [&](const QString &text, const char *name, auto handler) {
        auto *action = new QAction(text, this);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, handler);
        file_menu->addAction(action);
    };
    add_action(QStringLiteral("Open Video"), "open_video_action", &SubtitleEditor::open_video);
    add_action(QStringLiteral("Open SRT File"), "open_srt_action", &SubtitleEditor::open_srt);
    file_menu->addSeparator();
    add_action(QStringLiteral("Save SRT"), "save_action", &SubtitleEditor::save_srt);
    add_action(QStringLiteral("Save SRT As..."), "save_as_action", &SubtitleEditor::save_srt_as);
}

void SubtitleEditor::print_line(const QString &line)
{
    QTextStream out(stdout);
    out << line << Qt::endl;
}
