// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#include "subtitle_editor.h"

#include "styles.h"
#include "video_widget.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFocusFrame>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocumentFragment>
#include <QTextEdit>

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

// A label whose accessible name says what it is ("Position") and whose value is what it shows ("00:01:05"), so that
// a reader can tell the two apart; Qt's own label interface has only the name, which would be the shown text.
class ValueLabelAccessible : public QAccessibleWidget
{
public:
    explicit ValueLabelAccessible(QLabel *label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return shown_text(static_cast<const QLabel *>(widget()));
        return QAccessibleWidget::text(kind);
    }
};

// The position slider holds milliseconds; a reader says its value as the clocks show it.
class ClockSliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface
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
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return clock_text(slider()->value());
        return QAccessibleWidget::text(kind);
    }

    QVariant currentValue() const override { return slider()->value(); }
    // As a keystroke would: the slider moves, the player does not.
    void setCurrentValue(const QVariant &value) override { slider()->setValue(value.toInt()); }
    QVariant maximumValue() const override { return slider()->maximum(); }
    QVariant minimumValue() const override { return slider()->minimum(); }
    QVariant minimumStepSize() const override { return slider()->singleStep(); }

private:
    QSlider *slider() const { return static_cast<QSlider *>(widget()); }

    ClockText clock_text;
};

} // namespace

QAccessibleInterface *SubtitleEditor::accessible_interface_for(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    auto *editor = widget ? qobject_cast<SubtitleEditor *>(widget->window()) : nullptr;
    if (!editor)
        return nullptr;
    if (widget == editor->time_slider)
        return new ClockSliderAccessible(editor->time_slider, &SubtitleEditor::format_time);
    for (QLabel *label :
         {editor->current_time_label, editor->duration_label, editor->subtitle_display, editor->subtitle_info})
        if (widget == label)
            return new ValueLabelAccessible(label);
    return nullptr;
}

void SubtitleEditor::setup_accessibility()
{
    QAccessible::installFactory(&SubtitleEditor::accessible_interface_for);
    // With a reader running, a label reports its first text from its constructor, and Qt keeps the interface it made
    // then; drop such an interface so that the next query comes to the factory.
    for (QWidget *widget : std::initializer_list<QWidget *>{time_slider, current_time_label, duration_label,
                                                            subtitle_display, subtitle_info}) {
        QAccessibleInterface *made = QAccessible::queryAccessibleInterface(widget);
        if (made && !dynamic_cast<ValueLabelAccessible *>(made) && !dynamic_cast<ClockSliderAccessible *>(made))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }

    video_frame->setAccessibleName(QStringLiteral("Video"));
    // The symbols on the buttons are pictures: a reader would spell out their character names.
    play_button->setAccessibleName(QStringLiteral("Play"));
    stop_button->setAccessibleName(QStringLiteral("Stop"));
    current_time_label->setAccessibleName(QStringLiteral("Position"));
    time_slider->setAccessibleName(QStringLiteral("Position in the video"));
    duration_label->setAccessibleName(QStringLiteral("Length"));
    subtitle_display->setAccessibleName(QStringLiteral("Current subtitle"));
    prev_button->setAccessibleName(QStringLiteral("Previous"));
    prev_button->setAccessibleDescription(QStringLiteral("Show the previous subtitle and move the video to it"));
    subtitle_info->setAccessibleName(QStringLiteral("Subtitle number"));
    next_button->setAccessibleName(QStringLiteral("Next"));
    next_button->setAccessibleDescription(QStringLiteral("Show the next subtitle and move the video to it"));
    subtitle_editor->setAccessibleName(QStringLiteral("Edit Current Subtitle"));
    raw_editor->setAccessibleName(QStringLiteral("Raw SRT text"));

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

    // The slider's fixed style sheet draws no focus at all, and the platform's mark on the navigation buttons is
    // faint: a ring just outside the control, in the sheets' green, shows where Tab has arrived. It is a widget of
    // its own, so that the controls look as they did whenever they lack the keyboard's focus.
    focus_frame = new QFocusFrame(this);
    focus_frame->setObjectName(QStringLiteral("focus_frame"));
    QPalette ring = focus_frame->palette();
    ring.setColor(QPalette::WindowText, styles::keyboard_focus_colour());
    focus_frame->setPalette(ring);
    focus_frame->hide();
    connect(qApp, &QApplication::focusChanged, this, &SubtitleEditor::show_keyboard_focus);
}

void SubtitleEditor::show_keyboard_focus(QWidget *, QWidget *new_focus)
{
    // Like the platform's own focus mark: nothing until the keyboard has moved the focus in this window.
    const bool ringed = (new_focus == time_slider || new_focus == prev_button || new_focus == next_button) &&
                        testAttribute(Qt::WA_KeyboardFocusChange);
    focus_frame->setWidget(ringed ? new_focus : nullptr);
    focus_frame->setVisible(ringed);
}

void SubtitleEditor::announce_current_subtitle()
{
    const qsizetype shown = subtitles.isEmpty() ? no_entry : current_subtitle_index;
    if (announced_subtitle_index == shown)
        return;
    announced_subtitle_index = shown;
    if (!QAccessible::isActive())
        return;
    // The value change carries the new text, so that a reader can speak it without reading the label back.
    QAccessibleValueChangeEvent event(subtitle_display, shown_text(subtitle_display));
    QAccessible::updateAccessibility(&event);
}
