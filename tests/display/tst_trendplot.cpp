// The trend's picture: the value axis fitted (ticks 1, 2 or 5 times a power
// of ten apart, about five of them) to the points and the mean,
// the time axis ending at the newest sweep, a point drawn where its time and
// value say, the mean's line, and the time under a column.
#include "display/trendplot.h"

#include <QTest>

#include <cmath>

namespace {

SweepFigures withFrequency(double hz)
{
    SweepFigures figures;
    figures.values[std::size_t(Figure::Frequency)] = hz;
    return figures;
}

const TrendPlot::Labels Labels{QStringLiteral("时间 (min)"), QStringLiteral("频率 (Hz)"), QStringLiteral("无数据")};

// Pixels of the curve's colour in a column.
int curvePixels(const QImage &image, int x, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        n += image.pixel(x, y) == colour ? 1 : 0;
    return n;
}

} // namespace

class TestTrendPlot : public QObject
{
    Q_OBJECT

private slots:
    void valueAxis_data();
    void valueAxis();
    void pointsWhereTheySay();
    void timeUnderAColumn();
};

void TestTrendPlot::valueAxis_data()
{
    QTest::addColumn<double>("lowest");
    QTest::addColumn<double>("highest");
    QTest::addColumn<double>("bottom");
    QTest::addColumn<double>("top");
    QTest::addColumn<double>("step");

    QTest::newRow("a frequency drifting") << 155.2 << 157.3 << 155.0 << 157.5 << 0.5;
    QTest::newRow("levels 0 to 5 V") << 0.0 << 5.0 << 0.0 << 5.0 << 1.0;
    // Room of a part in a hundred about it: 154.69 to 157.81.
    QTest::newRow("a flat run") << 156.25 << 156.25 << 154.0 << 158.0 << 1.0;
    QTest::newRow("flat at zero") << 0.0 << 0.0 << -1.0 << 1.0 << 0.5;
    QTest::newRow("negative") << -3.2 << -0.4 << -4.0 << 0.0 << 1.0;
    QTest::newRow("tiny times") << 0.0612 << 0.0671 << 0.060 << 0.068 << 0.002;
}

void TestTrendPlot::valueAxis()
{
    QFETCH(double, lowest);
    QFETCH(double, highest);
    QFETCH(double, bottom);
    QFETCH(double, top);
    QFETCH(double, step);
    const ValueAxis axis = ::valueAxis(lowest, highest);
    QVERIFY(std::abs(axis.step - step) < step * 1e-9);
    QVERIFY2(std::abs(axis.bottom - bottom) < step * 1e-6, qPrintable(QString::number(axis.bottom, 'g', 17)));
    QVERIFY2(std::abs(axis.top - top) < step * 1e-6, qPrintable(QString::number(axis.top, 'g', 17)));
    QVERIFY(axis.bottom <= lowest && axis.top >= highest);
}

void TestTrendPlot::pointsWhereTheySay()
{
    // Two sweeps five minutes apart, 150 and 160 Hz, the mean 155.
    const qint64 end = 1798985109123;
    MeasurementTrend trend;
    trend.add(end - 5 * 60000, withFrequency(150));
    trend.add(end, withFrequency(160));
    TrendPlot plot(420, 200);
    plot.draw(trend, Figure::Frequency, end, 155.0, Labels);
    QVERIFY(plot.bottomValue() <= 150 && plot.topValue() >= 160);
    const QImage image = plot.picture();
    const QRgb curve = qRgb(80, 220, 120);
    const QRgb mean = qRgb(255, 200, 0);
    // The older point in the middle of the time axis, at its value's row;
    // the line from it to the newer one at the right end.
    const int middle = int(std::lround(plot.xOf(end - 5 * 60000)));
    const int right = int(std::lround(plot.xOf(end)));
    QCOMPARE(image.pixel(middle, int(std::lround(plot.yOf(150)))), curve);
    // (Not halfway, where the mean's line crosses it.)
    QVERIFY(curvePixels(image, (3 * middle + right) / 4, curve) > 0);
    // Left of the first point nothing is drawn.
    QCOMPARE(curvePixels(image, middle - 5, curve), 0);
    // The mean's dashed line across the area, at 155.
    // (On the row the painter's rounding puts it, next to the exact one.)
    int dashes = 0;
    for (int row = int(std::floor(plot.yOf(155))) - 1; row <= int(std::ceil(plot.yOf(155))) + 1; ++row)
        for (int x = middle - 100; x < middle - 10; ++x)
            dashes += image.pixel(x, row) == mean ? 1 : 0;
    QVERIFY2(dashes > 20 && dashes < 90, qPrintable(QString::number(dashes)));
    // With the cursor: a line through the point's column.
    const QImage withCursor = plot.picture(MeasurementTrend::Point{end - 5 * 60000, 150});
    QVERIFY(withCursor != image);
    // Without points: nothing of the curve, the empty text instead.
    plot.draw(MeasurementTrend(), Figure::Frequency, end, std::nullopt, Labels);
    const QImage empty = plot.picture();
    int any = 0;
    for (int x = 0; x < empty.width(); ++x)
        any += curvePixels(empty, x, curve);
    QCOMPARE(any, 0);
}

void TestTrendPlot::timeUnderAColumn()
{
    const qint64 end = 1798985109123;
    MeasurementTrend trend;
    trend.add(end, withFrequency(1));
    TrendPlot plot(420, 200);
    plot.draw(trend, Figure::Frequency, end, std::nullopt, Labels);
    for (qint64 before : {0, 60000, 300000, 600000}) {
        const int x = int(std::lround(plot.xOf(end - before)));
        const std::optional<qint64> at = plot.timeAt(x);
        QVERIFY(at);
        // Within a column's worth of time.
        QVERIFY2(std::abs(*at - (end - before)) <= MeasurementTrend::SpanMs / 300, qPrintable(QString::number(*at - end)));
    }
    QVERIFY(!plot.timeAt(0));
    QVERIFY(!plot.timeAt(plot.width() - 1));
}

QTEST_MAIN(TestTrendPlot)
#include "tst_trendplot.moc"
