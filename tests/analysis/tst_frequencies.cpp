// The magnitude spectrum of generated waves, and the whole sweeps kept while
// a block runs on into the next one.
#include "analysis/frequencies.h"
#include "acquisition/intake.h"
#include "common/fullscale.h"

#include <QRandomGenerator>
#include <QTest>

#include <cmath>

namespace {

// 1000 / 0.08 gives 12,500 samples a second, so the highest frequency a spectrum shows is 6,250
// Hz, and a transform of 3,200 points has bins of 3.90625 Hz.
constexpr double IntervalMs = 0.08; // 12.5 kHz

using Samples = std::vector<quint8>;

// Rounds first and then clamps in long, before the narrowing cast: 260.2 becomes 260 and then 255,
// where a bare cast would wrap it to 4.
quint8 clampedSample(double value)
{
    return quint8(std::clamp<long>(std::lround(value), 0, 255));
}

// The start phase of 0.3 rad keeps the samples off the zeros: at 0.25 cycles per sample the sine
// would otherwise read 0, +A, 0, -A around mid. A count of 0 gives an empty sweep.
Samples sine(int count, double cyclesPerSample, double mid, double amplitude)
{
    Samples s;
    for (int i = 0; i < count; ++i)
        s.push_back(clampedSample(mid + amplitude * std::sin(2 * M_PI * cyclesPerSample * i + 0.3)));
    return s;
}

// Each period starts high and turns low at its half: with 50 samples a period, samples 0 to 24 are
// high and 25 to 49 low.
Samples square(int count, double periodSamples, int low, int high)
{
    Samples s;
    for (int i = 0; i < count; ++i)
        s.push_back(quint8(std::fmod(i, periodSamples) < periodSamples / 2 ? high : low));
    return s;
}

// The level a sine of this amplitude (sample units) has in dBV.
double sineDbv(double amplitude)
{
    // A level in dBV is relative to 1 V rms, and the rms of a sine is its amplitude over the
    // square root of 2.
    return 20 * std::log10(fullscale::volts(amplitude) / std::sqrt(2.0));
}

// The highest level within a bin either side of hz.
double levelNear(const Spectrum &s, double hz)
{
    // dbv has no DC entry, so entry i stands at i + 1 bins: 500 Hz in bins of 3.90625 Hz is bin
    // 128, held at index 127.
    const int centre = int(std::lround(hz / s.binHz)) - 1;
    double level = Spectrum::FloorDbv;
    for (int i = std::max(0, centre - 1); i <= std::min(int(s.dbv.size()) - 1, centre + 1); ++i)
        level = std::max(level, s.dbv[std::size_t(i)]);
    return level;
}

} // namespace

// Qt Test runs a slot with a _data partner once per row, and QFETCH finds the columns by name and
// type, so a column and its fetch must change together. The expected frequencies and levels are
// worked out from the parameters of the generated wave, not from stored spectra. No state passes
// from one slot to the next.
class TestSpectrum : public QObject
{
    Q_OBJECT

private slots:
    void sinePeak_data();
    void sinePeak();
    void peakReadBetweenBins_data();
    void peakReadBetweenBins();
    void analyserTakesSweepsOfAnySize();
    void squareOddHarmonics_data();
    void squareOddHarmonics();
    void offsetTakenOff();
    void noClearPeak_data();
    void noClearPeak();
    void tooFewSamples_data();
    void tooFewSamples();
    void axis();
    void receivedSamplesAreTheEvenPositions_data();
    void receivedSamplesAreTheEvenPositions();
    void fullSweepsNoted_data();
    void fullSweepsNoted();
};

