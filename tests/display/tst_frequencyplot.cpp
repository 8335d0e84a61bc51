// The spectrum's picture: tick steps, the curve where its levels put it,
// a narrow peak kept between columns, and the column under the mouse.
#include "display/frequencyplot.h"

#include <QGuiApplication>
#include <QTest>

#include <cmath>

namespace {

bool isCurve(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) < 100 && qBlue(pixel) < 100;
}

// The topmost curve pixel of each column: -1 where there is none.
std::vector<int> curveTops(const QImage &image)
{
    std::vector<int> tops(std::size_t(image.width()), -1);
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height() && tops[std::size_t(x)] < 0; ++y)
            if (isCurve(image.pixel(x, y)))
                tops[std::size_t(x)] = y;
    return tops;
}

} // namespace

class TestSpectrumPlot : public QObject
{
    Q_OBJECT

private slots:
    void tickSteps_data();
    void tickSteps();
    void narrowPeakDrawnWhereItIs_data();
    void narrowPeakDrawnWhereItIs();
    void messageHasNoCurveAndNoCursor();
    void cursorLineOnlyOverTheCurve();
};

void TestSpectrumPlot::tickSteps_data()
{
    QTest::addColumn<double>("topHz");
    QTest::addColumn<double>("step");
    QTest::newRow("the default 6.25 kHz") << 6250.0 << 1000.0;
    QTest::newRow("500 Hz") << 500.0 << 100.0;
    QTest::newRow("line rate, 960 Hz") << 960.0 << 200.0;
    QTest::newRow("exactly 8 steps of 1") << 8.0 << 1.0;
    QTest::newRow("5 MHz") << 5e6 << 1e6;
}

void TestSpectrumPlot::tickSteps()
{
    QFETCH(double, topHz);
    QFETCH(double, step);
    QCOMPARE(frequencyTickStep(topHz), step);
}

void TestSpectrumPlot::narrowPeakDrawnWhereItIs_data()
{
    QTest::addColumn<int>("bins");
    QTest::addColumn<int>("peak");
    // More bins than columns: the peak's one bin must survive.
    QTest::newRow("1,600 bins, one high") << 1600 << 777;
    QTest::newRow("100 bins") << 100 << 10;
    QTest::newRow("the last bin") << 1600 << 1599;
}

void TestSpectrumPlot::narrowPeakDrawnWhereItIs()
{
    QFETCH(int, bins);
    QFETCH(int, peak);
    SpectrumPlot plot(400, 280, {QStringLiteral("频率"), QStringLiteral("幅度")});
    std::vector<double> dbv(std::size_t(bins), -80);
    dbv[std::size_t(peak)] = 0;
    const double binHz = 6250.0 / bins;
    plot.draw(dbv, binHz, 6250);
    const std::vector<int> tops = curveTops(plot.picture());
    const auto highest = std::min_element(tops.begin(), tops.end(), [](int a, int b) {
        return a >= 0 && (b < 0 || a < b);
    });
    QVERIFY(*highest >= 0);
    const int column = int(highest - tops.begin());
    // The column under which that bin lies, and the row of 0 dBV: a tenth
    // of the way down from +10 to -90.
    const std::optional<int> bin = plot.binAt(column);
    QVERIFY(bin);
    QVERIFY2(std::abs(*bin - peak) <= std::max(1, bins / 300), qPrintable(QString::number(*bin)));
    // Levels are linear in dB: the same peak at -40 dBV lies half way
    // between the rows of 0 and -80.
    const int floorRow = *std::max_element(tops.begin(), tops.end());
    dbv[std::size_t(peak)] = -40;
    plot.draw(dbv, binHz, 6250);
    const std::vector<int> halfTops = curveTops(plot.picture());
    QVERIFY(floorRow - *highest > 150);
    QVERIFY2(std::abs(halfTops[std::size_t(column)] - (floorRow + *highest) / 2.0) <= 1,
             qPrintable(QStringLiteral("%1 between %2 and %3").arg(halfTops[std::size_t(column)]).arg(*highest).arg(floorRow)));
}

void TestSpectrumPlot::messageHasNoCurveAndNoCursor()
{
    SpectrumPlot plot(400, 280, {QStringLiteral("频率"), QStringLiteral("幅度")});
    plot.draw(std::vector<double>(50, -10), 125, 6250);
    QVERIFY(plot.binAt(200));
    plot.drawMessage(QStringLiteral("样本不足"));
    const std::vector<int> tops = curveTops(plot.picture());
    QVERIFY(std::all_of(tops.begin(), tops.end(), [](int y) { return y < 0; }));
    QVERIFY(!plot.binAt(200));
    QCOMPARE(plot.picture(200), plot.picture());
}

void TestSpectrumPlot::cursorLineOnlyOverTheCurve()
{
    SpectrumPlot plot(400, 280, {QStringLiteral("频率"), QStringLiteral("幅度")});
    plot.draw(std::vector<double>(50, -10), 125, 6250);
    QVERIFY(plot.picture(200) != plot.picture());
    // Left of the axis, over the level labels: no bin, no line.
    QVERIFY(!plot.binAt(2));
    QCOMPARE(plot.picture(2), plot.picture());
    QVERIFY(!plot.binAt(3990)); // beyond the right edge
}

QTEST_MAIN(TestSpectrumPlot)
#include "tst_frequencyplot.moc"
