// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app_icon.h"
#include "styles.h"
#include "subtitle_editor.h"
#include "video_widget.h"
#include "window_test_support.h"

#include <QAudioOutput>
#include <QFrame>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QSvgRenderer>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QVideoWidget>
#include <QXmlStreamReader>

using namespace window_test;
using Probe = SubtitleEditorProbe;

namespace {

// A style sheet as "selector|property|value" triples in order; declarations without a selector get "".
QStringList declarations(const QString &sheet)
{
    // Collects the triples in the order of the sheet, since the tests compare whole lists and a
    // moved declaration has to show.
    QStringList found;
    QString rest = sheet;
    // One pass takes one rule off the front of rest. White space after the last closing brace does
    // not count as a further rule.
    while (!rest.trimmed().isEmpty()) {
        QString selector;
        QString body = rest;
        // With no brace left, the whole rest is one body of bare declarations and the selector
        // stays empty: "color: #333;" gives "|color|#333".
        const qsizetype open = rest.indexOf(u'{');
        if (open >= 0) {
            const qsizetype close = rest.indexOf(u'}', open);
            selector = rest.left(open).trimmed();
            // Both braces stay out of the body: in "A{b:c}" they stand at 1 and 5, and mid(2, 3)
            // gives "b:c".
            body = rest.mid(open + 1, close - open - 1);
            rest = rest.mid(close + 1);
        } else {
            rest.clear();
        }
        for (const QString &declaration : body.split(u';', Qt::SkipEmptyParts)) {
            // SkipEmptyParts drops the nothing between two semicolons; this drops a part of mere
            // line breaks and indentation, as after the last semicolon of a rule.
            if (declaration.trimmed().isEmpty())
                continue;
            // The first colon parts property from value, so a value may hold colons itself, as in
            // "background: qlineargradient(x1:0, ...)".
            const qsizetype colon = declaration.indexOf(u':');
            found << selector + u'|' + declaration.left(colon).trimmed() + u'|' + declaration.mid(colon + 1).trimmed();
        }
    }
    return found;
}

// The triples expected of a button sheet. The play and the stop button differ in three colours
// only, so the rest is written once. The order is that of the sheet and counts in the comparison.
QStringList button_declarations(const QString &normal, const QString &hover, const QString &pressed)
{
    return {
        "QPushButton|background-color|" + normal,
        "QPushButton|border|none",
        "QPushButton|color|white",
        "QPushButton|padding|10px 20px",
        "QPushButton|font-size|14px",
        "QPushButton|font-weight|bold",
        "QPushButton|border-radius|6px",
        "QPushButton|min-width|80px",
        "QPushButton:hover|background-color|" + hover,
        "QPushButton:pressed|background-color|" + pressed,
        "QPushButton:disabled|background-color|#cccccc",
        "QPushButton:disabled|color|#666666",
    };
}

// True for a fully opaque pixel whose red, green and blue each lie within 24 of the expected
// colour, which leaves room for blending and rounding. Against a red of 0x10, which is 16, values
// from 0 to 40 pass.
bool near_colour(QRgb pixel, QRgb expected)
{
    return qAlpha(pixel) == 255 && qAbs(qRed(pixel) - qRed(expected)) <= 24 &&
           qAbs(qGreen(pixel) - qGreen(expected)) <= 24 && qAbs(qBlue(pixel) - qBlue(expected)) <= 24;
}

} // namespace

// Checks how the window looks and is wired before any file is opened, and then its style sheets
// and icon on their own. A slot that needs a window builds its own, so no state passes from one to
// the next. Qt Test runs a slot once for each row of the slot that has the same name plus "_data".
class TestEditorWindow : public QObject
{
    Q_OBJECT

private slots:
    void first_shown();
    void menu();
    void player_and_timer();
    void style_sheets_data();
    void style_sheets();
    void widgets_carry_styles();
    void icon_data();
    void icon();
    void svg_document();
};

