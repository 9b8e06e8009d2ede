// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

// The window as a screen reader and a keyboard user meet it: the accessibility tree with its names, roles and
// values, the Tab order through every control, and the window's rows at larger sizes.

#include "playback_support.h"
#include "subtitle_editor.h"
#include "video_widget.h"
#include "window_test_support.h"

#include <QAccessible>
#include <QApplication>
#include <QFocusFrame>
#include <QLayout>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace window_test;
using Probe = SubtitleEditorProbe;

Q_DECLARE_METATYPE(QAccessible::Role)

namespace {

// Every interface under root, depth first, as a reader walking the tree finds them.
void collect(QAccessibleInterface *root, QList<QAccessibleInterface *> &found)
{
    found << root;
    for (int i = 0; i < root->childCount(); ++i)
        if (QAccessibleInterface *child = root->child(i))
            collect(child, found);
}

QList<QAccessibleInterface *> tree(QWidget &window)
{
    QList<QAccessibleInterface *> found;
    collect(QAccessible::queryAccessibleInterface(&window), found);
    return found;
}

// The interface of the widget called name, reached through the tree rather than asked for directly.
QAccessibleInterface *in_tree(QWidget &window, const QString &name)
{
    for (QAccessibleInterface *iface : tree(window))
        if (iface->object() && iface->object()->objectName() == name)
            return iface;
    return nullptr;
}

QString focused()
{
    QWidget *widget = QApplication::focusWidget();
    return widget ? widget->objectName() : QStringLiteral("<none>");
}

// The objectNames that focus visits on count presses of key, starting where it is.
QStringList walk(Qt::Key key, int count)
{
    QStringList visited;
    for (int i = 0; i < count; ++i) {
        QWidget *at = QApplication::focusWidget();
        QTest::keyClick(at ? at : QApplication::activeWindow(), key);
        visited << focused();
    }
    return visited;
}

} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT

private slots:
    void names_and_roles_data();
    void names_and_roles();
    void labels_name_their_editors();
    void every_control_named();
    void values();
    void slider_value_is_clock_text();
    void play_button_named_after_state();
    void focus_chain();
    void tab_leaves_editors();
    void focus_ring();
    void video_takes_extra_height_data();
    void video_takes_extra_height();

private:
    QTemporaryDir dir;
};

void TestAccessibility::names_and_roles_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");

    // The labels that show the window's state are read as what they show, as a reader's review of the window reads
    // them, and say what they are in their descriptions.
    QTest::newRow("video") << "video_frame" << QAccessible::Border << "Video"
                           << "";
    QTest::newRow("play") << "play_button" << QAccessible::Button << "Play"
                          << "";
    QTest::newRow("stop") << "stop_button" << QAccessible::Button << "Stop"
                          << "";
    QTest::newRow("position clock") << "current_time_label" << QAccessible::StaticText << "00:00"
                                    << "Position";
    QTest::newRow("slider") << "time_slider" << QAccessible::Slider << "Position in the video"
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
                            << "00:00:00"
#else
                            << ""
#endif
        ;
    QTest::newRow("length clock") << "duration_label" << QAccessible::StaticText << "00:00"
                                  << "Length";
    QTest::newRow("display line") << "subtitle_display" << QAccessible::StaticText << "No subtitle loaded"
                                  << "Current subtitle";
    QTest::newRow("previous") << "prev_button" << QAccessible::Button << "Previous"
                              << "Show the previous subtitle and move the video to it";
    QTest::newRow("counter") << "subtitle_info" << QAccessible::StaticText << "0 / 0"
                             << "Subtitle number";
    QTest::newRow("next") << "next_button" << QAccessible::Button << "Next"
                          << "Show the next subtitle and move the video to it";
    QTest::newRow("editor label") << "editor_label" << QAccessible::StaticText << "Edit Current Subtitle:"
                                  << "";
    QTest::newRow("entry editor") << "subtitle_editor" << QAccessible::EditableText << "Edit Current Subtitle"
                                  << "";
    QTest::newRow("raw label") << "raw_label" << QAccessible::StaticText << "Raw SRT Content:"
                               << "";
    QTest::newRow("raw view") << "raw_editor" << QAccessible::EditableText << "Raw SRT text"
                              << "";
}

