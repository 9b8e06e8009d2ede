// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later
// The tab widget's layout requests: passed on when its size hints change or while it is hidden, held back when a
// change inside a page leaves them as they were, so that a keystroke does not lay out and repaint the whole tab.
#include "layout_request_filter.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Counts the layout requests that reach the tab widget's own handling.
class CountingTabs : public QTabWidget
{
public:
    int layout_requests = 0;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            ++layout_requests;
        return QTabWidget::event(event);
    }
};

} // namespace

class TestLayoutRequestFilter : public QObject
{
    Q_OBJECT

private slots:
    void requests_data();
    void requests();
};

void TestLayoutRequestFilter::requests_data()
{
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("hints_change");
    QTest::addColumn<int>("delivered");
    QTest::newRow("shown, hints as they were") << true << false << 0;
    QTest::newRow("shown, hints changed") << true << true << 1;
    QTest::newRow("hidden, hints as they were") << false << false << 1;
    QTest::newRow("hidden, hints changed") << false << true << 1;
}

void TestLayoutRequestFilter::requests()
{
    QFETCH(bool, visible);
    QFETCH(bool, hints_change);
    QFETCH(int, delivered);
    CountingTabs tabs;
    auto *page = new QWidget;
    auto *label = new QLabel(QStringLiteral("short"), page);
    (new QVBoxLayout(page))->addWidget(label);
    tabs.addTab(page, QStringLiteral("Main"));
    new LayoutRequestFilter(&tabs);
    if (visible) {
        tabs.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tabs));
    }
    // The first request passes and leaves the filter with the hints of this moment.
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendEvent(&tabs, &request);
    const QSize hint = tabs.sizeHint();
    tabs.layout_requests = 0;

    if (hints_change)
        label->setText(QStringLiteral("a text far wider than the one the page was laid out for"));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendEvent(&tabs, &request);
    QCOMPARE(tabs.sizeHint() != hint, hints_change);
    QCOMPARE(tabs.layout_requests, delivered);
}

QTEST_MAIN(TestLayoutRequestFilter)
#include "tst_layout_request_filter.moc"