void TestEditorWindow::first_shown()
{
    SubtitleEditor window;
    window.show();
    // The layouts have placed the widgets once the window is on screen; the comparisons of
    // positions and widths further down need that.
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(window.windowTitle(), QStringLiteral("Lyrandel"));
    // geometry() leaves out the window frame, so 100, 100 is where the contents start.
    QCOMPARE(window.geometry(), QRect(100, 100, 1200, 800));
    QVERIFY(!window.windowIcon().isNull());

    auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("tab_widget"));
    // QVERIFY leaves the test when it fails, so the null pointer is not used below.
    QVERIFY(tabs);
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->tabText(0), QStringLiteral("Main"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Raw SRT"));
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(tabs->widget(0)->objectName(), QStringLiteral("main_tab"));

    // A button that is not found gives a text no button has, so the comparison fails with a
    // readable message instead of a null pointer being followed.
    const auto button_text = [&](const char *name) {
        auto *button = window.findChild<QPushButton *>(QLatin1String(name));
        return button ? button->text() : QStringLiteral("<missing>");
    };
    QCOMPARE(button_text("play_button"), QStringLiteral("\u25B6 Play"));
    QCOMPARE(button_text("stop_button"), QStringLiteral("\u23F9 Stop"));
    QCOMPARE(button_text("prev_button"), QStringLiteral("\u25C0 Previous"));
    QCOMPARE(button_text("next_button"), QStringLiteral("Next \u25B6"));
    QCOMPARE(label(window, "current_time_label")->text(), QStringLiteral("00:00"));
    QCOMPARE(label(window, "duration_label")->text(), QStringLiteral("00:00"));
    QCOMPARE(label(window, "subtitle_display")->text(), QStringLiteral("No subtitle loaded"));
    QCOMPARE(label(window, "subtitle_display")->alignment(), Qt::AlignCenter);
    QVERIFY(label(window, "subtitle_display")->wordWrap());
    QCOMPARE(label(window, "subtitle_info")->text(), QStringLiteral("0 / 0"));
    QCOMPARE(label(window, "subtitle_info")->alignment(), Qt::AlignCenter);
    QCOMPARE(label(window, "editor_label")->text(), QStringLiteral("Edit Current Subtitle:"));
    QCOMPARE(label(window, "raw_label")->text(), QStringLiteral("Raw SRT Content:"));
    QCOMPARE(subtitle_editor(window)->toPlainText(), QString());
    QCOMPARE(subtitle_editor(window)->maximumHeight(), 100);
    QCOMPARE(raw_editor(window)->toPlainText(), QString());

    auto *slider = window.findChild<QSlider *>(QStringLiteral("time_slider"));
    QCOMPARE(slider->orientation(), Qt::Horizontal);
    // With no video open the range is still that of a slider just made, so it is compared with one
    // instead of with fixed numbers.
    QCOMPARE(slider->minimum(), QSlider().minimum());
    QCOMPARE(slider->maximum(), QSlider().maximum());
    QCOMPARE(slider->value(), 0);

    auto *video_frame = window.findChild<VideoWidget *>(QStringLiteral("video_frame"));
    // Lower than 300, so that the window fits small screens.
    QCOMPARE(video_frame->minimumHeight(), 150);
    QCOMPARE(video_frame->frameShape(), QFrame::Box);
    auto *subtitle_frame = window.findChild<QFrame *>(QStringLiteral("subtitle_frame"));
    QCOMPARE(subtitle_frame->frameShape(), QFrame::Box);
    QCOMPARE(subtitle_frame->maximumHeight(), 100);

    // Top to bottom on the Main tab: video, controls, subtitle frame, navigation, label, entry editor.
    QVERIFY(video_frame->geometry().bottom() < slider->geometry().top());
    // geometry() counts from the parent widget. mapTo() puts both places in window coordinates, so
    // the comparison also holds for widgets with different parents.
    QVERIFY(slider->mapTo(&window, QPoint()).y() < subtitle_frame->mapTo(&window, QPoint()).y());
    QVERIFY(subtitle_frame->geometry().bottom() < label(window, "subtitle_info")->geometry().top());
    QVERIFY(label(window, "editor_label")->geometry().bottom() < subtitle_editor(window)->geometry().top());
    // The slider takes the spare width of its row.
    QVERIFY(slider->width() > window.width() / 2);

    QCOMPARE(Probe::subtitles(window), QList<SubtitleEntry>());
    // The index is 0 with an empty list too, so an index of 0 does not mean that there is an entry
    // to read.
    QCOMPARE(Probe::current_subtitle_index(window), 0);
    // Null, not just empty, is how the window says that it has no subtitle file yet.
    QVERIFY(Probe::srt_file_path(window).isNull());
    QVERIFY(!Probe::manual_navigation(window));
    QVERIFY(!Probe::was_playing(window));
    QVERIFY(handlers_attached_once(window));
}

