// The panel's statistics over sequences of sweeps, against the mean, least,
// greatest value and standard deviation worked out here in two passes; the
// reset; the trend's points over ten minutes.
#include "analysis/measurementstatistics.h"
#include "analysis/measurementtrend.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>

namespace {

// A sweep's value of the one figure; NaN for one that could not be had.
using Values = QList<double>;
constexpr double Gap = std::numeric_limits<double>::quiet_NaN();

SweepFigures withFigure(Figure figure, double value, SweepFigures::Missing why = SweepFigures::Missing::NoWholeCycle)
{
    SweepFigures figures;
    figures.missing.fill(SweepFigures::Missing::NoSamples);
    if (std::isnan(value)) {
        figures.missing[std::size_t(figure)] = why;
    } else {
        figures.values[std::size_t(figure)] = value;
        figures.missing[std::size_t(figure)] = SweepFigures::Missing::None;
    }
    return figures;
}

struct TwoPass
{
    qint64 count = 0;
    double mean = 0;
    double minimum = 0;
    double maximum = 0;
    double sampleDeviation = 0;
};

// The textbook way: the mean first, then the squares about it.
TwoPass twoPass(const Values &values)
{
    QList<double> had;
    for (double v : values)
        if (!std::isnan(v))
            had << v;
    TwoPass r;
    r.count = had.size();
    if (had.isEmpty())
        return r;
    r.mean = std::accumulate(had.begin(), had.end(), 0.0) / double(had.size());
    r.minimum = *std::min_element(had.begin(), had.end());
    r.maximum = *std::max_element(had.begin(), had.end());
    double squares = 0;
    for (double v : had)
        squares += (v - r.mean) * (v - r.mean);
    if (had.size() > 1)
        r.sampleDeviation = std::sqrt(squares / double(had.size() - 1));
    return r;
}

// Agreement to a few units in the last place of the larger.
bool near(double a, double b, double scale)
{
    return std::abs(a - b) <= 1e-12 * std::max({std::abs(a), std::abs(b), scale});
}

} // namespace

class TestMeasurementStatistics : public QObject
{
    Q_OBJECT

private slots:
    void overSweeps_data();
    void overSweeps();
    void equalValuesHaveNoSpread_data();
    void equalValuesHaveNoSpread();
    void resetRules();
    void sweepLookedAtCountsInNothing();
    void everyFigureItsOwn();
    void trendKeepsTenMinutes_data();
    void trendKeepsTenMinutes();
    void trendIsBounded();
};

void TestMeasurementStatistics::overSweeps_data()
{
    QTest::addColumn<Values>("values");

    QTest::newRow("one sweep") << Values{6.4};
    QTest::newRow("two sweeps") << Values{6.4, 6.48};
    QTest::newRow("steady") << Values{156.25, 156.25, 156.25, 156.25};
    QTest::newRow("drifting up") << Values{1.0, 1.1, 1.2, 1.3, 1.4, 1.5, 1.6, 1.7};
    QTest::newRow("negative and positive") << Values{-2.5, 3.25, -0.125, 0, 4.75};
    QTest::newRow("gaps among them") << Values{Gap, 50.0, Gap, 49.8, 50.4, Gap};
    QTest::newRow("only gaps") << Values{Gap, Gap, Gap};
    // A large offset with a small spread: the naive Σx² − n·mean² loses it all.
    Values offset;
    for (int i = 0; i < 1000; ++i)
        offset << 1e9 + (i % 7) * 0.001;
    QTest::newRow("small spread on a large offset") << offset;
    Values many;
    for (int i = 0; i < 5000; ++i)
        many << 2.5 + std::sin(i * 0.37) * 1.2;
    QTest::newRow("five thousand sweeps") << many;
}

