/*
 * Checks the exact texts written for cursor positions: one position with its sample value, and the
 * difference between two positions. Qt Test feeds the rows of a _data slot to the slot of the same
 * name without that suffix. The single readout is also compared with the two functions that write
 * its numbers alone, so that the texts cannot drift apart.
 */
#include "display/cursorreadout.h"

#include <QtTest>

class TestCursorReadout : public QObject
{
    Q_OBJECT

private slots:
    void readout_data();
    void readout();
    void differences_data();
    void differences();
};

// One position is 0.04 ms and the samples 0 to 255 stand for 0 to 5 V: position 100 gives 4ms,
// sample 51 gives 51 * 5 / 255 = 1V. A plain number below 1 is written without its leading zero.
void TestCursorReadout::readout_data()
{
    QTest::addColumn<int>("v");
    QTest::addColumn<int>("sample");
    QTest::addColumn<QString>("text");

    QTest::newRow("origin") << 0 << 0 << "0ms,0V";
    QTest::newRow("mid-scale") << 100 << 128 << "4ms,2.50980392156863V";
    QTest::newRow("one volt") << 3 << 51 << ".12ms,1V";
    QTest::newRow("exponent form") << 1 << 1 << ".04ms,1.96078431372549E-02V";
    QTest::newRow("below one ms") << 10 << 0 << ".4ms,0V";
    QTest::newRow("right end, full scale") << 3200 << 255 << "128ms,5V";
    QTest::newRow(".96ms") << 24 << 255 << ".96ms,5V";
    QTest::newRow("1ms") << 25 << 0 << "1ms,0V";
    QTest::newRow("1.04ms") << 26 << 0 << "1.04ms,0V";
    QTest::newRow("odd position") << 399 << 6 << "15.96ms,.117647058823529V";
}

void TestCursorReadout::readout()
{
    QFETCH(int, v);
    QFETCH(int, sample);
    QFETCH(QString, text);
    QCOMPARE(cursorReadout(v, sample), text);
    // The two numbers alone, as the readout writes them.
    const QStringList parts = text.chopped(1).split(QStringLiteral("ms,"));
    QCOMPARE(readoutTime(v), parts.value(0));
    QCOMPARE(readoutVolts(sample), parts.value(1));
}

void TestCursorReadout::differences_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("firstValue");
    QTest::addColumn<int>("second");
    QTest::addColumn<int>("secondValue");
    QTest::addColumn<double>("msPerSample");
    QTest::addColumn<QString>("text");

    QTest::newRow("one period of 80 samples") << 0 << 230 << 160 << 230 << 0.08 << "Δt=6.40ms ΔV=0.00V 1/Δt=156Hz";
    // 1000 / 3.2 is a hair under 312.5 in binary; the written 312.5 goes up.
    QTest::newRow("second before the first, falling") << 160 << 230 << 80 << 26 << 0.08 << "Δt=-3.20ms ΔV=-4.00V 1/Δt=313Hz";
    QTest::newRow("second after the first, rising") << 80 << 26 << 160 << 230 << 0.08 << "Δt=3.20ms ΔV=4.00V 1/Δt=313Hz";
    // With no time between the positions there is nothing to divide by: a dash replaces the
    // frequency, while 127 * 5 / 255 = 2.49 V is still given.
    QTest::newRow("same position") << 100 << 128 << 100 << 255 << 0.08 << "Δt=0.00ms ΔV=2.49V 1/Δt=—Hz";
    QTest::newRow("one position, one step") << 0 << 0 << 1 << 1 << 0.08 << "Δt=0.0400ms ΔV=0.02V 1/Δt=25000Hz";
    // Both differences keep their sign, the frequency does not.
    QTest::newRow("one position back, one step down") << 5 << 1 << 4 << 0 << 0.08
                                                       << "Δt=-0.0400ms ΔV=-0.02V 1/Δt=25000Hz";
    QTest::newRow("the whole widest span") << 0 << 0 << 3200 << 255 << 0.08 << "Δt=128ms ΔV=5.00V 1/Δt=7.81Hz";
    QTest::newRow("another time per sample") << 0 << 0 << 100 << 0 << 0.5208 << "Δt=26.0ms ΔV=0.00V 1/Δt=38.4Hz";
    QTest::newRow("the longest time per sample") << 0 << 0 << 3200 << 0 << 1000.0 << "Δt=1600000ms ΔV=0.00V 1/Δt=0.000625Hz";
    QTest::newRow("the shortest time per sample") << 0 << 0 << 1 << 0 << 0.0001 << "Δt=0.0000500ms ΔV=0.00V 1/Δt=20000000Hz";
}

void TestCursorReadout::differences()
{
    QFETCH(int, first);
    QFETCH(int, firstValue);
    QFETCH(int, second);
    QFETCH(int, secondValue);
    QFETCH(double, msPerSample);
    QFETCH(QString, text);
    // The function takes the time per position, half that of a sample: 160 positions of 0.04 ms
    // are 6.40 ms, and 1000 / 6.4 = 156.25 is written as 156Hz.
    QCOMPARE(cursorDelta(first, firstValue, second, secondValue, msPerSample / 2), text);
}

QTEST_APPLESS_MAIN(TestCursorReadout)
#include "tst_cursorreadout.moc"
