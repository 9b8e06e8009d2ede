// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later
// The window as a user sees it on a desktop of its own (on_desktop.sh): pictures taken from the X server of the real
// window, maximised by the window manager, in a light and in a dark palette. Every text must stand out from what is
// behind it, and every control must be on the screen whole. The pictures are left in the working folder.
#include "styles.h"
#include "subtitle_editor.h"
#include "window_test_support.h"

#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QPalette>
#include <QScreen>
#include <QSlider>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <cmath>

using namespace window_test;

namespace {

double luminance(QColor colour)
{
    const auto linear = [](int channel) {
        const double v = channel / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.red()) + 0.7152 * linear(colour.green()) + 0.0722 * linear(colour.blue());
}

// WCAG's contrast ratio, from 1 (the same) to 21 (black on white).
double contrast(QColor a, QColor b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// A dark palette such as a dark desktop scheme gives, in Qt's Fusion colours.
QPalette dark_palette()
{
    QPalette palette;
    const QColor window(0x35, 0x35, 0x35);
    const QColor base(0x2a, 0x2a, 0x2a);
    const QColor text(0xff, 0xff, 0xff);
    const QColor muted(0x80, 0x80, 0x80);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, muted);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::red);
    palette.setColor(QPalette::Light, QColor(0x50, 0x50, 0x50));
    palette.setColor(QPalette::Midlight, QColor(0x45, 0x45, 0x45));
    palette.setColor(QPalette::Mid, QColor(0x25, 0x25, 0x25));
    palette.setColor(QPalette::Dark, QColor(0x20, 0x20, 0x20));
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::Link, QColor(0x2a, 0x82, 0xda));
    palette.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    palette.setColor(QPalette::HighlightedText, Qt::black);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, muted);
    return palette;
}

// The window's pixels as the X server holds them, and how many of them make one logical pixel.
struct Picture
{
    QImage image;
    double scale = 1;
};

Picture take_picture(SubtitleEditor &window)
{
    // The repaint that follows a change reaches the server in its own time: the picture is the one that stays.
    const auto grab = [&] {
        QCoreApplication::processEvents();
        return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    Picture picture;
    QImage last = grab();
    for (int tries = 0; tries < 50; ++tries) {
        QTest::qWait(100);
        picture.image = grab();
        if (picture.image == last)
            break;
        last = picture.image;
    }
    picture.scale = double(picture.image.width()) / window.width();
    return picture;
}

// Where a widget lies in the picture, less inset logical pixels on every side.
QRect area_of(const Picture &picture, SubtitleEditor &window, QWidget *widget, int inset)
{
    const QRect logical =
        QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size()).adjusted(inset, inset, -inset, -inset);
    return QRect(QPoint(int(std::ceil(logical.left() * picture.scale)), int(std::ceil(logical.top() * picture.scale))),
                 QPoint(int(std::floor((logical.right() + 1) * picture.scale)) - 1,
                        int(std::floor((logical.bottom() + 1) * picture.scale)) - 1));
}

struct Reading
{
    QColor background; // the colour most pixels have
    QColor text;       // the one that stands out from it most: the middle of the glyphs' strokes
    double ratio = 1;
};

Reading read_text(const Picture &picture, const QRect &area)
{
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[picture.image.pixel(x, y)];
    Reading reading;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            reading.background = QColor(it.key());
        }
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double ratio = contrast(QColor(it.key()), reading.background);
        if (ratio > reading.ratio) {
            reading.ratio = ratio;
            reading.text = QColor(it.key());
        }
    }
    return reading;
}