void TestAccessibility::names_and_roles()
{
    QFETCH(QString, widget);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, name);
    QFETCH(QString, description);

    SubtitleEditor window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QAccessibleInterface *iface = in_tree(window, widget);
    QVERIFY2(iface, "not in the accessibility tree");
    QCOMPARE(iface->role(), role);
    QCOMPARE(iface->text(QAccessible::Name), name);
    QCOMPARE(iface->text(QAccessible::Description), description);
}

void TestAccessibility::labels_name_their_editors()
{
    SubtitleEditor window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    for (const auto &[label_name, editor_name] :
         {std::pair{"editor_label", "subtitle_editor"}, std::pair{"raw_label", "raw_editor"}}) {
        QAccessibleInterface *editor = in_tree(window, QLatin1String(editor_name));
        QVERIFY(editor);
        const auto labelled_by = editor->relations(QAccessible::Label);
        QCOMPARE(labelled_by.size(), 1);
        QCOMPARE(labelled_by.first().first->object()->objectName(), QLatin1String(label_name));
        QAccessibleInterface *label_iface = in_tree(window, QLatin1String(label_name));
        const auto labels = label_iface->relations(QAccessible::Labelled);
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first().first->object(), editor->object());
    }
}

void TestAccessibility::every_control_named()
{
    SubtitleEditor window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(open_srt_text(window, dir.path(), "three.srt", three_entries));

    const QList<QAccessible::Role> controls = {
        QAccessible::Button,      QAccessible::Slider,  QAccessible::EditableText, QAccessible::StaticText,
        QAccessible::PageTabList, QAccessible::PageTab, QAccessible::MenuItem,
    };
    QStringList tabs;
    int checked = 0;
    for (QAccessibleInterface *iface : tree(window)) {
        if (iface->state().invisible || !controls.contains(iface->role()))
            continue;
        ++checked;
        const QString name = iface->text(QAccessible::Name);
        QVERIFY2(!name.isEmpty(), qPrintable(QStringLiteral("role 0x%1, object %2")
                                                 .arg(int(iface->role()), 0, 16)
                                                 .arg(iface->object() ? iface->object()->objectName() : "-")));
        // No name spells out a symbol character: a reader would say its Unicode name.
        for (QChar c : name)
            QVERIFY2(c.category() != QChar::Symbol_Other, qPrintable(name));
        if (iface->role() == QAccessible::PageTab)
            tabs << name;
    }
    QCOMPARE(tabs, QStringList({"Main", "Raw SRT"}));
    // The Main tab's eleven controls and labels, the tab bar and its two tabs, and the File menu.
    QCOMPARE(checked, 15);
}

void TestAccessibility::values()
{
    SubtitleEditor window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto value = [&](const char *name) {
        QAccessibleInterface *iface = in_tree(window, QLatin1String(name));
        return iface ? iface->text(QAccessible::Value) : QStringLiteral("<missing>");
    };

    QCOMPARE(value("current_time_label"), QStringLiteral("00:00"));
    QCOMPARE(value("duration_label"), QStringLiteral("00:00"));
    QCOMPARE(value("subtitle_display"), QStringLiteral("No subtitle loaded"));
    QCOMPARE(value("subtitle_info"), QStringLiteral("0 / 0"));

    QVERIFY(open_srt_text(window, dir.path(), "values.srt",
                          "1\n00:00:01,000 --> 00:00:02,000\n<i>Slanted</i> and\nplain\n\n" + three_entries));
    // The value is the text as the label renders it: markup is read as words, the line feed as a space.
    QCOMPARE(label(window, "subtitle_display")->text(), QStringLiteral("<i>Slanted</i> and plain"));
    QCOMPARE(value("subtitle_display"), QStringLiteral("Slanted and plain"));
    QCOMPARE(value("subtitle_info"), QStringLiteral("1 / 4"));
    click_button(window, "next_button");
    QCOMPARE(value("subtitle_display"), QStringLiteral("Hello world"));
    QCOMPARE(value("subtitle_info"), QStringLiteral("2 / 4"));

    // Literal angle brackets that the label shows as they are stay as they are.
    QVERIFY(open_srt_text(window, dir.path(), "literal.srt", "1\n00:00:01,000 --> 00:00:02,000\na <b> b <img>\n"));
    QCOMPARE(value("subtitle_display"), QStringLiteral("a <b> b <img>"));
}