// bin / size is the sine's cycles per sample: bin 40 of 3,200 is 0.0125, or 156.25 Hz at 12.5 kHz.
// A bin of 40.5 lies midway between two entries, where neither of them sits on the top of the
// peak.
void TestSpectrum::sinePeak_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("bin"); // the sine's frequency in bins of the padded transform
    QTest::addColumn<double>("amplitude");
    QTest::addColumn<int>("size"); // the padded transform's
    QTest::newRow("full sweep, on a bin") << 1600 << 40.0 << 100.0 << 3200;
    QTest::newRow("full sweep, between two bins") << 1600 << 40.5 << 100.0 << 3200;
    QTest::newRow("full sweep, a quarter off") << 1600 << 300.25 << 60.0 << 3200;
    QTest::newRow("200 samples, on a bin") << 200 << 25.0 << 120.0 << 400;
    QTest::newRow("200 samples, between two bins") << 200 << 25.5 << 120.0 << 400;
    // 1,998 is no fast size; 2,000 is.
    QTest::newRow("odd count, between two bins") << 999 << 100.5 << 50.0 << 2000;
    QTest::newRow("few samples") << 25 << 6.5 << 100.0 << 50;
    // Smaller still, rounding to whole samples moves the level by more.
    QTest::newRow("small sine") << 1600 << 80.5 << 12.0 << 3200;
}

void TestSpectrum::sinePeak()
{
    QFETCH(int, count);
    QFETCH(double, bin);
    QFETCH(double, amplitude);
    QFETCH(int, size);
    const Spectrum s = spectrumOf(sine(count, bin / size, 127.5, amplitude), IntervalMs);
    QCOMPARE(s.transformSize, size);
    QVERIFY(s.transformSize >= 2 * count);
    const double hz = bin * s.binHz;
    QVERIFY(s.peak);
    QVERIFY2(std::abs(s.peak->hz - hz) <= s.binHz, qPrintable(QString::number(s.peak->hz)));
    QVERIFY2(std::abs(s.peak->dbv - sineDbv(amplitude)) <= 0.5,
             qPrintable(QStringLiteral("%1 dBV for %2").arg(s.peak->dbv).arg(sineDbv(amplitude))));
}

void TestSpectrum::peakReadBetweenBins_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("intervalMs");
    QTest::addColumn<double>("hz");
    QTest::addColumn<double>("amplitude"); // sample units
    // The start-up sweep: bins of 31.25 Hz, the sine 0.39 of one above the
    // nearest bin (531.25 Hz).
    QTest::newRow("543.5 Hz, the start-up sweep") << 200 << 0.08 << 543.5 << 100.0;
    // 1,578.125 Hz is 50.5 bins of 31.25 Hz, the farthest a sine can be from a bin.
    QTest::newRow("half a bin, the start-up sweep") << 200 << 0.08 << 1578.125 << 100.0;
    QTest::newRow("a quarter of a bin, 199 samples") << 199 << 0.08 << 2507.8125 << 80.0;
    QTest::newRow("half a bin, a full sweep") << 1600 << 0.08 << 1001.953125 << 100.0;
    QTest::newRow("near the top, a full sweep") << 1600 << 0.08 << 6101.3 << 60.0;
    QTest::newRow("a small sine") << 1600 << 0.08 << 777.7 << 20.0;
    QTest::newRow("seven bins above DC") << 200 << 0.08 << 218.0 << 100.0;
    QTest::newRow("1 ms a sample, 999 samples") << 999 << 1.0 << 37.3 << 120.0;
    QTest::newRow("few samples") << 64 << 0.08 << 2031.0 << 100.0;
}

void TestSpectrum::peakReadBetweenBins()
{
    QFETCH(int, count);
    QFETCH(double, intervalMs);
    QFETCH(double, hz);
    QFETCH(double, amplitude);
    const double cyclesPerSample = hz * intervalMs / 1000;
    const Spectrum s = spectrumOf(sine(count, cyclesPerSample, 127.5, amplitude), intervalMs);
    QVERIFY(s.peak);
    // Half a percent of 543.5 Hz is 2.7 Hz, while the nearest bin is 12.25 Hz away: for that row
    // naming the strongest bin is not enough, and the peak has to be placed between bins.
    QVERIFY2(std::abs(s.peak->hz - hz) <= 0.005 * hz,
             qPrintable(QStringLiteral("%1 Hz for %2 Hz, bins of %3 Hz").arg(s.peak->hz).arg(hz).arg(s.binHz)));
    QVERIFY2(std::abs(s.peak->dbv - sineDbv(amplitude)) <= 0.2,
             qPrintable(QStringLiteral("%1 dBV for %2").arg(s.peak->dbv).arg(sineDbv(amplitude))));
}

