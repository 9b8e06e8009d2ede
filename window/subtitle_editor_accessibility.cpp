// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#include "subtitle_editor.h"

#include "dropped_accessibility_events.h"
#include "removed_text_report.h"
#include "styles.h"
#include "video_widget.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QEventLoop>
#include <QFocusFrame>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// What a label shows, as words: markup that the label renders is read as the text it renders to.
QString shown_text(const QLabel *label)
{
    const QString text = label->text();
    const Qt::TextFormat format = label->textFormat();
    if (format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text)))
        return QTextDocumentFragment::fromHtml(text).toPlainText();
    return text;
}

// A label read as what it shows: its name is its shown text, as for any label, and its description says what it
// is ("Position"). A reader's review of the window then reads the times, the subtitle and the counter.
class ShownTextLabelAccessible : public QAccessibleWidget
{
public:
    explicit ShownTextLabelAccessible(QLabel *label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name || kind == QAccessible::Value)
            return shown_text(static_cast<const QLabel *>(widget()));
        return QAccessibleWidget::text(kind);
    }
};

// The tab widget's stack of pages. Qt gives it the role of a layered pane, which a reader names each time the focus
// enters a page ("layered pane", with "0 items" from Orca 48 on); it holds the pages and nothing a user goes to, so it
// is a plain container, which a reader passes over.
class PageStackAccessible : public QAccessibleWidget
{
public:
    explicit PageStackAccessible(QStackedWidget *stack) : QAccessibleWidget(stack, QAccessible::Client) {}
};

// The position slider holds milliseconds; a reader says its value as the clocks show it. Qt 6.8 hands a reader the
// clock text as the value's text; before it, a reader takes a value's text only from object attributes, which the
// bridge leaves empty, so the description carries it.
class ClockSliderAccessible : public QAccessibleWidget,
                              public QAccessibleValueInterface
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    ,
                              public QAccessibleAttributesInterface
#endif
{
public:
    using ClockText = QString (*)(qint64 ms);

    ClockSliderAccessible(QSlider *slider, ClockText to_clock_text)
        : QAccessibleWidget(slider, QAccessible::Slider), clock_text(to_clock_text)
    {
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        if (type == QAccessible::AttributesInterface)
            return static_cast<QAccessibleAttributesInterface *>(this);
#endif
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return clock_text(slider()->value());
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
        if (kind == QAccessible::Description)
            return clock_text(slider()->value());
#endif
        return QAccessibleWidget::text(kind);
    }

    QVariant currentValue() const override
    {
        return slider()->value();
    }
    // As a keystroke would: the slider moves, the player does not.
    void setCurrentValue(const QVariant &value) override
    {
        slider()->setValue(value.toInt());
    }
    QVariant maximumValue() const override
    {
        return slider()->maximum();
    }
    QVariant minimumValue() const override
    {
        return slider()->minimum();
    }
    QVariant minimumStepSize() const override
    {
        return slider()->singleStep();
    }

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QList<QAccessible::Attribute> attributeKeys() const override
    {
        return {QAccessible::Attribute::Custom};
    }
    QVariant attributeValue(QAccessible::Attribute key) const override
    {
        if (key != QAccessible::Attribute::Custom)
            return {};
        return QVariant::fromValue(QHash<QString, QString>{{ QStringLiteral("valuetext"), text(QAccessible::Value) }});
    }
#endif

private:
    QSlider *slider() const
    {
        return static_cast<QSlider *>(widget());
    }

    ClockText clock_text;
};

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
// Before Qt 6.8 there is no announcement event, and the bridge sends a name or description change without the new
// text, which Orca cannot speak. Orca speaks a notification that is shown: this object is one, never on screen,
// whose name is the message.
class AnnouncerAccessible : public QAccessibleInterface
{
public:
    explicit AnnouncerAccessible(QWidget *window) : owner(window) {}

    bool isValid() const override { return !owner.isNull(); }
    QObject *object() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(owner.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text kind) const override { return kind == QAccessible::Name ? message : QString(); }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override { return {}; }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override { return {}; }

    QString message;

private:
    QPointer<QWidget> owner;
};
#endif

} // namespace

QAccessibleInterface *SubtitleEditor::accessible_interface_for(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    auto *editor = widget ? qobject_cast<SubtitleEditor *>(widget->window()) : nullptr;
    if (!editor)
        return nullptr;
    if (widget == editor->time_slider)
        return new ClockSliderAccessible(editor->time_slider, &SubtitleEditor::format_time);
    // The factory is asked also while the window is being built, before the tab widget is there.
    if (auto *stack = qobject_cast<QStackedWidget *>(widget);
        stack && editor->tab_widget && stack->parentWidget() == editor->tab_widget)
        return new PageStackAccessible(stack);
    for (QLabel *label :
         {editor->current_time_label, editor->duration_label, editor->subtitle_display, editor->subtitle_info})
        if (widget == label)
            return new ShownTextLabelAccessible(label);
    return nullptr;
}