void TestMeasurementStatistics::overSweeps()
{
    QFETCH(Values, values);
    MeasurementStatistics statistics;
    for (double v : values)
        statistics.add(withFigure(Figure::Frequency, v));
    const TwoPass expected = twoPass(values);
    const FigureStatistics &f = statistics.of(Figure::Frequency);
    QCOMPARE(statistics.sweeps(), qint64(values.size()));
    QCOMPARE(f.count(), expected.count);
    // The current value is the last sweep's, a gap included.
    if (std::isnan(values.last())) {
        QVERIFY(!f.current());
        QCOMPARE(f.whyNot(), SweepFigures::Missing::NoWholeCycle);
    } else {
        QCOMPARE(f.current(), std::optional<double>(values.last()));
        QCOMPARE(f.whyNot(), SweepFigures::Missing::None);
    }
    if (expected.count == 0) {
        QVERIFY(!f.mean() && !f.minimum() && !f.maximum() && !f.standardDeviation());
        return;
    }
    const double scale = std::max(std::abs(expected.maximum), std::abs(expected.minimum));
    QVERIFY2(near(*f.mean(), expected.mean, scale),
             qPrintable(QStringLiteral("%1 against %2").arg(*f.mean(), 0, 'g', 17).arg(expected.mean, 0, 'g', 17)));
    QCOMPARE(*f.minimum(), expected.minimum);
    QCOMPARE(*f.maximum(), expected.maximum);
    if (expected.count < 2) {
        QVERIFY(!f.standardDeviation());
        return;
    }
    QVERIFY(f.standardDeviation());
    // Relative to the spread itself, or to a hair of the values where the
    // spread is nothing.
    QVERIFY2(std::abs(*f.standardDeviation() - expected.sampleDeviation)
                     <= 1e-9 * expected.sampleDeviation + 1e-12 * scale,
             qPrintable(QStringLiteral("%1 against %2")
                                .arg(*f.standardDeviation(), 0, 'g', 17)
                                .arg(expected.sampleDeviation, 0, 'g', 17)));
}

void TestMeasurementStatistics::equalValuesHaveNoSpread_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("count");
    // Not held exactly in binary: the running mean rounds on the way.
    QTest::newRow("a rise time") << 0.064 << 39;
    QTest::newRow("a period") << 6.4 << 1000;
    QTest::newRow("a level") << 2.5098039215686274 << 77;
    QTest::newRow("zero") << 0.0 << 5;
}

void TestMeasurementStatistics::equalValuesHaveNoSpread()
{
    QFETCH(double, value);
    QFETCH(int, count);
    MeasurementStatistics statistics;
    for (int i = 0; i < count; ++i)
        statistics.add(withFigure(Figure::RiseTime, value));
    QCOMPARE(statistics.of(Figure::RiseTime).standardDeviation(), std::optional<double>(0.0));
    // A true spread of a part in ten million is still one.
    statistics.add(withFigure(Figure::RiseTime, value * (1 + 1e-7) + 1e-9));
    QVERIFY(*statistics.of(Figure::RiseTime).standardDeviation() > 0);
}

void TestMeasurementStatistics::resetRules()
{
    MeasurementStatistics statistics;
    for (double v : {1.0, 2.0, 3.0})
        statistics.add(withFigure(Figure::Mean, v));
    statistics.reset();
    // Nothing counted; what the last sweep showed still shows.
    const FigureStatistics &f = statistics.of(Figure::Mean);
    QCOMPARE(statistics.sweeps(), qint64(0));
    QCOMPARE(f.count(), qint64(0));
    QVERIFY(!f.mean() && !f.minimum() && !f.maximum() && !f.standardDeviation());
    QCOMPARE(f.current(), std::optional<double>(3.0));
    // Counting starts over from the next sweep: nothing of the old ones is in it.
    for (double v : {10.0, 14.0})
        statistics.add(withFigure(Figure::Mean, v));
    QCOMPARE(f.count(), qint64(2));
    QCOMPARE(*f.mean(), 12.0);
    QCOMPARE(*f.minimum(), 10.0);
    QCOMPARE(*f.maximum(), 14.0);
    QCOMPARE(*f.standardDeviation(), std::sqrt(8.0));
    // A reset keeps a missing current value's reason too.
    statistics.add(withFigure(Figure::Mean, Gap, SweepFigures::Missing::NoSamples));
    statistics.reset();
    QVERIFY(!f.current());
    QCOMPARE(f.whyNot(), SweepFigures::Missing::NoSamples);
}

void TestMeasurementStatistics::sweepLookedAtCountsInNothing()
{
    MeasurementStatistics statistics;
    statistics.add(withFigure(Figure::Period, 6.4));
    statistics.add(withFigure(Figure::Period, 6.6));
    statistics.show(withFigure(Figure::Period, 100.0));
    const FigureStatistics &f = statistics.of(Figure::Period);
    QCOMPARE(f.current(), std::optional<double>(100.0));
    QCOMPARE(f.count(), qint64(2));
    QCOMPARE(statistics.sweeps(), qint64(2));
    QCOMPARE(*f.maximum(), 6.6);
}