void TestSpectrum::analyserTakesSweepsOfAnySize()
{
    // One analyser for sweeps that grow, shrink and come back (999 and
    // 1,000 samples share a transform size): each spectrum as a fresh one.
    SpectrumAnalyser analyser;
    // The order matters: 999 samples follow 1,000 at the same transform size, where anything kept
    // by size but dependent on the count would go stale, and 15 samples, too few for a spectrum,
    // follow a sweep whose peak must not linger.
    const std::vector<Samples> sweeps = {
            sine(1000, 0.05, 128, 100), sine(999, 0.12, 128, 60), sine(1600, 0.3, 128, 30),
            sine(200, 0.07, 128, 90),   sine(999, 0.2, 128, 40),  sine(1000, 0.05, 128, 100),
            sine(15, 0.2, 128, 90),     sine(16, 0.2, 128, 90),
    };
    for (const Samples &sweep : sweeps) {
        const Spectrum kept = analyser.of(sweep, IntervalMs);
        const Spectrum fresh = spectrumOf(sweep, IntervalMs);
        QCOMPARE(kept.transformSize, fresh.transformSize);
        QCOMPARE(kept.dbv, fresh.dbv);
        QCOMPARE(bool(kept.peak), bool(fresh.peak));
        if (kept.peak) {
            QCOMPARE(kept.peak->hz, fresh.peak->hz);
            QCOMPARE(kept.peak->dbv, fresh.peak->dbv);
        }
    }
}

void TestSpectrum::squareOddHarmonics_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("period"); // in samples
    QTest::newRow("25 periods of 64") << 1600 << 64.0;
    QTest::newRow("periods of 50, a fundamental off the bins") << 1600 << 50.0;
    QTest::newRow("200 samples, periods of 40") << 200 << 40.0;
}

void TestSpectrum::squareOddHarmonics()
{
    QFETCH(int, count);
    QFETCH(double, period);
    const Spectrum s = spectrumOf(square(count, period, 28, 228), IntervalMs);
    const double fundamentalHz = 1000 / IntervalMs / period;
    QVERIFY(s.peak);
    QVERIFY(std::abs(s.peak->hz - fundamentalHz) <= s.binHz);
    // A square of amplitude 100 has a fundamental of 4/π · 100.
    QVERIFY(std::abs(s.peak->dbv - sineDbv(400 / M_PI)) <= 1);
    // Harmonic n of a square has 1/n of the fundamental's amplitude, so the third is expected 9.54
    // dB and the fifth 13.98 dB below the peak.
    const double third = levelNear(s, 3 * fundamentalHz) - s.peak->dbv;
    const double fifth = levelNear(s, 5 * fundamentalHz) - s.peak->dbv;
    QVERIFY2(std::abs(third - 20 * std::log10(1.0 / 3)) <= 1, qPrintable(QString::number(third)));
    QVERIFY2(std::abs(fifth - 20 * std::log10(1.0 / 5)) <= 1, qPrintable(QString::number(fifth)));
    // The even harmonics of a square with half its period high are absent.
    QVERIFY(levelNear(s, 2 * fundamentalHz) < s.peak->dbv - 30);
}

void TestSpectrum::offsetTakenOff()
{
    // Runs from 30 to 90, and from 180 to 240 once raised by 150, so neither copy is clamped or
    // wraps and the two differ by a constant alone.
    const Samples low = sine(1600, 0.02, 60, 30);
    Samples high = low;
    for (quint8 &v : high)
        v = quint8(v + 150);
    const Spectrum a = spectrumOf(low, IntervalMs);
    const Spectrum b = spectrumOf(high, IntervalMs);
    QCOMPARE(a.dbv.size(), b.dbv.size());
    for (std::size_t i = 0; i < a.dbv.size(); ++i)
        QVERIFY2(std::abs(a.dbv[i] - b.dbv[i]) < 1e-3, qPrintable(QString::number(i)));
    // What the offset leaves at the lowest bins is far below the sine.
    QVERIFY(b.dbv.front() < b.peak->dbv - 40);
}

