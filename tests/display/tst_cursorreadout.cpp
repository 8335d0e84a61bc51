#include "display/cursorreadout.h"

#include <QtTest>

class TestCursorReadout : public QObject
{
    Q_OBJECT

private slots:
    void readout_data();
    void readout();
};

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

QTEST_APPLESS_MAIN(TestCursorReadout)
#include "tst_cursorreadout.moc"
