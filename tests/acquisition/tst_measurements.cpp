// The measurement box's figures from a stored trace, and its text.
#include "acquisition/measurements.h"
#include "acquisition/sweep.h"
#include "window/measurementtext.h"

#include <QTest>

#include <cmath>

namespace {

using Samples = QList<int>;

constexpr double MillisecondsPerPosition = 0.04;

// A square wave, high for the first highSamples of each period.
Samples square(int count, double periodSamples, int low, int high, double phase = 0,
               double highFraction = 0.5)
{
    Samples samples;
    for (int i = 0; i < count; ++i)
        samples << (std::fmod(i + phase, periodSamples) < periodSamples * highFraction ? high : low);
    return samples;
}

Samples sine(int count, double periodSamples, int mid, int amplitude)
{
    Samples samples;
    for (int i = 0; i < count; ++i)
        samples << int(std::lround(mid + amplitude * std::sin(2 * M_PI * i / periodSamples)));
    return samples;
}

// Up from low to high in halfPeriod steps, then down again.
Samples triangle(int count, int halfPeriod, int low, int high)
{
    Samples samples;
    const int step = (high - low) / halfPeriod;
    for (int i = 0; i < count; ++i) {
        const int k = i % (2 * halfPeriod);
        samples << (k <= halfPeriod ? low + step * k : high - step * (k - halfPeriod));
    }
    return samples;
}

// Levels held for plateau samples, joined by ramps of 4 counts a sample,
// with up to noise counts either way on every sample: on the ramps the noise
// makes the signal go back and forth across the mid level.
Samples noisyTrapezoid(int count, int plateau, int low, int high, int noise)
{
    const int ramp = (high - low) / 4;
    const int period = 2 * (plateau + ramp);
    Samples samples;
    for (int i = 0; i < count; ++i) {
        const int k = i % period;
        int v = high;
        if (k < plateau)
            v = low;
        else if (k < plateau + ramp)
            v = low + 4 * (k - plateau + 1);
        else if (k >= 2 * plateau + ramp)
            v = high - 4 * (k - 2 * plateau - ramp + 1);
        // A fixed spread of -noise..noise that does not repeat with the period.
        v += (i * 5) % (2 * noise + 1) - noise;
        samples << std::clamp(v, 0, 255);
    }
    return samples;
}

// The samples at the even positions of a trace whose other positions (odd
// ones, and even ones after the last sample) hold full-scale values of both
// kinds, as left by interpolation and by earlier sweeps.
Sweep::Trace traceOf(const Samples &samples)
{
    Sweep::Trace trace;
    for (std::size_t p = 0; p < trace.size(); ++p)
        trace[p] = quint8((p / 2) % 2 ? 0 : 255);
    for (qsizetype i = 0; i < samples.size(); ++i)
        trace[std::size_t(2 * i)] = quint8(samples[i]);
    return trace;
}

// Half a unit in the third significant figure.
double halfThirdFigure(double value)
{
    return 0.5 * std::pow(10.0, std::floor(std::log10(value)) - 2);
}

} // namespace

class TestMeasurements : public QObject
{
    Q_OBJECT

private slots:
    void measuresTheReceivedSamples_data();
    void measuresTheReceivedSamples();
    void measuredPositions_data();
    void measuredPositions();
    void boxText_data();
    void boxText();
};