void TestSpectrum::noClearPeak_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("noise"); // uniform, ± this many sample units
    QTest::newRow("flat at 0") << 1600 << 0 << 0;
    QTest::newRow("flat at mid") << 1600 << 128 << 0;
    QTest::newRow("flat at full scale") << 16 << 255 << 0;
    QTest::newRow("white noise") << 1600 << 128 << 40;
    QTest::newRow("white noise, a short sweep") << 200 << 128 << 40;
}

void TestSpectrum::noClearPeak()
{
    QFETCH(int, count);
    QFETCH(int, level);
    QFETCH(int, noise);
    QRandomGenerator random(7);
    Samples s;
    // bounded leaves its upper end out, so noise + 1 makes the range symmetric: 88 to 168 for 128
    // ± 40. Without noise it is not called, and the sweep is perfectly flat.
    for (int i = 0; i < count; ++i)
        s.push_back(clampedSample(level + (noise ? random.bounded(-noise, noise + 1) : 0)));
    const Spectrum spectrum = spectrumOf(s, IntervalMs);
    // Enough samples and a filled spectrum are checked first, so the absent peak is a judgement on
    // the levels and not a sign of too little data.
    QVERIFY(!spectrum.tooFewSamples());
    QVERIFY(!spectrum.dbv.empty());
    QVERIFY(!spectrum.peak);
}

void TestSpectrum::tooFewSamples_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("tooFew");
    QTest::newRow("none") << 0 << true;
    QTest::newRow("one") << 1 << true;
    QTest::newRow("15") << 15 << true;
    QTest::newRow("16") << 16 << false;
}

void TestSpectrum::tooFewSamples()
{
    QFETCH(int, count);
    QFETCH(bool, tooFew);
    // At a quarter of a cycle per sample the 16-sample sweep holds four whole cycles, enough for a
    // peak.
    const Spectrum s = spectrumOf(sine(count, 0.25, 128, 100), IntervalMs);
    QCOMPARE(s.count, count);
    QCOMPARE(s.tooFewSamples(), tooFew);
    QCOMPARE(s.dbv.empty(), tooFew);
    QCOMPARE(bool(s.peak), !tooFew);
}

void TestSpectrum::axis()
{
    // From the time per sample: half of 12.5 kHz at the top, no DC bin.
    const Spectrum s = spectrumOf(sine(1600, 0.1, 128, 50), IntervalMs);
    QCOMPARE(s.transformSize, 3200);
    QCOMPARE(int(s.dbv.size()), 1600);
    QCOMPARE(s.frequencyOf(0), 12500.0 / 3200);
    QCOMPARE(s.nyquistHz(), 6250.0);
    QCOMPARE(s.frequencyOf(int(s.dbv.size()) - 1), 6250.0);
    // The same samples read at 1 ms apiece: 0.1 cycles a sample, 1,250 Hz before, is now 100 Hz.
    const Spectrum slower = spectrumOf(sine(1600, 0.1, 128, 50), 1.0);
    QCOMPARE(slower.nyquistHz(), 500.0);
    QVERIFY(std::abs(slower.peak->hz - 100) <= slower.binHz);
}

// Even trace positions hold received samples and odd ones the midpoints between them. A range
// includes both of its ends, so 0 to 0 is one sample and 0 to -1 is none.
void TestSpectrum::receivedSamplesAreTheEvenPositions_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("from 0") << 0 << 6 << QList<int>{0, 2, 4, 6};
    QTest::newRow("from the midpoint before 2") << 1 << 6 << QList<int>{2, 4, 6};
    QTest::newRow("ends on an odd position") << 0 << 5 << QList<int>{0, 2, 4};
    QTest::newRow("one sample") << 0 << 0 << QList<int>{0};
    QTest::newRow("empty") << 0 << -1 << QList<int>{};
}

