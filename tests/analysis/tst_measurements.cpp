// The measurement box's figures from a stored trace, and its text.
#include "analysis/measurements.h"
#include "analysis/sweepfigures.h"
#include "acquisition/sweep.h"
#include "window/measurementtext.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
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

// startCycles: how far into a cycle the first sample is (0.75: the trough).
Samples sine(int count, double periodSamples, int mid, int amplitude, double startCycles = 0)
{
    Samples samples;
    for (int i = 0; i < count; ++i)
        samples << int(std::lround(mid + amplitude * std::sin(2 * M_PI * (i / periodSamples + startCycles))));
    return samples;
}

// A pulse train of whole samples: each period rises from low to high over
// edge samples, stays high until duty of the period has passed since the
// rise began, falls over edge samples and stays low; it crosses the mid
// level after half an edge each way, so the duty cycle is exactly duty. An
// edge of 1 is a step from one sample to the next. The first sample is
// start samples into a period.
Samples pulses(int count, int periodSamples, double duty, int edge, int low, int high, int start = 0)
{
    const double highFor = duty * periodSamples;
    Samples samples;
    for (int i = 0; i < count; ++i) {
        const double t = (i + start) % periodSamples;
        double v = low;
        if (t < edge)
            v = low + (high - low) * t / edge;
        else if (t <= highFor)
            v = high;
        else if (t < highFor + edge)
            v = high - (high - low) * (t - highFor) / edge;
        samples << int(std::lround(v));
    }
    return samples;
}

// Every sample moved by up to noise counts either way, the same on every run.
Samples withNoise(Samples samples, int noise)
{
    QRandomGenerator random(2024);
    for (int &v : samples)
        v = std::clamp(v + random.bounded(-noise, noise + 1), 0, 255);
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

// What a wave was made with, in plot positions and sample units; 0 for a
// time or duty cycle that cannot be had.
struct Figures
{
    int cycles = 0;
    double period = 0;
    double dutyCycle = 0;
    double riseTime = 0;
    double fallTime = 0;
    double mean = 0;
    double rms = 0;
};

// How close each measured figure must come to it.
struct Tolerances
{
    double period = 0.001; // relative
    double dutyCycle = 0.002;
    double edge = 0.05;  // positions
    double level = 0.05; // counts, for the mean and the rms
};

// 10 % to 90 % of a sine's swing: asin(0.8) either side of the mid level.
double sineEdge(double periodSamples)
{
    return 2 * periodSamples * std::asin(0.8) / M_PI;
}

} // namespace

Q_DECLARE_METATYPE(Figures)
Q_DECLARE_METATYPE(Tolerances)