void show_maximised(SubtitleEditor &window)
{
    window.showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY_WITH_TIMEOUT(window.windowState().testFlag(Qt::WindowMaximized), 10000);
    // The window manager frames and sizes the window after it is mapped.
    const QRect available = window.screen()->availableGeometry();
    // Scaled, the frame's logical size is rounded from the window manager's device pixels, up to one pixel more.
    const QRect rounded = window.screen()->devicePixelRatio() > 1 ? available.adjusted(0, 0, 1, 1) : available;
    const auto fitted = [&] {
        return rounded.contains(window.frameGeometry()) && window.frameGeometry().width() > available.width() * 9 / 10;
    };
    if (!QTest::qWaitFor(fitted, 10000))
        qInfo("the window manager did not fit the window in time");
    QVERIFY2(fitted(), qPrintable(QStringLiteral("frame %1,%2 %3 x %4 on %5 x %6")
                                      .arg(window.frameGeometry().x())
                                      .arg(window.frameGeometry().y())
                                      .arg(window.frameGeometry().width())
                                      .arg(window.frameGeometry().height())
                                      .arg(available.width())
                                      .arg(available.height())));
}

QString picture_name(SubtitleEditor &window, const char *palette)
{
    const QSize screen = window.screen()->size() * window.screen()->devicePixelRatio();
    return QStringLiteral("look_%1x%2_scale%3_%4.png")
        .arg(screen.width())
        .arg(screen.height())
        .arg(window.screen()->devicePixelRatio())
        .arg(QLatin1String(palette));
}

} // namespace

class TestLook : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fits_the_screen();
    void readable_in_both_palettes_data();
    void readable_in_both_palettes();
    void focus_visible_data();
    void focus_visible();

private:
    QTemporaryDir dir;
    QPalette light;
};

void TestLook::initTestCase()
{
    QVERIFY(dir.isValid());
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    light = QApplication::style()->standardPalette();
    QApplication::setPalette(light);
}

// Maximised, the window and every control lie whole on the screen, each at least as large as it asks to be.
void TestLook::fits_the_screen()
{
    SubtitleEditor window;
    QCOMPARE(window.geometry(), QRect(100, 100, 1200, 800));
    const QSize minimum = window.minimumSizeHint().expandedTo(window.minimumSize());
    QVERIFY2(minimum.width() <= 1024 && minimum.height() <= 576,
             qPrintable(QStringLiteral("minimum %1 x %2").arg(minimum.width()).arg(minimum.height())));
    QVERIFY(open_srt_text(window, dir.path(), "three.srt", three_entries));
    CHECKED(show_maximised(window));
    const QRect screen = window.screen()->availableGeometry();
    qInfo("screen %d x %d logical (%g device pixels each), window %d x %d, minimum %d x %d", screen.width(),
          screen.height(), window.screen()->devicePixelRatio(), window.width(), window.height(), minimum.width(),
          minimum.height());

    for (const char *name :
         {"play_button", "stop_button", "current_time_label", "time_slider", "duration_label", "subtitle_display",
          "prev_button", "subtitle_info", "next_button", "editor_label", "subtitle_editor", "video_frame"}) {
        auto *widget = window.findChild<QWidget *>(QLatin1String(name));
        QVERIFY2(widget && widget->isVisible(), name);
        const QRect global(widget->mapToGlobal(QPoint(0, 0)), widget->size());
        QVERIFY2(screen.contains(global), name);
        QVERIFY2(window.rect().contains(QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size())), name);
        QVERIFY2(!widget->visibleRegion().isEmpty(), name);
        for (QWidget *parent = widget->parentWidget(); parent != &window; parent = parent->parentWidget())
            QVERIFY2(parent->rect().contains(QRect(widget->mapTo(parent, QPoint(0, 0)), widget->size())), name);
        const QSize asks = widget->minimumSizeHint().expandedTo(widget->minimumSize());
        QVERIFY2(widget->height() >= asks.height() && widget->width() >= asks.width(), name);
    }
    // The entry editor shows at least two lines of its text.
    QTextEdit *editor = subtitle_editor(window);
    QVERIFY(editor->viewport()->height() >= 2 * editor->fontMetrics().lineSpacing());
}

void TestLook::readable_in_both_palettes_data()
{
    QTest::addColumn<QStringList>("schemes"); // the first is the desktop's when the program starts
    QTest::newRow("started light") << QStringList({"light", "dark", "light"});
    QTest::newRow("started dark") << QStringList({"dark", "light", "dark"});
}