void TestSpectrum::receivedSamplesAreTheEvenPositions()
{
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QList<int>, expected);
    // Each position holds its own number, so the values returned name the positions they were read
    // from.
    std::array<quint8, 8> values{};
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = quint8(i);
    const Samples got = receivedSamples(values.data(), TraceRange{first, last});
    QCOMPARE(QList<int>(got.begin(), got.end()), expected);
}

void TestSpectrum::fullSweepsNoted_data()
{
    QTest::addColumn<int>("span");
    QTest::addColumn<int>("trigger");
    QTest::addColumn<bool>("hold");
    QTest::newRow("free, short sweeps") << 50 << int(Sweep::Trigger::Free) << false;
    QTest::newRow("free, widest") << 3200 << int(Sweep::Trigger::Free) << false;
    QTest::newRow("rising edge") << 100 << int(Sweep::Trigger::Rising) << false;
    QTest::newRow("auto") << 200 << int(Sweep::Trigger::Auto) << false;
    QTest::newRow("single sweep") << 400 << int(Sweep::Trigger::Free) << true;
}

// Three sweeps take the same bytes: whole in one call per block, split through
// takeNotingFullSweeps, and oneByOne a byte at a time. oneByOne tells which sweeps fill and with
// what; whole tells the state and the Change that split must still arrive at.
void TestSpectrum::fullSweepsNoted()
{
    QFETCH(int, span);
    QFETCH(int, trigger);
    QFETCH(bool, hold);
    Sweep whole;
    whole.setXSpan(span);
    whole.setTrigger(Sweep::Trigger(trigger), 128);
    whole.setHysteresis(4);
    whole.setAutoWait(30);
    whole.setHoldWhenFull(hold);
    whole.restart();
    // Copied after restart, with the settings made, so that the three start equal and can be
    // compared after each block.
    Sweep split = whole;
    Sweep oneByOne = whole;
    QRandomGenerator random(11);
    // Runs on across blocks, so a block boundary leaves no jump in the wave.
    int phase = 0;
    for (int block = 0; block < 40; ++block) {
        // 1 to 750 bytes: at a span of 50 a block can fill several sweeps, at 3,200 a sweep takes
        // several blocks.
        QByteArray bytes(int(random.bounded(1, 751)), Qt::Uninitialized);
        for (char &b : bytes)
            b = char(std::lround(128 + 100 * std::sin(phase++ * 0.07)) + random.bounded(-3, 4));
        // Byte by byte, what each full sweep stored.
        std::vector<Samples> expected;
        for (char b : bytes) {
            // A sweep counts on the byte that turns it full; one that is held full after that is
            // not stored again.
            const bool wasFull = oneByOne.isFull();
            oneByOne.take(QByteArrayView(&b, 1));
            if (!wasFull && oneByOne.isFull())
                expected.push_back(receivedSamples(oneByOne.trace().data(), TraceRange{oneByOne.sweepStart(), span}));
        }
        std::vector<Samples> noted;
        // The callback reads split itself, so it has to come while the filled sweep still stands
        // in the trace, before the rest of the block goes in.
        const Sweep::Change change = takeNotingFullSweeps(split, bytes, [&] {
            noted.push_back(receivedSamples(split.trace().data(), TraceRange{split.sweepStart(), span}));
        });
        const Sweep::Change unsplit = whole.take(bytes);
        QVERIFY(split == whole);
        QVERIFY(split == oneByOne);
        QCOMPARE(change.cleared, unsplit.cleared);
        QCOMPARE(change.drawFrom, unsplit.drawFrom);
        QCOMPARE(change.drawTo, unsplit.drawTo);
        // Pending drawing asks only whether anything was taken since the last clear.
        QCOMPARE(change.taken > 0, unsplit.taken > 0);
        QCOMPARE(change.lastSample, unsplit.lastSample);
        QCOMPARE(change.completed, unsplit.completed);
        QCOMPARE(change.started, unsplit.started);
        QVERIFY(noted == expected);
    }
}

QTEST_APPLESS_MAIN(TestSpectrum)
#include "tst_frequencies.moc"