void TestMeasurements::measuresTheReceivedSamples_data()
{
    QTest::addColumn<Samples>("samples");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<double>("mean");
    QTest::addColumn<double>("meanTolerance");
    QTest::addColumn<double>("periodPositions"); // 0: none
    // Relative; 0: right to the three figures shown.
    QTest::addColumn<double>("periodTolerance");

    // 51 and 204 are 1 V and 4 V.
    QTest::newRow("square 1-4 V, 5 periods, starting high")
            << square(200, 40, 51, 204) << 204 << 51 << 127.5 << 0.0 << 80.0 << 0.0;
    QTest::newRow("square starting low")
            << square(200, 40, 51, 204, 20) << 204 << 51 << 127.5 << 0.0 << 80.0 << 0.0;
    QTest::newRow("square high a quarter of the time")
            << square(200, 40, 51, 204, 0, 0.25) << 204 << 51 << 89.25 << 0.0 << 80.0 << 0.0;
    // 12.5 samples: 25 positions, 1.00 ms, over the widest time base;
    // 13 of every 25 samples are high.
    QTest::newRow("square 1 kHz, not a whole number of samples")
            << square(1600, 12.5, 51, 204) << 204 << 51 << 130.56 << 0.0 << 25.0 << 0.0;
    QTest::newRow("sine 4 V peak-to-peak, 40 samples a period")
            << sine(400, 40, 128, 100) << 228 << 28 << 128.0 << 0.1 << 80.0 << 0.0;
    QTest::newRow("sine, 37.5 samples a period")
            << sine(1500, 37.5, 128, 100) << 228 << 28 << 128.0 << 0.1 << 75.0 << 0.0;
    QTest::newRow("triangle 10 to 250, 60 samples a period")
            << triangle(600, 30, 10, 250) << 250 << 10 << 130.0 << 0.0 << 120.0 << 0.0;
    // Taken at the mid level alone, these edges cross it 16 times in 10
    // periods. The noise moves each crossing by a sample or so.
    QTest::newRow("slow edges with noise of 6 counts")
            << noisyTrapezoid(1400, 30, 40, 200, 6) << 206 << 34 << 120.0 << 0.01 << 280.0 << 0.01;
    QTest::newRow("one and a half periods")
            << square(60, 40, 51, 204) << 204 << 51 << 153.0 << 0.0 << 0.0 << 0.0;
    // Starting low: rising edges at samples 20, 60, and 100 for the 101st.
    QTest::newRow("two rising edges: one period")
            << square(100, 40, 51, 204, 20) << 204 << 51 << 112.2 << 0.0 << 0.0 << 0.0;
    QTest::newRow("three rising edges: two periods")
            << square(101, 40, 51, 204, 20) << 204 << 51 << 113.11 << 0.01 << 80.0 << 0.0;
    QTest::newRow("flat line") << Samples(400, 128) << 128 << 128 << 128.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("flat line with a count of noise")
            << square(400, 2, 127, 129) << 129 << 127 << 128.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("one sample") << Samples{200} << 200 << 200 << 200.0 << 0.0 << 0.0 << 0.0;
    Samples ramp;
    for (int v = 60; v <= 158; v += 2)
        ramp << v;
    QTest::newRow("ramp: the last sample counts") << ramp << 158 << 60 << 109.0 << 0.0 << 0.0 << 0.0;
}

void TestMeasurements::measuresTheReceivedSamples()
{
    QFETCH(Samples, samples);
    QFETCH(int, maximum);
    QFETCH(int, minimum);
    QFETCH(double, mean);
    QFETCH(double, meanTolerance);
    QFETCH(double, periodPositions);
    QFETCH(double, periodTolerance);

    const Sweep::Trace trace = traceOf(samples);
    const int last = 2 * int(samples.size() - 1);
    const Measurements m = measure(trace.data(), last);
    QCOMPARE(m.count, samples.size());
    QCOMPARE(m.maximum, maximum);
    QCOMPARE(m.minimum, minimum);
    QVERIFY2(std::abs(m.mean - mean) <= meanTolerance + 1e-9, qPrintable(QString::number(m.mean)));
    if (periodPositions == 0) {
        QVERIFY2(!m.period, qPrintable(QString::number(m.period.value_or(0))));
        return;
    }
    QVERIFY(m.period);
    if (periodTolerance > 0) {
        QVERIFY2(std::abs(*m.period / periodPositions - 1) <= periodTolerance,
                 qPrintable(QString::number(*m.period)));
        return;
    }
    // Right to the three figures shown, in time and in frequency.
    const double periodMs = *m.period * MillisecondsPerPosition;
    const double expectedMs = periodPositions * MillisecondsPerPosition;
    QVERIFY2(std::abs(periodMs - expectedMs) <= halfThirdFigure(expectedMs),
             qPrintable(QString::number(periodMs)));
    QVERIFY2(std::abs(1000 / periodMs - 1000 / expectedMs) <= halfThirdFigure(1000 / expectedMs),
             qPrintable(QString::number(1000 / periodMs)));
}

void TestMeasurements::measuredPositions_data()
{
    QTest::addColumn<int>("sweepPosition");
    QTest::addColumn<int>("sweepStart");
    QTest::addColumn<int>("xSpan");
    QTest::addColumn<int>("last");
    QTest::newRow("under way") << 100 << 0 << 400 << 98;
    QTest::newRow("first sample stored") << 2 << 0 << 400 << 0;
    QTest::newRow("full") << 400 << 0 << 400 << 398;
    QTest::newRow("widest, full") << 3200 << 0 << 3200 << 3198;
    QTest::newRow("after a free-running wrap") << 2 << 2 << 400 << 398;
    QTest::newRow("first sample after a free-running wrap") << 4 << 2 << 400 << 2;
    QTest::newRow("waiting for the trigger") << 0 << 0 << 400 << 398;
    QTest::newRow("waiting for the trigger, 1 ms") << 0 << 0 << 50 << 48;
}