void TestEditorWindow::menu()
{
    SubtitleEditor window;
    const QList<QAction *> menus = window.menuBar()->actions();
    QCOMPARE(menus.size(), 1);
    QCOMPARE(menus[0]->text(), QStringLiteral("File"));

    // Separators go into the list as "---", so one comparison covers the texts, their order and
    // their grouping.
    QStringList texts;
    for (QAction *item : menus[0]->menu()->actions()) {
        texts << (item->isSeparator() ? QStringLiteral("---") : item->text());
        QVERIFY(item->shortcut().isEmpty());
        QVERIFY(item->icon().isNull());
        QVERIFY(item->statusTip().isEmpty());
        // An ampersand in an action's text would mark a keyboard mnemonic; the menu has none.
        QVERIFY(!item->text().contains(u'&'));
        if (!item->isSeparator())
            QCOMPARE(item->parent(), &window);
    }
    QCOMPARE(texts, QStringList({"Open Video", "Open SRT File", "---", "Save SRT", "Save SRT As..."}));

    // Looked up with findChild() because QMainWindow::statusBar() creates a status bar when there
    // is none, which would make the check fail by itself.
    QVERIFY(!window.findChild<QToolBar *>());
    QVERIFY(!window.findChild<QStatusBar *>());
}

void TestEditorWindow::player_and_timer()
{
    SubtitleEditor window;
    QMediaPlayer *player = Probe::media_player(window);
    QVERIFY(player);
    // The player has to be joined to the very objects the window holds and shows; sound or picture
    // would otherwise go elsewhere.
    QCOMPARE(player->audioOutput(), Probe::audio_output(window));
    QCOMPARE(player->videoOutput(), window.findChild<QVideoWidget *>(QStringLiteral("video_widget")));
    QVERIFY(player->source().isEmpty());
    // With no parent, no other QObject deletes the player, so its lifetime is up to the code that
    // holds it.
    QVERIFY(!player->parent());

    QTimer *timer = Probe::subtitle_timer(window);
    // The timer already runs with no video open, and repeats every 100 ms, ten times a second.
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 100);
    QVERIFY(!timer->isSingleShot());
}

// Each row pairs a sheet with the triples declarations() has to find in it. Spacing in the sheet
// is free, but the order and the values are fixed.
void TestEditorWindow::style_sheets_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("play button") << styles::button_style << button_declarations("#4CAF50", "#45a049", "#3d8b40");
    QTest::newRow("stop button") << styles::stop_button_style << button_declarations("#f44336", "#da190b", "#c0392b");
    // This sheet names no selector, so its triples start with the bar.
    QTest::newRow("clock label") << styles::clock_label_style
                                 << QStringList({"|font-size|12px", "|font-weight|bold", "|color|#333"});
    QTest::newRow("display line") << styles::display_line_style
                                  << QStringList({"|font-size|16px", "|padding|10px", "|background-color|#f0f0f0"});
    QTest::newRow("black background") << styles::black_background << QStringList({"|background-color|black"});

    // The groove and the part behind the handle shade from top to bottom, with x1 equal to x2; the
    // handle shades from corner to corner.
    const QString groove = "qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #E1E1E1, stop:1 #FFFFFF)";
    const QString handle = "qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #4CAF50, stop:1 #45a049)";
    const QString hover = "qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #45a049, stop:1 #3d8b40)";
    const QString sub_page = "qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #4CAF50, stop:1 #45a049)";
    QTest::newRow("slider") << styles::slider_style
                            << QStringList({
                                   "QSlider::groove:horizontal|border|1px solid #999999",
                                   "QSlider::groove:horizontal|height|6px",
                                   "QSlider::groove:horizontal|background|" + groove,
                                   "QSlider::groove:horizontal|margin|2px 0",
                                   "QSlider::groove:horizontal|border-radius|3px",
                                   "QSlider::handle:horizontal|background|" + handle,
                                   "QSlider::handle:horizontal|border|1px solid #5c5c5c",
                                   "QSlider::handle:horizontal|width|16px",
                                   "QSlider::handle:horizontal|margin|-6px 0",
                                   "QSlider::handle:horizontal|border-radius|8px",
                                   "QSlider::handle:horizontal:hover|background|" + hover,
                                   "QSlider::sub-page:horizontal|background|" + sub_page,
                                   "QSlider::sub-page:horizontal|border|1px solid #777",
                                   "QSlider::sub-page:horizontal|height|6px",
                                   "QSlider::sub-page:horizontal|border-radius|3px",
                               });
}