void TestAccessibility::slider_value_is_clock_text()
{
    SubtitleEditor window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto *slider = window.findChild<QSlider *>(QStringLiteral("time_slider"));
    QAccessibleInterface *iface = in_tree(window, QStringLiteral("time_slider"));
    QVERIFY(iface);
    QVERIFY(iface->valueInterface());
    QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("00:00:00"));

    // A video of 1 h 2 min 3.5 s, as the player's duration report sets the range; End moves the handle there.
    slider->setRange(0, 3723500);
    slider->setFocus(Qt::TabFocusReason);
    QTest::keyClick(slider, Qt::Key_End);
    QCOMPARE(slider->value(), 3723500);
    QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("01:02:03"));
    QCOMPARE(iface->valueInterface()->currentValue().toInt(), 3723500);
    QCOMPARE(iface->valueInterface()->maximumValue().toInt(), 3723500);

    // A reader setting the value moves the handle like a keystroke: the player stays where it was.
    iface->valueInterface()->setCurrentValue(61000);
    QCOMPARE(slider->value(), 61000);
    QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("00:01:01"));
    QCOMPARE(Probe::media_player(window)->position(), 0);
}

void TestAccessibility::play_button_named_after_state()
{
    const QString clip = dir.filePath(QStringLiteral("testsrc.mp4"));
    CHECKED(make_clip(clip));
    SubtitleEditor window;
    CHECKED(window_shown(window));
    CHECKED(open_clip(window, clip, clip_ms));
    QAccessibleInterface *play = in_tree(window, QStringLiteral("play_button"));
    QVERIFY(play);

    for (const auto &[state, name] : {std::pair{QMediaPlayer::PlayingState, "Pause"},
                                      {QMediaPlayer::PausedState, "Play"},
                                      {QMediaPlayer::PlayingState, "Pause"},
                                      {QMediaPlayer::StoppedState, "Play"}}) {
        CHECKED(reach(window, state));
        QCOMPARE(play->text(QAccessible::Name), QLatin1String(name));
    }
}

void TestAccessibility::focus_chain()
{
    SubtitleEditor window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(focused(), QStringLiteral("<none>"));

    // From the window, the first Tab reaches the first of the video controls.
    const QStringList main_tab = {"play_button", "stop_button",     "time_slider",         "prev_button",
                                  "next_button", "subtitle_editor", "qt_tabwidget_tabbar", "play_button"};
    QCOMPARE(walk(Qt::Key_Tab, main_tab.size()), main_tab);
    const QStringList back = {"qt_tabwidget_tabbar", "subtitle_editor", "next_button", "prev_button",
                              "time_slider",         "stop_button",     "play_button"};
    QCOMPARE(walk(Qt::Key_Backtab, back.size()), back);

    // On the tab bar an arrow key shows the Raw SRT tab; there the raw view is the only other stop.
    QCOMPARE(walk(Qt::Key_Backtab, 1), QStringList({"qt_tabwidget_tabbar"}));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QCOMPARE(window.findChild<QTabWidget *>(QStringLiteral("tab_widget"))->currentIndex(), 1);
    QCOMPARE(walk(Qt::Key_Tab, 2), QStringList({"raw_editor", "qt_tabwidget_tabbar"}));
    QCOMPARE(walk(Qt::Key_Backtab, 2), QStringList({"raw_editor", "qt_tabwidget_tabbar"}));
}

void TestAccessibility::tab_leaves_editors()
{
    SubtitleEditor window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVERIFY(open_srt_text(window, dir.path(), "three.srt", three_entries));
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const QString raw = raw_editor(window)->toPlainText();

    subtitle_editor(window)->setFocus(Qt::MouseFocusReason);
    QCOMPARE(walk(Qt::Key_Tab, 1), QStringList({"qt_tabwidget_tabbar"}));
    QCOMPARE(walk(Qt::Key_Backtab, 1), QStringList({"subtitle_editor"}));
    QCOMPARE(walk(Qt::Key_Backtab, 1), QStringList({"next_button"}));
    QCOMPARE(subtitle_editor(window)->toPlainText(), QStringLiteral("Hello\nworld"));
    QCOMPARE(Probe::subtitles(window).at(0).text, QStringLiteral("Hello\nworld"));

    window.findChild<QTabWidget *>(QStringLiteral("tab_widget"))->setCurrentIndex(1);
    raw_editor(window)->setFocus(Qt::MouseFocusReason);
    QCOMPARE(walk(Qt::Key_Tab, 1), QStringList({"qt_tabwidget_tabbar"}));
    QCOMPARE(walk(Qt::Key_Tab, 1), QStringList({"raw_editor"}));
    QCOMPARE(walk(Qt::Key_Backtab, 1), QStringList({"qt_tabwidget_tabbar"}));
    QCOMPARE(raw_editor(window)->toPlainText(), raw);
    QVERIFY(!raw_editor(window)->toPlainText().contains(u'\t'));
}