class TestMeasurements : public QObject
{
    Q_OBJECT

private slots:
    void measuresTheReceivedSamples_data();
    void measuresTheReceivedSamples();
    void figuresOfGeneratedWaves_data();
    void figuresOfGeneratedWaves();
    void measuredPositions_data();
    void measuredPositions();
    void boxText_data();
    void boxText();
    void boxTextWithoutSamples();
    void figuresInTheirUnits();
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
    // One whole cycle is enough for a period; the mean is over the whole
    // cycles.
    QTest::newRow("two rising edges: one period")
            << square(100, 40, 51, 204, 20) << 204 << 51 << 127.5 << 0.0 << 80.0 << 0.0;
    QTest::newRow("three rising edges: two periods")
            << square(101, 40, 51, 204, 20) << 204 << 51 << 127.5 << 0.0 << 80.0 << 0.0;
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
    const Measurements m = measure(trace.data(), {0, last});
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

void TestMeasurements::figuresOfGeneratedWaves_data()
{
    QTest::addColumn<Samples>("samples");
    QTest::addColumn<Figures>("made");
    QTest::addColumn<Tolerances>("within");

    // 51 and 204 are 1 V and 4 V. A step from one sample to the next crosses
    // 10 % and 90 % of it 0.8 samples (1.6 positions) apart.
    const Tolerances exact;
    QTest::newRow("square 50 %, 40 samples a period: 4 of them whole")
            << pulses(200, 40, 0.5, 1, 51, 204) << Figures{4, 80, 0.5, 1.6, 1.6, 127.5, 148.689} << exact;
    QTest::newRow("duty cycle 10 %")
            << pulses(200, 40, 0.1, 1, 51, 204) << Figures{4, 80, 0.1, 1.6, 1.6, 66.3, 80.638} << exact;
    QTest::newRow("duty cycle 90 %")
            << pulses(200, 40, 0.9, 1, 51, 204) << Figures{4, 80, 0.9, 1.6, 1.6, 188.7, 194.202} << exact;
    // Edges of 10 samples, 16 positions from 10 % to 90 %; over the widest
    // time base. The samples are rounded to whole counts.
    QTest::newRow("square with slow edges, 80 samples a period")
            << pulses(1600, 80, 0.5, 10, 51, 204) << Figures{19, 160, 0.5, 16, 16, 127.5, 145.372}
            << Tolerances{0.001, 0.002, 0.2, 0.5};
    // Up to 6 counts of noise on every sample: the levels, and so the
    // 10 % and 90 % marks, move by as much.
    QTest::newRow("noisy square")
            << withNoise(pulses(200, 40, 0.5, 1, 51, 204), 6) << Figures{4, 80, 0.5, 1.6, 1.6, 127.5, 148.689}
            << Tolerances{0.005, 0.01, 0.3, 1.0};
    // Rounded to whole counts, each crossing moves by up to a tenth of a
    // sample.
    QTest::newRow("sine 4 V peak-to-peak, 40 samples a period")
            << sine(400, 40, 128, 100) << Figures{8, 80, 0.5, sineEdge(40), sineEdge(40), 128, 146.233}
            << Tolerances{0.001, 0.002, 0.2, 0.1};
    QTest::newRow("sine, 37.5 samples a period")
            << sine(1500, 37.5, 128, 100) << Figures{38, 75, 0.5, sineEdge(37.5), sineEdge(37.5), 128, 146.233}
            << Tolerances{0.001, 0.002, 0.2, 0.1};
    QTest::newRow("triangle 10 to 250, 60 samples a period")
            << triangle(600, 30, 10, 250) << Figures{9, 120, 0.5, 48, 48, 130, 147.309}
            << Tolerances{0.001, 0.002, 0.05, 0.5};
    // A sweep of 200 samples: two and a half periods of 80, two whole
    // cycles from the first rise to the last; 6.40 ms at 0.04 ms a position.
    QTest::newRow("square, two and a half cycles on screen")
            << pulses(200, 80, 0.5, 1, 51, 204) << Figures{2, 160, 0.5, 1.6, 1.6, 127.5, 148.689} << exact;
    // Two periods of 100 from the bottom: rising through the mid level at
    // samples 25 and 125, one whole cycle between them.
    QTest::newRow("triangle, two cycles on screen")
            << triangle(200, 50, 10, 210) << Figures{1, 200, 0.5, 80, 80, 110, 124.231}
            << Tolerances{0.001, 0.002, 0.05, 0.5};
    // From the trough: rising through the mid level at samples 10 and 50.
    QTest::newRow("one and a half cycles of a sine: one whole")
            << sine(60, 40, 128, 100, 0.75) << Figures{1, 80, 0.5, sineEdge(40), sineEdge(40), 128, 146.233}
            << Tolerances{0.003, 0.005, 0.2, 0.5};
    // From the top: falling at 19.5, rising at 39.5, then high to the end.
    // Without a whole cycle the mean and rms are over every sample.
    QTest::newRow("one and a half cycles of a square: none whole")
            << pulses(60, 40, 0.5, 1, 51, 204, 1) << Figures{0, 0, 0, 1.6, 1.6, 153, 169.148} << exact;
    QTest::newRow("flat") << Samples(400, 128) << Figures{0, 0, 0, 0, 0, 128, 128} << exact;
    QTest::newRow("one sample") << Samples{200} << Figures{0, 0, 0, 0, 0, 200, 200} << exact;
}

void TestMeasurements::figuresOfGeneratedWaves()
{
    QFETCH(Samples, samples);
    QFETCH(Figures, made);
    QFETCH(Tolerances, within);

    const Sweep::Trace trace = traceOf(samples);
    const Measurements m = measure(trace.data(), {0, 2 * int(samples.size() - 1)});
    const auto isNear = [](std::optional<double> measured, double expected, double tolerance) {
        if (expected == 0)
            return !measured;
        return measured && std::abs(*measured - expected) <= tolerance;
    };
    const auto shown = [](std::optional<double> value) {
        return value ? QByteArray::number(*value, 'g', 8) : QByteArray("none");
    };
    QCOMPARE(m.count, samples.size());
    QCOMPARE(m.cycles, made.cycles);
    QVERIFY2(isNear(m.period, made.period, made.period * within.period), shown(m.period).constData());
    QVERIFY2(isNear(m.dutyCycle, made.dutyCycle, within.dutyCycle), shown(m.dutyCycle).constData());
    QVERIFY2(isNear(m.riseTime, made.riseTime, within.edge), shown(m.riseTime).constData());
    QVERIFY2(isNear(m.fallTime, made.fallTime, within.edge), shown(m.fallTime).constData());
    QVERIFY2(std::abs(m.mean - made.mean) <= within.level, shown(m.mean).constData());
    QVERIFY2(std::abs(m.rms - made.rms) <= within.level, shown(m.rms).constData());
}

void TestMeasurements::measuredPositions_data()
{
    QTest::addColumn<int>("sweepPosition");
    QTest::addColumn<int>("sweepStart");
    QTest::addColumn<int>("xSpan");
    QTest::addColumn<int>("first"); // -1: none
    QTest::addColumn<int>("last");
    QTest::newRow("under way") << 100 << 0 << 400 << 0 << 98;
    QTest::newRow("first sample stored") << 2 << 0 << 400 << 0 << 0;
    QTest::newRow("full") << 400 << 0 << 400 << 0 << 398;
    QTest::newRow("widest, full") << 3200 << 0 << 3200 << 0 << 3198;
    // The first sample of a later sweep also wrote the midpoint before it.
    QTest::newRow("first sample after a free-running wrap") << 4 << 2 << 400 << 1 << 2;
    QTest::newRow("later sweep, full") << 400 << 2 << 400 << 1 << 398;
    // The plot is bare: nothing of the sweep before is on it.
    QTest::newRow("just after a free-running wrap") << 2 << 2 << 400 << -1 << -1;
    QTest::newRow("waiting for the trigger") << 0 << 0 << 400 << -1 << -1;
    QTest::newRow("waiting for the trigger, 1 ms") << 0 << 0 << 50 << -1 << -1;
    // A narrower time base shows only the start of what was written.
    QTest::newRow("written past a narrower time base") << 1002 << 2 << 400 << 1 << 400;
    QTest::newRow("a wider time base") << 268 << 2 << 1600 << 1 << 266;
}

void TestMeasurements::measuredPositions()
{
    QFETCH(int, sweepPosition);
    QFETCH(int, sweepStart);
    QFETCH(int, xSpan);
    QFETCH(int, first);
    QFETCH(int, last);
    // The sweep brought there by bytes: a free-running wrap for a later
    // sweep, under a span wide enough, then the time base of the row.
    Sweep sweep;
    const int wide = std::max(sweepPosition, xSpan);
    sweep.setXSpan(wide);
    const int bytes = sweepStart == 0 ? sweepPosition / 2 : wide / 2 + 1 + (sweepPosition - 2) / 2;
    sweep.take(QByteArray(bytes, char(100)));
    sweep.setXSpan(xSpan);
    QCOMPARE(sweep.position(), sweepPosition);
    QCOMPARE(sweep.sweepStart(), sweepStart);
    const TraceRange written = sweep.writtenPositions();
    Sweep::Trace trace;
    trace.fill(255);
    if (first < 0) {
        QVERIFY2(written.isEmpty(), qPrintable(QStringLiteral("%1..%2").arg(written.first).arg(written.last)));
        QCOMPARE(measure(trace.data(), written).count, 0);
        return;
    }
    QCOMPARE(written.first, first);
    QCOMPARE(written.last, last);
    // The measurements take the samples among them: none from before.
    for (int p = first; p <= last; ++p)
        trace[std::size_t(p)] = 51;
    const Measurements m = measure(trace.data(), written);
    QCOMPARE(m.count, (last - (first + first % 2)) / 2 + 1);
    QCOMPARE(m.maximum, 51);
}

void TestMeasurements::boxText_data()
{
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<double>("mean");
    QTest::addColumn<double>("periodPositions"); // 0: none
    QTest::addColumn<double>("dutyCycle");       // 0: none
    QTest::addColumn<double>("risePositions");   // 0: none
    QTest::addColumn<double>("fallPositions");   // 0: none
    QTest::addColumn<double>("rms");
    QTest::addColumn<int>("cycles");
    QTest::addColumn<double>("millisecondsPerUnit");
    QTest::addColumn<QString>("text");

    // Each figure as the first six lines show theirs; the cycles last.
    QTest::newRow("full scale, 3 ms")
            << 255 << 1 << 127.5 << 75.0 << 0.5 << 1.6 << 2.0 << 180.3 << 4 << MillisecondsPerPosition
            << QString::fromUtf8("最大值 5.00V\n最小值 0.02V\n峰峰值 4.98V\n平均值 2.50V\n周期 3.00ms\n频率 333Hz\n"
                                 "占空比 50.0%\n上升时间 0.0640ms\n下降时间 0.0800ms\n有效值 3.54V\n4 个周期");
    QTest::newRow("no period")
            << 128 << 128 << 128.0 << 0.0 << 0.0 << 0.0 << 0.0 << 128.0 << 0 << MillisecondsPerPosition
            << QString::fromUtf8("最大值 2.51V\n最小值 2.51V\n峰峰值 0.00V\n平均值 2.51V\n周期 —（不足一个周期）\n"
                                 "频率 —（不足一个周期）\n占空比 —（不足一个周期）\n上升时间 —（无上升沿）\n"
                                 "下降时间 —（无下降沿）\n有效值 2.51V");
    QTest::newRow("zero")
            << 0 << 0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0 << MillisecondsPerPosition
            << QString::fromUtf8("最大值 0.00V\n最小值 0.00V\n峰峰值 0.00V\n平均值 0.00V\n周期 —（不足一个周期）\n"
                                 "频率 —（不足一个周期）\n占空比 —（不足一个周期）\n上升时间 —（无上升沿）\n"
                                 "下降时间 —（无下降沿）\n有效值 0.00V");
    // Half a cycle: one edge of each kind, no period.
    QTest::newRow("edges without a whole cycle")
            << 204 << 51 << 153.0 << 0.0 << 0.0 << 1.6 << 1.6 << 169.15 << 0 << MillisecondsPerPosition
            << QString::fromUtf8("最大值 4.00V\n最小值 1.00V\n峰峰值 3.00V\n平均值 3.00V\n周期 —（不足一个周期）\n"
                                 "频率 —（不足一个周期）\n占空比 —（不足一个周期）\n上升时间 0.0640ms\n"
                                 "下降时间 0.0640ms\n有效值 3.32V");
    QTest::newRow("mean between counts")
            << 204 << 51 << 89.25 << 80.0 << 0.25 << 1.6 << 1.6 << 111.15 << 3 << MillisecondsPerPosition
            << QString::fromUtf8("最大值 4.00V\n最小值 1.00V\n峰峰值 3.00V\n平均值 1.75V\n周期 3.20ms\n频率 313Hz\n"
                                 "占空比 25.0%\n上升时间 0.0640ms\n下降时间 0.0640ms\n有效值 2.18V\n3 个周期");
    // The shortest period, two samples.
    QTest::newRow("0.160 ms, 6250 Hz")
            << 255 << 0 << 127.5 << 4.0 << 0.5 << 1.6 << 1.6 << 180.3 << 1 << MillisecondsPerPosition
            << QString::fromUtf8("最大值 5.00V\n最小值 0.00V\n峰峰值 5.00V\n平均值 2.50V\n周期 0.160ms\n频率 6250Hz\n"
                                 "占空比 50.0%\n上升时间 0.0640ms\n下降时间 0.0640ms\n有效值 3.54V\n1 个周期");
    QTest::newRow("0.500 ms, 2000 Hz")
            << 255 << 0 << 127.5 << 12.5 << 1.0 / 3 << 3.2 << 1.6 << 180.3 << 127 << MillisecondsPerPosition
            << QString::fromUtf8("最大值 5.00V\n最小值 0.00V\n峰峰值 5.00V\n平均值 2.50V\n周期 0.500ms\n频率 2000Hz\n"
                                 "占空比 33.3%\n上升时间 0.128ms\n下降时间 0.0640ms\n有效值 3.54V\n127 个周期");
    // The longest, half the widest time base.
    QTest::newRow("64.0 ms, 15.6 Hz")
            << 255 << 0 << 127.5 << 1600.0 << 0.9995 << 400.0 << 1234.0 << 180.3 << 1 << MillisecondsPerPosition
            << QString::fromUtf8("最大值 5.00V\n最小值 0.00V\n峰峰值 5.00V\n平均值 2.50V\n周期 64.0ms\n频率 15.6Hz\n"
                                 "占空比 100%\n上升时间 16.0ms\n下降时间 49.4ms\n有效值 3.54V\n1 个周期");
    QTest::newRow("12.3 ms, 81.2 Hz")
            << 255 << 0 << 127.5 << 308.0 << 0.01234 << 1.6 << 1.6 << 180.3 << 5 << MillisecondsPerPosition
            << QString::fromUtf8("最大值 5.00V\n最小值 0.00V\n峰峰值 5.00V\n平均值 2.50V\n周期 12.3ms\n频率 81.2Hz\n"
                                 "占空比 1.23%\n上升时间 0.0640ms\n下降时间 0.0640ms\n有效值 3.54V\n5 个周期");
    // 81 periods in 2024 positions: 0.9995 ms, which rounds up into the
    // next decade.
    QTest::newRow("0.9995 ms is 1.00 ms")
            << 255 << 0 << 127.5 << 2024.0 / 81 << 0.5 << 1.6 << 1.6 << 180.3 << 81 << MillisecondsPerPosition
            << QString::fromUtf8("最大值 5.00V\n最小值 0.00V\n峰峰值 5.00V\n平均值 2.50V\n周期 1.00ms\n频率 1000Hz\n"
                                 "占空比 50.0%\n上升时间 0.0640ms\n下降时间 0.0640ms\n有效值 3.54V\n81 个周期");
    QTest::newRow("99.96 Hz is 100 Hz")
            << 255 << 0 << 127.5 << 250.1 << 0.5 << 1.6 << 1.6 << 180.3 << 6 << MillisecondsPerPosition
            << QString::fromUtf8("最大值 5.00V\n最小值 0.00V\n峰峰值 5.00V\n平均值 2.50V\n周期 10.0ms\n频率 100Hz\n"
                                 "占空比 50.0%\n上升时间 0.0640ms\n下降时间 0.0640ms\n有效值 3.54V\n6 个周期");
    // Another time per plot position: a sample every 0.52 ms (10 bits at
    // 19200 baud); 80 samples a period.
    QTest::newRow("times follow the time per position")
            << 255 << 0 << 127.5 << 160.0 << 0.5 << 1.6 << 16.0 << 180.3 << 2 << 10.0 / 19200 * 1000 / 2
            << QString::fromUtf8("最大值 5.00V\n最小值 0.00V\n峰峰值 5.00V\n平均值 2.50V\n周期 41.7ms\n频率 24.0Hz\n"
                                 "占空比 50.0%\n上升时间 0.417ms\n下降时间 4.17ms\n有效值 3.54V\n2 个周期");
}

void TestMeasurements::boxText()
{
    QFETCH(int, maximum);
    QFETCH(int, minimum);
    QFETCH(double, mean);
    QFETCH(double, periodPositions);
    QFETCH(double, dutyCycle);
    QFETCH(double, risePositions);
    QFETCH(double, fallPositions);
    QFETCH(double, rms);
    QFETCH(int, cycles);
    QFETCH(double, millisecondsPerUnit);
    QFETCH(QString, text);
    Measurements m;
    m.count = 1;
    m.maximum = maximum;
    m.minimum = minimum;
    m.mean = mean;
    m.rms = rms;
    m.cycles = cycles;
    if (periodPositions > 0)
        m.period = periodPositions;
    if (dutyCycle > 0)
        m.dutyCycle = dutyCycle;
    if (risePositions > 0)
        m.riseTime = risePositions;
    if (fallPositions > 0)
        m.fallTime = fallPositions;
    QCOMPARE(measurementBoxText(m, millisecondsPerUnit), text);
}

void TestMeasurements::boxTextWithoutSamples()
{
    // Every figure says why it is missing.
    QCOMPARE(measurementBoxText(Measurements{}, MillisecondsPerPosition),
             QString::fromUtf8("最大值 —（无采样）\n最小值 —（无采样）\n峰峰值 —（无采样）\n平均值 —（无采样）\n"
                               "周期 —（无采样）\n频率 —（无采样）\n占空比 —（无采样）\n上升时间 —（无采样）\n"
                               "下降时间 —（无采样）\n有效值 —（无采样）"));
}

void TestMeasurements::figuresInTheirUnits()
{
    using Missing = SweepFigures::Missing;
    // A whole cycle, both edges: 80 positions at 0.04 ms are 3.2 ms.
    Measurements m;
    m.count = 200;
    m.maximum = 204;
    m.minimum = 51;
    m.mean = 127.5;
    m.rms = 102;
    m.cycles = 4;
    m.period = 80;
    m.dutyCycle = 0.25;
    m.riseTime = 5;
    m.fallTime = 10;
    SweepFigures f = sweepFigures(m, MillisecondsPerPosition);
    QCOMPARE(*f.of(Figure::Period), 3.2);
    QCOMPARE(*f.of(Figure::Frequency), 312.5);
    QCOMPARE(*f.of(Figure::Maximum), 4.0);
    QCOMPARE(*f.of(Figure::Minimum), 1.0);
    QCOMPARE(*f.of(Figure::PeakToPeak), 3.0);
    QCOMPARE(*f.of(Figure::Mean), 2.5);
    QCOMPARE(*f.of(Figure::Rms), 2.0);
    QCOMPARE(*f.of(Figure::DutyCycle), 25.0);
    QCOMPARE(*f.of(Figure::RiseTime), 0.2);
    QCOMPARE(*f.of(Figure::FallTime), 0.4);
    for (int i = 0; i < FigureCount; ++i)
        QCOMPARE(f.whyNot(Figure(i)), Missing::None);

    // No cycle and no edges: the levels stay, the rest says why not.
    m.period.reset();
    m.dutyCycle.reset();
    m.riseTime.reset();
    m.fallTime.reset();
    f = sweepFigures(m, MillisecondsPerPosition);
    QVERIFY(f.of(Figure::Mean));
    for (Figure figure : {Figure::Period, Figure::Frequency, Figure::DutyCycle})
        QCOMPARE(f.whyNot(figure), Missing::NoWholeCycle);
    QCOMPARE(f.whyNot(Figure::RiseTime), Missing::NoRisingEdge);
    QCOMPARE(f.whyNot(Figure::FallTime), Missing::NoFallingEdge);
    QVERIFY(!f.of(Figure::FallTime));

    // Nothing measured: nothing at all.
    f = sweepFigures(Measurements{}, MillisecondsPerPosition);
    for (int i = 0; i < FigureCount; ++i) {
        QVERIFY(!f.of(Figure(i)));
        QCOMPARE(f.whyNot(Figure(i)), Missing::NoSamples);
    }
}

QTEST_APPLESS_MAIN(TestMeasurements)
#include "tst_measurements.moc"