QStackedWidget *SubtitleEditor::page_stack() const
{
    return tab_widget->findChild<QStackedWidget *>(QString(), Qt::FindDirectChildrenOnly);
}

void SubtitleEditor::setup_accessibility()
{
    QAccessible::installFactory(&SubtitleEditor::accessible_interface_for);
    // With a reader running, a label reports its first text from its constructor, and Qt keeps the interface it made
    // then; drop such an interface so that the next query comes to the factory.
    for (QWidget *widget : std::initializer_list<QWidget *>{time_slider, current_time_label, duration_label,
                                                            subtitle_display, subtitle_info, page_stack()}) {
        QAccessibleInterface *made = QAccessible::queryAccessibleInterface(widget);
        if (made && !dynamic_cast<ShownTextLabelAccessible *>(made) && !dynamic_cast<ClockSliderAccessible *>(made) &&
            !dynamic_cast<PageStackAccessible *>(made))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    for (QAccessibleInterface *&announcer : announcers) {
        announcer = new AnnouncerAccessible(this);
        QAccessible::registerAccessibleInterface(announcer);
    }
#endif

    video_frame->setAccessibleName(QStringLiteral("Video"));
    // The symbols on the buttons are pictures: a reader would spell out their character names.
    play_button->setAccessibleName(QStringLiteral("Play"));
    stop_button->setAccessibleName(QStringLiteral("Stop"));
    // The labels are read as what they show; their descriptions say what that is.
    current_time_label->setAccessibleDescription(QStringLiteral("Position"));
    time_slider->setAccessibleName(QStringLiteral("Position in the video"));
    duration_label->setAccessibleDescription(QStringLiteral("Length"));
    subtitle_display->setAccessibleDescription(QStringLiteral("Current subtitle"));
    prev_button->setAccessibleName(QStringLiteral("Previous"));
    prev_button->setAccessibleDescription(QStringLiteral("Show the previous subtitle and move the video to it"));
    subtitle_info->setAccessibleDescription(QStringLiteral("Subtitle number"));
    next_button->setAccessibleName(QStringLiteral("Next"));
    next_button->setAccessibleDescription(QStringLiteral("Show the next subtitle and move the video to it"));
    subtitle_editor->setAccessibleName(QStringLiteral("Edit Current Subtitle"));
    raw_editor->setAccessibleName(QStringLiteral("Raw SRT text"));
    auto *removals = new RemovedTextReport(this);
    removals->watch(subtitle_editor);
    removals->watch(raw_editor);
    // A buddy is the label-for relation; without a mnemonic in the text it changes nothing on screen.
    findChild<QLabel *>(QStringLiteral("editor_label"))->setBuddy(subtitle_editor);
    findChild<QLabel *>(QStringLiteral("raw_label"))->setBuddy(raw_editor);

    // Tab leaves an editor instead of typing a tab, so that the keyboard alone reaches every control.
    subtitle_editor->setTabChangesFocus(true);
    raw_editor->setTabChangesFocus(true);
    // The tabs come after the Main tab's controls, not before them as their creation order would put them. The tab
    // widget would hand its focus on to the tab bar and so count as a stop ahead of the controls: it stops being one.
    QTabBar *tabs = tab_widget->tabBar();
    tab_widget->setFocusProxy(nullptr);
    tab_widget->setFocusPolicy(Qt::NoFocus);
    QWidget::setTabOrder(subtitle_editor, tabs);
    QWidget::setTabOrder(tabs, raw_editor);

    // The fixed style sheets of the slider and the play and stop buttons draw no focus that shows, the platform's mark
    // on the other buttons and the tab bar is faint, and an editor shows only its caret: a ring just outside the
    // control, in the sheets' green, shows where Tab has arrived. It is a widget of its own, so that the controls look
    // as they did whenever they lack the keyboard's focus. Its colour follows the palette (follow_colour_scheme).
    focus_frame = new QFocusFrame(this);
    focus_frame->setObjectName(QStringLiteral("focus_frame"));
    focus_frame->hide();
    connect(qApp, &QApplication::focusChanged, this, &SubtitleEditor::show_keyboard_focus);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &SubtitleEditor::follow_focus_window);
}

void SubtitleEditor::show_keyboard_focus(QWidget *, QWidget *new_focus)
{
    // Like the platform's own focus mark: nothing until the keyboard has moved the focus in this window.
    const QWidget *ringed_controls[] = {play_button, stop_button,     time_slider, prev_button,
                                        next_button, subtitle_editor, raw_editor,  tab_widget->tabBar()};
    const bool ringed =
        new_focus &&
        std::find(std::begin(ringed_controls), std::end(ringed_controls), new_focus) != std::end(ringed_controls) &&
        testAttribute(Qt::WA_KeyboardFocusChange);
    focus_frame->setWidget(ringed ? new_focus : nullptr);
    focus_frame->setVisible(ringed);
}