void TestMeasurementStatistics::everyFigureItsOwn()
{
    // Two figures of the same sweeps: one had in every sweep, one in some.
    MeasurementStatistics statistics;
    for (int i = 0; i < 6; ++i) {
        SweepFigures figures;
        figures.values[std::size_t(Figure::Maximum)] = 4.0 + i;
        if (i % 2 == 0)
            figures.values[std::size_t(Figure::DutyCycle)] = 50.0 + i;
        else
            figures.missing[std::size_t(Figure::DutyCycle)] = SweepFigures::Missing::NoWholeCycle;
        statistics.add(figures);
    }
    QCOMPARE(statistics.of(Figure::Maximum).count(), qint64(6));
    QCOMPARE(*statistics.of(Figure::Maximum).mean(), 6.5);
    QCOMPARE(statistics.of(Figure::DutyCycle).count(), qint64(3));
    QCOMPARE(*statistics.of(Figure::DutyCycle).mean(), 52.0);
    QCOMPARE(statistics.of(Figure::Rms).count(), qint64(0));
}

void TestMeasurementStatistics::trendKeepsTenMinutes_data()
{
    QTest::addColumn<QList<qint64>>("times"); // ms, of sweeps with values 0, 1, 2, …
    QTest::addColumn<QList<int>>("kept");     // the values the trend still holds

    QTest::newRow("within ten minutes") << QList<qint64>{0, 1000, 599999} << QList<int>{0, 1, 2};
    QTest::newRow("exactly ten minutes") << QList<qint64>{0, 1000, 600000} << QList<int>{0, 1, 2};
    QTest::newRow("just past ten minutes") << QList<qint64>{0, 1000, 600001} << QList<int>{1, 2};
    QTest::newRow("a long gap") << QList<qint64>{0, 10, 20, 5000000, 5000001} << QList<int>{3, 4};
    QTest::newRow("several at one time") << QList<qint64>{7, 7, 7} << QList<int>{0, 1, 2};
}

void TestMeasurementStatistics::trendKeepsTenMinutes()
{
    QFETCH(QList<qint64>, times);
    QFETCH(QList<int>, kept);
    const qint64 start = 1798985109123; // a time of day in 2027
    MeasurementTrend trend;
    for (int i = 0; i < times.size(); ++i) {
        SweepFigures figures = withFigure(Figure::PeakToPeak, i);
        // Every third sweep has no period: the other figure's points skip it.
        if (i % 3 != 2)
            figures.values[std::size_t(Figure::Period)] = 100.0 + i;
        trend.add(start + times[i], figures);
    }
    const std::vector<MeasurementTrend::Point> points = trend.points(Figure::PeakToPeak);
    QCOMPARE(int(points.size()), kept.size());
    for (int k = 0; k < kept.size(); ++k) {
        QCOMPARE(points[std::size_t(k)].timeMs, start + times[kept[k]]);
        QCOMPARE(points[std::size_t(k)].value, double(kept[k]));
    }
    QCOMPARE(trend.newestMs(), std::optional<qint64>(start + times.last()));
    QList<int> periodKept;
    for (int k : kept)
        if (k % 3 != 2)
            periodKept << k;
    const std::vector<MeasurementTrend::Point> periods = trend.points(Figure::Period);
    QCOMPARE(int(periods.size()), periodKept.size());
    for (int k = 0; k < periodKept.size(); ++k)
        QCOMPARE(periods[std::size_t(k)].value, 100.0 + periodKept[k]);
}

void TestMeasurementStatistics::trendIsBounded()
{
    // Sweeps faster than the bound allows over ten minutes: the newest stay.
    MeasurementTrend trend;
    const qint64 total = qint64(MeasurementTrend::MaxPoints) + 1234;
    for (qint64 i = 0; i < total; ++i)
        trend.add(i, withFigure(Figure::Rms, double(i)));
    QCOMPARE(trend.size(), MeasurementTrend::MaxPoints);
    const std::vector<MeasurementTrend::Point> points = trend.points(Figure::Rms);
    QCOMPARE(points.front().value, double(total - qint64(MeasurementTrend::MaxPoints)));
    QCOMPARE(points.back().value, double(total - 1));
    trend.clear();
    QVERIFY(trend.isEmpty());
    QVERIFY(!trend.newestMs());
}

QTEST_APPLESS_MAIN(TestMeasurementStatistics)
#include "tst_measurementstatistics.moc"