// Every text against what is behind it, from the X server's pixels, in the palette the program starts with, then
// after the desktop's switch to the other one, then after the switch back.
void TestLook::readable_in_both_palettes()
{
    QFETCH(QStringList, schemes);
    QApplication::setPalette(schemes.first() == "dark" ? dark_palette() : light);
    SubtitleEditor window;
    QVERIFY(open_srt_text(window, dir.path(), "three.srt", three_entries));
    QCOMPARE(label(window, "subtitle_display")->text(), QStringLiteral("Hello world"));
    CHECKED(show_maximised(window));
    auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("tab_widget"));

    struct Text
    {
        const char *what;
        QWidget *widget;
        int inset;
        double least;            // the contrast it must reach
        double least_dark = 4.5; // in the dark palette
    };
    const auto viewport = [](QTextEdit *editor) { return editor->viewport(); };
    // In the light palette the play and stop buttons' white on green and on red is the fixed design's: 2.78 and 3.68.
    const QList<Text> main_tab{
        {"display line", label(window, "subtitle_display"), 2, 4.5},
        {"current time", label(window, "current_time_label"), 0, 4.5},
        {"duration", label(window, "duration_label"), 0, 4.5},
        {"counter", label(window, "subtitle_info"), 0, 4.5},
        {"editor label", label(window, "editor_label"), 0, 4.5},
        {"entry editor", viewport(subtitle_editor(window)), 0, 4.5},
        {"Previous", button(window, "prev_button"), 4, 4.5},
        {"Next", button(window, "next_button"), 4, 4.5},
        {"tab bar", tabs->tabBar(), 0, 4.5},
        {"Play", button(window, "play_button"), 4, 2.75, 4.5},
        {"Stop", button(window, "stop_button"), 4, 3.65, 4.5},
    };

    for (qsizetype step = 0; step < schemes.size(); ++step) {
        const QByteArray name = schemes.at(step).toLatin1();
        const char *scheme = name.constData();
        const bool dark = name == "dark";
        QApplication::setPalette(dark ? dark_palette() : light);
        tabs->setCurrentIndex(0);
        const Picture picture = take_picture(window);
        if (step < 2)
            QVERIFY(picture.image.save(picture_name(window, scheme)));
        for (const Text &text : main_tab) {
            const Reading reading = read_text(picture, area_of(picture, window, text.widget, text.inset));
            const QString figures = QStringLiteral("%1, %2: %3 on %4, %5:1")
                                        .arg(QLatin1String(scheme), QLatin1String(text.what), reading.text.name(),
                                             reading.background.name())
                                        .arg(reading.ratio, 0, 'f', 2);
            qInfo("%s", qPrintable(figures));
            QVERIFY2(reading.ratio >= (dark ? text.least_dark : text.least), qPrintable(figures));
        }
        // The slider's groove takes the palette's side: no white bar on a dark window.
        auto *slider = window.findChild<QSlider *>(QStringLiteral("time_slider"));
        const QRect groove = area_of(picture, window, slider, 0);
        const QColor groove_colour(picture.image.pixel(groove.right() - int(4 * picture.scale), groove.center().y()));
        qInfo("%s, slider groove: %s", scheme, qPrintable(groove_colour.name()));
        QVERIFY2((groove_colour.lightness() < 100) == dark, qPrintable(groove_colour.name()));

        tabs->setCurrentIndex(1);
        const Picture raw = take_picture(window);
        const Reading reading = read_text(raw, area_of(raw, window, viewport(raw_editor(window)), 0));
        qInfo("%s, raw view: %s on %s, %.2f:1", scheme, qPrintable(reading.text.name()),
              qPrintable(reading.background.name()), reading.ratio);
        QVERIFY(reading.ratio >= 4.5);
    }
    tabs->setCurrentIndex(0);

    // In the light palette the widgets carry the light styles exactly.
    QApplication::setPalette(light);
    QCoreApplication::processEvents();
    QCOMPARE(label(window, "current_time_label")->styleSheet(), styles::clock_label_style);
    QCOMPARE(label(window, "duration_label")->styleSheet(), styles::clock_label_style);
    QCOMPARE(label(window, "subtitle_display")->styleSheet(), styles::display_line_style);
    QCOMPARE(window.findChild<QSlider *>(QStringLiteral("time_slider"))->styleSheet(), styles::slider_style);
    QCOMPARE(button(window, "play_button")->styleSheet(), styles::button_style);
    QCOMPARE(button(window, "stop_button")->styleSheet(), styles::stop_button_style);
}

