// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

// What the window relies on in Qt without Qt documenting it, each pinned by a test named after it, so that a Qt
// that changes it fails here first. CONTRIBUTING lists them ("Qt behaviour we rely on").
#include "paint_count.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <QVideoWidget>

namespace {

QList<QAccessible::Event> events_seen;

void record(QAccessibleEvent *event)
{
    events_seen.append(event->type());
}

} // namespace

class TestQtBehaviour : public QObject
{
    Q_OBJECT

private slots:
    void video_widget_has_its_inner_widgets_at_construction();
    void tab_widget_repaints_its_pages_on_a_layout_request();
    void update_handler_takes_every_accessibility_event();
    void set_active_window_needs_no_window_system();
};

void TestQtBehaviour::video_widget_has_its_inner_widgets_at_construction()
{
    // VideoWidget hands back the keyboard focus that Qt 6.8 gives the container of the video's native window when
    // the main window becomes active; it finds the container among QVideoWidget's children right after making it,
    // before it is shown. Qt 6.4 makes its inner widget as early, which takes no focus there.
    QVideoWidget video;
    QVERIFY(!video.findChildren<QWidget *>().isEmpty());
}

void TestQtBehaviour::tab_widget_repaints_its_pages_on_a_layout_request()
{
    // LayoutRequestFilter exists because QTabWidget answers every layout request with a repaint of its whole area,
    // the widgets of its page included. When this fails, Qt no longer does that and the filter can go.
    QTabWidget tabs;
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *far_away = new QLabel(QStringLiteral("a widget the request has nothing to do with"));
    layout->addWidget(far_away);
    tabs.addTab(page, QStringLiteral("page"));
    tabs.resize(300, 200);
    tabs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabs));
    QTest::qWait(50);
    PaintCount counter;
    far_away->installEventFilter(&counter);
    QTest::qWait(50);
    QCOMPARE(counter.paints, 0);
    QEvent request(QEvent::LayoutRequest);
    QApplication::sendEvent(&tabs, &request);
    QTRY_VERIFY(counter.paints > 0);
}

void TestQtBehaviour::update_handler_takes_every_accessibility_event()
{
    // DroppedAccessibilityEvents and RemovedTextReport filter what a reader hears through
    // QAccessible::installUpdateHandler, which Qt marks internal: the handler installed gets every event in place of
    // the bridge, and installing another gives back the one before, so that the filters can chain and pass on.
    QVERIFY(QAccessible::isActive());
    QSlider slider;
    slider.show();
    QVERIFY(QTest::qWaitForWindowExposed(&slider));
    events_seen.clear();
    const QAccessible::UpdateHandler before = QAccessible::installUpdateHandler(&record);
    QAccessibleValueChangeEvent changed(&slider, 3);
    QAccessible::updateAccessibility(&changed);
    QVERIFY2(QAccessible::installUpdateHandler(before) == &record, "the handler given back is not the one installed");
    QCOMPARE(events_seen, QList<QAccessible::Event>{QAccessible::ValueChanged});
}

void TestQtBehaviour::set_active_window_needs_no_window_system()
{
    // SubtitleEditor::reclaim_activation takes the activation back with the deprecated QApplication::setActiveWindow
    // when the window system's focus window is already ours but Qt's active window is not: activateWindow, the
    // replacement, asks the window system, which has nothing left to do. setActiveWindow sets it at once.
    QWidget first;
    QWidget second;
    first.show();
    second.show();
    QVERIFY(QTest::qWaitForWindowExposed(&first));
    QVERIFY(QTest::qWaitForWindowExposed(&second));
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QApplication::setActiveWindow(&first);
    QCOMPARE(QApplication::activeWindow(), &first);
    QApplication::setActiveWindow(&second);
    QT_WARNING_POP
    QCOMPARE(QApplication::activeWindow(), &second);
    QVERIFY(second.isActiveWindow());
}

QTEST_MAIN(TestQtBehaviour)
#include "tst_qt_behaviour.moc"
