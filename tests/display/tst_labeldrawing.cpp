// The scale labels as drawn into the plot's background: off the rim, and in
// no colour the traces and cursors are drawn in, long texts and Chinese
// ones included, so that the drawing over them is always told from them.

#include "display/graticule.h"
#include "display/plotsurface.h"
#include "display/scalelabels.h"
#include "display/tracepainter.h"

#include <QApplication>
#include <QPainter>
#include <QtTest>

class TestLabelDrawing : public QObject
{
    Q_OBJECT

private slots:
    void offTheRimAndNoDrawingColour_data();
    void offTheRimAndNoDrawingColour();
};

void TestLabelDrawing::offTheRimAndNoDrawingColour_data()
{
    QTest::addColumn<QString>("legend");
    QTest::addColumn<int>("place");
    QTest::newRow("Chinese, left") << QString::fromUtf8("13.0ms/格  0.613V/格  采样间隔 0.521ms  自动 下降沿 2.50V 居中") << 0;
    QTest::newRow("Chinese, right") << QString::fromUtf8("13.0ms/格  0.613V/格  采样间隔 0.521ms  自动 下降沿 2.50V 居中") << 1;
    // Wider than the plot: clipped, never over the rim.
    QTest::newRow("too long, left") << QString(120, QLatin1Char('W')) << 0;
    QTest::newRow("too long, right") << QString(120, QLatin1Char('W')) << 1;
}

void TestLabelDrawing::offTheRimAndNoDrawingColour()
{
    QFETCH(QString, legend);
    QFETCH(int, place);
    QImage plain(PlotSurface::Width, PlotSurface::Height, QImage::Format_RGB32);
    plain.fill(QColor(240, 240, 240));
    QPainter(&plain).drawImage(0, 0, makeGraticule());
    ScaleLabels labels;
    labels.times = gridTimes(13.0208);
    labels.volts = gridVolts(0.6127);
    labels.legend = legend;
    QImage labelled = plain;
    const QList<DrawnText> drawn = drawScaleLabels(labelled, labels, LegendPlace(place), scaleLabelFont(QApplication::font()));
    QCOMPARE(drawn.size(), 16);
    int changed = 0;
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            const QRgb before = plain.pixel(x, y) & 0xFFFFFF;
            const QRgb after = labelled.pixel(x, y) & 0xFFFFFF;
            if (before == after)
                continue;
            ++changed;
            QVERIFY2(x >= 2 && y >= 1 && y <= 314, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            for (QRgb drawing : {tracepainter::TraceColour, tracepainter::CursorColour, tracepainter::SecondCursorColour,
                                 tracepainter::PointColour})
                QVERIFY2(after != (drawing & 0xFFFFFF), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
        }
    }
    QVERIFY(changed > 500);
}

QTEST_MAIN(TestLabelDrawing)
#include "tst_labeldrawing.moc"