void SubtitleEditor::follow_focus_window(QWindow *focus_window)
{
    // Qt ignores the window system's activation of a window while a popup is open. A file dialog closed with Return
    // while its name completer's popup is open closes before that popup does; with a screen reader running, Qt hands
    // every key to the reader first and delivers it later, so the window system's activation of this window then
    // comes in the meantime. Qt would then keep this window inactive for good although it has the window system's
    // focus: keys reach no control and the reader finds no active window. Once the popup is gone, it is put right.
    if (!focus_window || focus_window != windowHandle())
        return;
    since_activation.start();
    if (QApplication::activePopupWidget())
        QTimer::singleShot(0, this, &SubtitleEditor::reclaim_activation);
}

void SubtitleEditor::reclaim_activation()
{
    if (QGuiApplication::focusWindow() != windowHandle() || isActiveWindow())
        return;
    if (QApplication::activePopupWidget()) {
        QTimer::singleShot(popup_recheck_ms, this, &SubtitleEditor::reclaim_activation);
        return;
    }
    // Qt's own replacement, activateWindow(), asks the window system, for which this window is active already.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QApplication::setActiveWindow(this);
    QT_WARNING_POP
}

void SubtitleEditor::wait_for_reader()
{
    if (!QAccessible::isActive())
        return;
    // Orca 48 takes keys from the window system beside the program, not from it, and asks the program which window
    // is active when it handles one. A box shown in answer to Return before that question is answered is presented
    // then, and Orca's echo of the key cuts it short ("return"); the box's own activation, which would have presented
    // it after the echo, is passed over as that of the window already active. The box waits until the reader has had
    // its answer: the reader's questions are answered meanwhile, the user's input waits.
    QEventLoop wait;
    QTimer::singleShot(reader_catch_up_ms, &wait, &QEventLoop::quit);
    wait.exec(QEventLoop::ExcludeUserInputEvents);
}

void SubtitleEditor::set_play_button_text(const QString &text, const QString &name)
{
    {
        // The text's name change would repeat the one of the accessible name below, which alone says the new name.
        const DroppedAccessibilityEvents quiet(play_button, QAccessible::NameChanged);
        play_button->setText(text);
    }
    if (play_button->accessibleName() == name)
        return;
    play_button->setAccessibleName(name);
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    // The name change reaches a reader without the new name; the focused button says it this way.
    if (play_button->hasFocus())
        announce(name);
#endif
}

void SubtitleEditor::move_slider_for_playback(int position)
{
    // The player's own reports are no change of the user's: a reader on the slider would hear ten values a second.
    const DroppedAccessibilityEvents quiet(time_slider, QAccessible::ValueChanged);
    time_slider->setValue(position);
}

void SubtitleEditor::announce_current_subtitle()
{
    const qsizetype shown = subtitles.isEmpty() ? no_entry : current_subtitle_index;
    if (announced_subtitle_index == shown)
        return;
    announced_subtitle_index = shown;
    QString message = shown_text(subtitle_display);
    // During playback the subtitle alone, as a sighted viewer reads it; a load or a step tells where it stands.
    if (!tracking_change && shown != no_entry)
        message += QStringLiteral(", ") + subtitle_info->text();
    announce(message);
}

void SubtitleEditor::send_pending_announcement()
{
    announcement_waiting = false;
    const QString message = std::exchange(pending_announcement, QString());
    if (!message.isEmpty())
        announce(message);
}

void SubtitleEditor::announce(const QString &message)
{
    if (!QAccessible::isActive())
        return;
    // Said while the window is not active, or just after it is again, as when a file dialog has just closed, it would
    // be lost in what the reader says about the window coming back; it is said once that is over.
    const bool settled = since_activation.isValid() && since_activation.elapsed() >= settle_after_activation_ms;
    if (!isActiveWindow() || QApplication::activeModalWidget() || !settled) {
        pending_announcement = message;
        if (!announcement_waiting) {
            announcement_waiting = true;
            QTimer::singleShot(announcement_recheck_ms, this, &SubtitleEditor::send_pending_announcement);
        }
        return;
    }
    pending_announcement.clear();
    say(subtitle_display, message);
}

void SubtitleEditor::say(QObject *from, const QString &message)
{
    if (!QAccessible::isActive())
        return;
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent event(from, message);
    QAccessible::updateAccessibility(&event);
#else
    Q_UNUSED(from)
    QAccessibleInterface *announcer = announcers[next_announcer];
    next_announcer = (next_announcer + 1) % announcers.size();
    static_cast<AnnouncerAccessible *>(announcer)->message = message;
    // The name change makes a reader's cache drop the name it holds, so that it reads the new one.
    QAccessibleEvent renamed(announcer, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&renamed);
    QAccessibleEvent shown(announcer, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
#endif
}
