// The stored trace as CSV: a row for each position asked for and no other,
// each as the cursor readout shows it.
#include "display/cursorreadout.h"
#include "display/tracecsv.h"

#include <QtTest>

#include <array>

// Checks the CSV in two ways that complement each other. The data-driven test builds each expected
// row from the cursor readout's own functions, so it proves agreement over many ranges but not the
// wording itself; the other test pins the literal text.
class TestTraceCsv : public QObject
{
    Q_OBJECT

private slots:
    void rowsOfTheRange_data();
    void rowsOfTheRange();
    void rowText();
};

void TestTraceCsv::rowsOfTheRange_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");

    QTest::newRow("a sweep from 0, under way") << 0 << 264;
    QTest::newRow("a later sweep, from its midpoint at 1") << 1 << 266;
    QTest::newRow("one position") << 0 << 0;
    QTest::newRow("the widest time base, whole") << 0 << 3200;
    QTest::newRow("nothing written: the header alone") << 0 << -1;
    QTest::newRow("nothing written after a wrap") << 1 << 0;
}

void TestTraceCsv::rowsOfTheRange()
{
    QFETCH(int, first);
    QFETCH(int, last);
    // Every position holds a value of its own, so a row from elsewhere shows.
    std::array<quint8, 3201> values{};
    for (std::size_t p = 0; p < values.size(); ++p)
        values[p] = quint8((p * 37 + 11) % 256);

    const QByteArray csv = traceCsv(values.data(), first, last);
    QVERIFY(!csv.contains('\r'));
    QVERIFY(csv.endsWith('\n'));
    // Without dropping the final newline, split would return an empty last entry and the row count
    // would be one too high.
    const QList<QByteArray> lines = csv.chopped(1).split('\n');
    QCOMPARE(lines.first(), QByteArray("position,time_ms,volts,value,received"));
    // Both ends are inclusive: 0 to 264 gives 265 rows and the header, while 1 to 0 gives the
    // header alone.
    QCOMPARE(lines.size(), 1 + std::max(0, last - first + 1));
    for (qsizetype row = 1; row < lines.size(); ++row) {
        const int p = first + int(row) - 1;
        const int value = values[std::size_t(p)];
        // Even positions are flagged 1 as received, odd ones 0.
        const QByteArray expected = QByteArray::number(p) + ',' + readoutTime(p).toUtf8() + ','
                + readoutVolts(value).toUtf8() + ',' + QByteArray::number(value) + (p % 2 == 0 ? ",1" : ",0");
        QCOMPARE(lines[row], expected);
    }
}

void TestTraceCsv::rowText()
{
    const std::array<quint8, 3> values{0, 48, 255};
    // The array is indexed by position, not from first, so the 0 at position 0 stays out. Value 48
    // reads 48 * 5 / 255 = .941176470588235 volts, without a leading zero.
    QCOMPARE(traceCsv(values.data(), 1, 2),
             QByteArray("position,time_ms,volts,value,received\n1,.04,.941176470588235,48,0\n2,.08,5,255,1\n"));
}

QTEST_APPLESS_MAIN(TestTraceCsv)
#include "tst_tracecsv.moc"