void TestAccessibility::focus_ring()
{
    SubtitleEditor window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto *ring = window.findChild<QFocusFrame *>(QStringLiteral("focus_frame"));
    QVERIFY(ring);
    // Darker than the sheets' green, which stands out only 2.7:1 from the light window.
    const QColor green(0x2E, 0x7D, 0x32);

    // Until the keyboard has moved the focus there is no ring, as there is no platform mark: a click shows none.
    QTest::mouseClick(window.findChild<QWidget *>(QStringLiteral("next_button")), Qt::LeftButton);
    QCOMPARE(focused(), QStringLiteral("next_button"));
    QVERIFY(!ring->isVisible());
    window.findChild<QWidget *>(QStringLiteral("qt_tabwidget_tabbar"))->setFocus(Qt::OtherFocusReason);

    for (const char *name :
         {"play_button", "stop_button", "time_slider", "prev_button", "next_button", "subtitle_editor"}) {
        auto *control = window.findChild<QWidget *>(QLatin1String(name));
        const QImage unfocused = control->grab().toImage();
        const QImage around_before = window
                                         .grab(control->geometry()
                                                   .adjusted(-2, -2, 2, 2)
                                                   .translated(control->parentWidget()->mapTo(&window, QPoint())))
                                         .toImage();
        while (QApplication::focusWidget() != control)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Tab);
        QTRY_VERIFY2(ring->isVisible(), name);
        QCOMPARE(ring->widget(), control);

        // The ring lies just outside the control, in the sheets' green, and leaves the control's own pixels alone.
        const QImage around = window
                                  .grab(control->geometry()
                                            .adjusted(-2, -2, 2, 2)
                                            .translated(control->parentWidget()->mapTo(&window, QPoint())))
                                  .toImage();
        QVERIFY(around != around_before);
        QCOMPARE(QColor(around.pixel(around.width() / 2, 0)), green);
        QCOMPARE(QColor(around.pixel(0, around.height() / 2)), green);
        if (QByteArray(name) != "time_slider")
            continue; // the style adds its own faint mark to the buttons, and an editor its caret
        QCOMPARE(control->grab().toImage(), unfocused);
    }

    // The tab bar has it too.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(focused(), QStringLiteral("qt_tabwidget_tabbar"));
    QVERIFY(ring->isVisible());
    QCOMPARE(ring->widget(), QApplication::focusWidget());
}

void TestAccessibility::video_takes_extra_height_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("1200x800") << QSize(1200, 800);
    QTest::newRow("1920x1080") << QSize(1920, 1080);
}

void TestAccessibility::video_takes_extra_height()
{
    QFETCH(QSize, size);

    SubtitleEditor window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *video = window.findChild<VideoWidget *>(QStringLiteral("video_frame"));
    const int video_at_start = video->height();

    window.resize(size);
    QTRY_COMPARE(window.size(), size);
    QLayout *page = window.findChild<QWidget *>(QStringLiteral("main_tab"))->layout();
    page->activate();

    // Every row but the video keeps the height it asks for, whatever the window's size.
    for (int i = 1; i < page->count(); ++i) {
        QLayoutItem *row = page->itemAt(i);
        const int wanted = qMin(row->sizeHint().height(), row->maximumSize().height());
        QCOMPARE(row->geometry().height(), wanted);
    }
    // So the label sits right above its box, one spacing away.
    QLabel *editor_label = label(window, "editor_label");
    QCOMPARE(subtitle_editor(window)->geometry().top() - editor_label->geometry().bottom() - 1, page->spacing());

    // The video takes the rest: above its minimum already at the first size, and all that the window grows by.
    QVERIFY2(video->height() > video->minimumHeight(), qPrintable(QString::number(video->height())));
    const int added = size.height() - 800;
    QCOMPARE(video->height() - video_at_start, added);
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
