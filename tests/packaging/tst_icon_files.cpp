// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app_icon.h"

#include <QFile>
#include <QImage>
#include <QTest>

// The installed icons must be the picture the running program shows, at every size the theme offers.
class TestIconFiles : public QObject
{
    Q_OBJECT

private slots:
    void svg_is_the_icon_document();
    void png_matches_the_window_icon_data();
    void png_matches_the_window_icon();
};

void TestIconFiles::svg_is_the_icon_document()
{
    QFile file(QStringLiteral(LYRANDEL_ICON_DIR "/" LYRANDEL_APP_ID ".svg"));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    QCOMPARE(file.readAll(), AppIcon::get_svg_data().toUtf8());
}

void TestIconFiles::png_matches_the_window_icon_data()
{
    QTest::addColumn<int>("size");
    for (int size : {LYRANDEL_ICON_SIZES})
        QTest::addRow("%dx%d", size, size) << size;
}

void TestIconFiles::png_matches_the_window_icon()
{
    QFETCH(int, size);
    const QString path = QStringLiteral(LYRANDEL_ICON_DIR "/%1/" LYRANDEL_APP_ID ".png").arg(size);
    const QImage file_image(path);
    QVERIFY2(!file_image.isNull(), qPrintable(path));
    QCOMPARE(file_image.size(), QSize(size, size));
    QVERIFY(file_image.hasAlphaChannel());

    // The corner pixels lie outside the rounded background but for its anti-aliased edge; the screen is opaque.
    QVERIFY(qAlpha(file_image.pixel(0, 0)) < 16);
    QVERIFY(qAlpha(file_image.pixel(size - 1, size - 1)) < 16);
    QCOMPARE(qAlpha(file_image.pixel(size / 2, size / 3)), 255);

    const QImage expected =
        AppIcon::create_icon(size).pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(file_image.convertToFormat(QImage::Format_ARGB32), expected);
}

QTEST_MAIN(TestIconFiles)
#include "tst_icon_files.moc"