void TestMeasurements::measuredPositions()
{
    QFETCH(int, sweepPosition);
    QFETCH(int, sweepStart);
    QFETCH(int, xSpan);
    QFETCH(int, last);
    QCOMPARE(lastMeasuredPosition(sweepPosition, sweepStart, xSpan), last);
}

void TestMeasurements::boxText_data()
{
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<double>("mean");
    QTest::addColumn<double>("periodPositions"); // 0: none
    QTest::addColumn<QString>("text");

    QTest::newRow("full scale, 3 ms")
            << 255 << 1 << 127.5 << 75.0
            << QString::fromUtf8("最大值 5.00V\n最小值 0.02V\n峰峰值 4.98V\n平均值 2.50V\n周期 3.00ms\n频率 333Hz");
    QTest::newRow("no period")
            << 128 << 128 << 128.0 << 0.0
            << QString::fromUtf8("最大值 2.51V\n最小值 2.51V\n峰峰值 0.00V\n平均值 2.51V\n周期 —\n频率 —");
    QTest::newRow("zero")
            << 0 << 0 << 0.0 << 0.0
            << QString::fromUtf8("最大值 0.00V\n最小值 0.00V\n峰峰值 0.00V\n平均值 0.00V\n周期 —\n频率 —");
    QTest::newRow("mean between counts")
            << 204 << 51 << 89.25 << 80.0
            << QString::fromUtf8("最大值 4.00V\n最小值 1.00V\n峰峰值 3.00V\n平均值 1.75V\n周期 3.20ms\n频率 313Hz");
    // The shortest period, two samples.
    QTest::newRow("0.160 ms, 6250 Hz")
            << 255 << 0 << 127.5 << 4.0
            << QString::fromUtf8("最大值 5.00V\n最小值 0.00V\n峰峰值 5.00V\n平均值 2.50V\n周期 0.160ms\n频率 6250Hz");
    QTest::newRow("0.500 ms, 2000 Hz")
            << 255 << 0 << 127.5 << 12.5
            << QString::fromUtf8("最大值 5.00V\n最小值 0.00V\n峰峰值 5.00V\n平均值 2.50V\n周期 0.500ms\n频率 2000Hz");
    // The longest, half the widest time base.
    QTest::newRow("64.0 ms, 15.6 Hz")
            << 255 << 0 << 127.5 << 1600.0
            << QString::fromUtf8("最大值 5.00V\n最小值 0.00V\n峰峰值 5.00V\n平均值 2.50V\n周期 64.0ms\n频率 15.6Hz");
    QTest::newRow("12.3 ms, 81.2 Hz")
            << 255 << 0 << 127.5 << 308.0
            << QString::fromUtf8("最大值 5.00V\n最小值 0.00V\n峰峰值 5.00V\n平均值 2.50V\n周期 12.3ms\n频率 81.2Hz");
    // 81 periods in 2024 positions: 0.9995 ms, which rounds up into the
    // next decade.
    QTest::newRow("0.9995 ms is 1.00 ms")
            << 255 << 0 << 127.5 << 2024.0 / 81
            << QString::fromUtf8("最大值 5.00V\n最小值 0.00V\n峰峰值 5.00V\n平均值 2.50V\n周期 1.00ms\n频率 1000Hz");
    QTest::newRow("99.96 Hz is 100 Hz")
            << 255 << 0 << 127.5 << 250.1
            << QString::fromUtf8("最大值 5.00V\n最小值 0.00V\n峰峰值 5.00V\n平均值 2.50V\n周期 10.0ms\n频率 100Hz");
}

void TestMeasurements::boxText()
{
    QFETCH(int, maximum);
    QFETCH(int, minimum);
    QFETCH(double, mean);
    QFETCH(double, periodPositions);
    QFETCH(QString, text);
    Measurements m;
    m.count = 1;
    m.maximum = maximum;
    m.minimum = minimum;
    m.mean = mean;
    if (periodPositions > 0)
        m.period = periodPositions;
    QCOMPARE(measurementBoxText(m), text);
}

QTEST_APPLESS_MAIN(TestMeasurements)
#include "tst_measurements.moc"