void TestEditorWindow::style_sheets()
{
    QFETCH(QString, sheet);
    QFETCH(QStringList, expected);
    QCOMPARE(declarations(sheet), expected);
}

void TestEditorWindow::widgets_carry_styles()
{
    SubtitleEditor window;
    const auto sheet = [&](const char *name) {
        auto *widget = window.findChild<QWidget *>(QLatin1String(name));
        return widget ? widget->styleSheet() : QStringLiteral("<missing>");
    };
    QCOMPARE(sheet("play_button"), styles::button_style);
    QCOMPARE(sheet("stop_button"), styles::stop_button_style);
    QCOMPARE(sheet("current_time_label"), styles::clock_label_style);
    QCOMPARE(sheet("duration_label"), styles::clock_label_style);
    QCOMPARE(sheet("time_slider"), styles::slider_style);
    QCOMPARE(sheet("subtitle_display"), styles::display_line_style);
    QCOMPARE(sheet("video_frame"), styles::black_background);
    // styleSheet() gives only what was set on the widget itself, so a sheet on a parent would not
    // show up here.
    for (const char *plain : {"tab_widget", "prev_button", "next_button", "subtitle_info", "subtitle_frame",
                              "editor_label", "subtitle_editor", "raw_editor", "raw_label"})
        QVERIFY2(sheet(plain).isEmpty(), plain);

    // family() is the name that was asked for, so this holds on a machine without that font too.
    const QFont font = raw_editor(window)->font();
    QCOMPARE(font.family(), QStringLiteral("Courier"));
    QCOMPARE(font.pointSize(), 10);
    QCOMPARE(font.bold(), false);
    QCOMPARE(font.italic(), false);
}

void TestEditorWindow::icon_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("default 64") << 64;
    QTest::newRow("32") << 32;
    QTest::newRow("128") << 128;
}

void TestEditorWindow::icon()
{
    QFETCH(int, size);
    // The row of 64 calls without an argument and so checks the default size; the other rows pass
    // theirs.
    const QIcon icon = size == 64 ? AppIcon::create_icon() : AppIcon::create_icon(size);
    QCOMPARE(icon.availableSizes(), QList<QSize>({QSize(size, size)}));
    const QImage image = icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.size(), QSize(size, size));

    // Points of the 64 by 64 picture, scaled to this size.
    const auto at = [&](double x, double y) { return image.pixel(int(x * size / 64), int(y * size / 64)); };

    // Outside the corner arcs of radius 12 everything stays transparent; inside, the background is opaque.
    for (const auto &[x, y] : {std::pair{0.5, 0.5}, {63.5, 0.5}, {0.5, 63.5}, {63.5, 63.5}, {1.5, 1.5}, {62.5, 62.5}})
        QCOMPARE(qAlpha(at(x, y)), 0);
    // The centre of the corner arc is 12, 12. The point 5, 5 lies about 9.9 from it, inside the
    // radius of 12, while 1.5, 1.5 above lies about 14.8 away.
    QCOMPARE(qAlpha(at(5, 5)), 255);
    QCOMPARE(qAlpha(at(32, 0.5)), 255);

    QVERIFY(near_colour(at(24, 24), qRgb(0x10, 0xb9, 0x81)));   // play triangle
    // The bar runs from 44 to 47. At size 32, 45.5 falls in pixel row 22, which covers 44 to 46 of
    // the picture and so lies wholly in the bar.
    QVERIFY(near_colour(at(30, 45.5), qRgb(0xfb, 0xbf, 0x24))); // first subtitle bar
    QVERIFY(near_colour(at(45, 57.5), qRgb(0xfb, 0xbf, 0x24))); // third bar, longer than the second
    // The second bar ends at 12 + 32 = 44 and the third at 12 + 36 = 48, so 46 is past the one,
    // while 45 is still on the other.
    QVERIFY(!near_colour(at(46, 51.5), qRgb(0xfb, 0xbf, 0x24)));
    // This point is 6/48 across and 28/32 down the screen, which is half-way along its diagonal
    // gradient: the colour midway between #1f2937 and #374151.
    QVERIFY(near_colour(at(14, 36), qRgb(0x2b, 0x35, 0x44))); // screen
    // Blue exceeds red by 108 at the dark end of the background's gradient and by 187 at the light
    // end, so 100 holds anywhere on it.
    QVERIFY(qBlue(at(60, 32)) > qRed(at(60, 32)) + 100);      // blue background
}