void TestLook::focus_visible_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// Tab brings a mark to every control that takes the focus, whose pixels stand out 3:1 or more from the same pixels
// without it, all around the control; with the focus nowhere, the window looks as it did before.
void TestLook::focus_visible()
{
    QFETCH(bool, dark);
    QApplication::setPalette(dark ? dark_palette() : light);
    // A caret that blinks would change the picture between two grabs.
    QApplication::setCursorFlashTime(0);
    SubtitleEditor window;
    QVERIFY(open_srt_text(window, dir.path(), "three.srt", three_entries));
    CHECKED(show_maximised(window));
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The file dialog handed the focus back to the window's last focus, which is none for a user who never gave it.
    if (QApplication::focusWidget())
        QApplication::focusWidget()->clearFocus();
    auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("tab_widget"));

    const auto check_mark = [&](const Picture &before, QWidget *control, const char *name) {
        int presses = 0;
        while (QApplication::focusWidget() != control && presses++ < 12)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Tab);
        QVERIFY2(QApplication::focusWidget() == control, name);
        const Picture after = take_picture(window);
        const QRect around = area_of(after, window, control, -4);
        int marked = 0;
        double strongest = 1;
        for (int y = around.top(); y <= around.bottom(); ++y)
            for (int x = around.left(); x <= around.right(); ++x) {
                const double ratio = contrast(QColor(before.image.pixel(x, y)), QColor(after.image.pixel(x, y)));
                strongest = qMax(strongest, ratio);
                marked += ratio >= 3.0;
            }
        // As many as a line of one device pixel along half the control's outline: a caret or a faint mark has far
        // fewer. The tab bar's ring, drawn in the tab widget, has no top, where the tab widget ends.
        const QRect inside = area_of(after, window, control, 0);
        const int perimeter = 2 * (inside.width() + inside.height());
        const QString figures =
            QStringLiteral("%1, %2: %3 pixels differ 3:1 or more (the perimeter is %4), at most %5:1")
                .arg(QLatin1String(dark ? "dark" : "light"), QLatin1String(name))
                .arg(marked)
                .arg(perimeter)
                .arg(strongest, 0, 'f', 2);
        qInfo("%s", qPrintable(figures));
        QVERIFY2(marked >= perimeter / 2, qPrintable(figures));
    };

    const Picture main_unfocused = take_picture(window);
    for (const char *name :
         {"play_button", "stop_button", "time_slider", "prev_button", "next_button", "subtitle_editor"})
        CHECKED(check_mark(main_unfocused, window.findChild<QWidget *>(QLatin1String(name)), name));
    CHECKED(check_mark(main_unfocused, tabs->tabBar(), "tab bar"));

    // With the focus nowhere, nothing shows it.
    QApplication::focusWidget()->clearFocus();
    QCOMPARE(take_picture(window).image, main_unfocused.image);

    // On the Raw SRT tab, the raw view.
    tabs->setCurrentIndex(1);
    if (QApplication::focusWidget())
        QApplication::focusWidget()->clearFocus();
    const Picture raw_unfocused = take_picture(window);
    CHECKED(check_mark(raw_unfocused, raw_editor(window), "raw view"));
    QApplication::focusWidget()->clearFocus();
    QCOMPARE(take_picture(window).image, raw_unfocused.image);
    QApplication::setCursorFlashTime(1000);
}

QTEST_MAIN(TestLook)
#include "tst_look.moc"
