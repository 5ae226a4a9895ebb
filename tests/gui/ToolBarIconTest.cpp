// The toolbar's images as the Qt program draws them from the shared description: sharp at every
// size asked, and the same colours where the Win32 program's must show them.
#include <QImage>
#include <QPainter>
#include <QTest>

#include "app/qt/ToolBarImages.h"
#include "tests/support/ToolBarSamples.h"

namespace ktr::app {

class ToolBarIconTest : public QObject {
    Q_OBJECT
private slots:
    void ImagesHaveTheSizeAskedAndAreNotBlank() {
        for (int size : {20, 30, 48}) {
            for (int image = 0; image < kToolBarImageCount; ++image) {
                const QImage pixels = ToolBarIcon(static_cast<ToolBarImage>(image))
                                          .pixmap(QSize(size, size))
                                          .toImage();
                QCOMPARE(pixels.size(), QSize(size, size));
                int opaque = 0;
                for (int y = 0; y < size; ++y)
                    for (int x = 0; x < size; ++x)
                        opaque += qAlpha(pixels.pixel(x, y)) == 255;
                QVERIFY2(opaque > size * size / 8, qPrintable(QString::number(image)));
            }
        }
    }

    void ColoursAreTheDescriptionsAtTheSharedSamples() {
        constexpr int size = test::kToolBarSampleSize;
        for (const test::ToolBarSample &s : test::kToolBarSamples) {
            const QImage pixels = ToolBarIcon(s.image).pixmap(QSize(size, size)).toImage();
            const QRgb got =
                pixels.pixel(test::SamplePixel(s.x, size), test::SamplePixel(s.y, size));
            QCOMPARE(QString::number(got, 16), QString::number(0xFF000000u | s.rgb, 16));
        }
    }

    // The renderer draws what a table says, not shapes of its own.
    void DrawsAnyTableItIsGiven() {
        static constexpr GridPoint square[] = {{0, 0}, {24, 0}, {24, 24}, {0, 24}};
        static constexpr ToolBarShape table[] = {
            {ToolBarShape::Kind::Polygon, 0x123456, ToolBarShape::kNone, 0, square}};
        QImage pixels(8, 8, QImage::Format_ARGB32);
        pixels.fill(Qt::transparent);
        {
            QPainter painter(&pixels);
            PaintToolBarShapes(painter, table, QSizeF(8, 8));
        }
        QCOMPARE(pixels.pixel(0, 0), QRgb(0xFF123456));
        QCOMPARE(pixels.pixel(7, 7), QRgb(0xFF123456));
    }
};

} // namespace ktr::app

QTEST_MAIN(ktr::app::ToolBarIconTest)
#include "ToolBarIconTest.moc"