void TestEditorWindow::svg_document()
{
    const QString svg = AppIcon::get_svg_data();
    QVERIFY(svg.startsWith(QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>)")));
    QSvgRenderer renderer(svg.toUtf8());
    QVERIFY(renderer.isValid());
    QCOMPARE(renderer.viewBox(), QRect(0, 0, 64, 64));

    // Every element with the attributes the picture is made of, in document order.
    QStringList elements;
    QXmlStreamReader xml(svg);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        QStringList attributes;
        for (const QXmlStreamAttribute &attribute : xml.attributes())
            attributes << attribute.name().toString() + u'=' + attribute.value().toString();
        // Reading the text moves the reader on to the end tag, so the attributes are taken before
        // this. name() is still "text" there, which the line below needs.
        if (xml.name() == u"text")
            attributes << QStringLiteral("#") + xml.readElementText();
        // An element without attributes keeps the space after its name, hence "defs " in the list.
        // The namespace declaration is not among the attributes, so it is checked separately at
        // the end.
        elements << xml.name().toString() + u' ' + attributes.join(u' ');
    }
    // The loop also ends at a syntax error, so this tells a broken document from a short one.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    const QString gradient = "x1=0% y1=0% x2=100% y2=100%";
    // SVG paints in document order, so a shape listed earlier would be covered by those after it.
    QCOMPARE(elements,
             QStringList({
                 "svg width=64 height=64 viewBox=0 0 64 64",
                 "defs ",
                 "linearGradient id=bg " + gradient,
                 "stop offset=0% style=stop-color:#1e3a8a;stop-opacity:1",
                 "stop offset=100% style=stop-color:#3b82f6;stop-opacity:1",
                 "linearGradient id=screen " + gradient,
                 "stop offset=0% style=stop-color:#1f2937;stop-opacity:1",
                 "stop offset=100% style=stop-color:#374151;stop-opacity:1",
                 "rect width=64 height=64 rx=12 ry=12 fill=url(#bg)",
                 "rect x=8 y=8 width=48 height=32 rx=4 ry=4 fill=url(#screen) stroke=#60a5fa stroke-width=1",
                 "polygon points=20,16 20,32 32,24 fill=#10b981 stroke=#059669 stroke-width=1",
                 "rect x=12 y=44 width=40 height=3 rx=1.5 fill=#fbbf24",
                 "rect x=12 y=50 width=32 height=3 rx=1.5 fill=#fbbf24",
                 "rect x=12 y=56 width=36 height=3 rx=1.5 fill=#fbbf24",
                 "text x=44 y=18 font-family=Arial, sans-serif font-size=8 font-weight=bold fill=#60a5fa #SRT",
             }));
    // The reader has reached its end; clearing it lets the same text be read again from the root
    // element.
    xml.clear();
    xml.addData(svg);
    xml.readNextStartElement();
    QCOMPARE(xml.namespaceUri(), QStringLiteral("http://www.w3.org/2000/svg"));
}

// Makes main() with the application object that widgets need. The include after it brings in the
// meta-object code of a Q_OBJECT class that is defined in a .cpp file.
QTEST_MAIN(TestEditorWindow)
#include "tst_editor_window.moc"
