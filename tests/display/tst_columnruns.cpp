/*
 * Checks how a line segment is cut into vertical runs of pixels, clipped to an image, and how such
 * runs are gathered per column before they are written. Segments go through forEachColumnRun and
 * come out as text, which is held against hand-worked strings and against a slow floating-point
 * walk of the same line. The gathering tests feed runs or whole lines to a ColumnRuns object and
 * look at what its callback has received once flush() is called. Runs of a segment follow its
 * direction, so y0 may exceed y1, while the gathered ones must come out with top no greater than
 * bottom.
 */
#include "display/columnruns.h"
#include "display/plotsurface.h"

#include <QPoint>
#include <QRandomGenerator>
#include <QStringList>
#include <QTest>

#include <cmath>
#include <vector>

namespace {

// Small enough to work rows out by hand, and unequal, so that swapping width and height would show
// in the clipped cases.
constexpr int SmallWidth = 12;
constexpr int SmallHeight = 9;
constexpr int PlotWidth = PlotSurface::Width;
constexpr int PlotHeight = PlotSurface::Height;

// Runs as "x:y0-y1" separated by spaces, in the order given.
QString runText(int x, int y0, int y1)
{
    return QStringLiteral("%1:%2-%3").arg(x).arg(y0).arg(y1);
}

template <int Width, int Height>
QString runsOf(QPoint a, QPoint b)
{
    // Joining the runs in callback order makes the order and the split into runs part of the
    // comparison, not just the set of pixels.
    QStringList runs;
    columnruns::forEachColumnRun<Width, Height>(a.x(), a.y(), b.x(), b.y(), [&](int x, int y0, int y1) {
        runs << runText(x, y0, y1);
    });
    return runs.join(QLatin1Char(' '));
}

// Both rows are inclusive and in the order travelled: a line going up has y0 greater than y1.
struct Run
{
    int x;
    int y0;
    int y1;
};

QString textOf(const QList<Run> &runs)
{
    QStringList texts;
    for (const Run &run : runs)
        texts << runText(run.x, run.y0, run.y1);
    return texts.join(QLatin1Char(' '));
}

// Inverse of runText for rows of zero or more; a negative row would be cut at its own minus sign.
// Empty text gives no runs, because empty parts are skipped.
QList<Run> parseRuns(const QString &text)
{
    QList<Run> runs;
    for (const QString &run : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList xy = run.split(QLatin1Char(':'));
        const QStringList rows = xy.value(1).split(QLatin1Char('-'));
        runs.append({xy.value(0).toInt(), rows.value(0).toInt(), rows.value(1).toInt()});
    }
    return runs;
}

// The line walked step by step along its major axis, the minor coordinate
// worked out in floating point and rounded half away from a, the pixels
// outside dropped, and the steps in one column gathered into one piece.
QList<Run> referenceRuns(QPoint a, QPoint b, int width, int height)
{
    const int dx = b.x() - a.x();
    const int dy = b.y() - a.y();
    // A tie may go either way: on an exact diagonal the offset equals the step number, so both
    // choices give the same pixels.
    const bool steep = std::abs(dy) >= std::abs(dx);
    const int steps = std::max(std::abs(dx), std::abs(dy));
    const int minor = steep ? dx : dy;
    QList<Run> runs;
    for (int i = 0; i <= steps; ++i) {
        // A segment of one point has no steps, so the division is avoided and the loop runs once,
        // for that pixel. The product is taken in double because ends near 2^20 on either side
        // bring it close to 2^42, beyond a 32-bit int.
        const double exact = steps == 0 ? 0 : double(i) * std::abs(minor) / steps;
        // The size is rounded before the sign is put back, so a half moves away from a in both
        // directions. From 0,0 to 1,4 step 2 gives 0.5, hence x 1 at row 2; from 1,4 to 0,0 the
        // same step gives x 0 at row 2.
        const int offset = int(std::floor(exact + 0.5)) * (minor < 0 ? -1 : 1);
        const int along = i * ((steep ? dy : dx) < 0 ? -1 : 1);
        const int x = a.x() + (steep ? offset : along);
        const int y = a.y() + (steep ? along : offset);
        // Clipping comes after rounding, so the pixels left are those of the unclipped line.
        if (x < 0 || x >= width || y < 0 || y >= height)
            continue;
        // Along a segment x never turns back, so steps in one column follow each other, and the
        // visible ones are contiguous; extending the last run cannot bridge a dropped pixel.
        if (!runs.isEmpty() && runs.last().x == x)
            runs.last().y1 = y;
        else
            runs.append({x, y, y});
    }
    return runs;
}

QString referenceText(QPoint a, QPoint b, int width, int height)
{
    return textOf(referenceRuns(a, b, width, height));
}

} // namespace

// Qt Test runs each _data slot first and then the slot of the same name once per row; the last
// test has no table and runs once.
class TestColumnRuns : public QObject
{
    Q_OBJECT

private slots:
    void pixelsOfASegment_data();
    void pixelsOfASegment();
    void pixelsMatchTheReference_data();
    void pixelsMatchTheReference();
    void runsMerge_data();
    void runsMerge();
    void gatheredLinesWriteExactlyTheirPixels();
};

void TestColumnRuns::pixelsOfASegment_data()
{
    QTest::addColumn<QPoint>("a");
    QTest::addColumn<QPoint>("b");
    QTest::addColumn<QString>("runs"); // in a 12 by 9 image
    QTest::newRow("one pixel") << QPoint(3, 4) << QPoint(3, 4) << "3:4-4";
    QTest::newRow("vertical, down") << QPoint(2, 1) << QPoint(2, 6) << "2:1-6";
    QTest::newRow("vertical, up: rows along the line") << QPoint(2, 6) << QPoint(2, 1) << "2:6-1";
    QTest::newRow("horizontal") << QPoint(1, 3) << QPoint(4, 3) << "1:3-3 2:3-3 3:3-3 4:3-3";
    QTest::newRow("horizontal, leftwards") << QPoint(4, 3) << QPoint(2, 3) << "4:3-3 3:3-3 2:3-3";
    QTest::newRow("diagonal") << QPoint(0, 0) << QPoint(3, 3) << "0:0-0 1:1-1 2:2-2 3:3-3";
    QTest::newRow("diagonal, up-left") << QPoint(3, 3) << QPoint(1, 1) << "3:3-3 2:2-2 1:1-1";
    QTest::newRow("steep, the half step away from a") << QPoint(0, 0) << QPoint(1, 4) << "0:0-1 1:2-4";
    QTest::newRow("steep, reversed") << QPoint(1, 4) << QPoint(0, 0) << "1:4-3 0:2-0";
    QTest::newRow("shallow, the half step away from a") << QPoint(0, 0) << QPoint(4, 1)
                                                        << "0:0-0 1:0-0 2:1-1 3:1-1 4:1-1";
    QTest::newRow("shallow, reversed") << QPoint(4, 1) << QPoint(0, 0) << "4:1-1 3:1-1 2:0-0 1:0-0 0:0-0";
    QTest::newRow("clipped on the left") << QPoint(-3, 2) << QPoint(2, 2) << "0:2-2 1:2-2 2:2-2";
    QTest::newRow("clipped at both ends, vertical") << QPoint(5, -10) << QPoint(5, 20) << "5:0-8";
    QTest::newRow("clipped steep line keeps the unclipped pixels")
            << QPoint(-2, -4) << QPoint(6, 12) << "0:0-0 1:1-2 2:3-4 3:5-6 4:7-8";
    // Rows 12 to 9 lie below the image. Step 4 reaches row 8 with offset 2, so x is 9; step 5 has
    // 2.5, rounded to 3, so x is 8.
    QTest::newRow("entering through the bottom edge")
            << QPoint(11, 12) << QPoint(8, 6) << "9:8-8 8:7-6";
    QTest::newRow("wholly left") << QPoint(-5, -5) << QPoint(-1, 3) << "";
    QTest::newRow("wholly right") << QPoint(20, 0) << QPoint(30, 5) << "";
    QTest::newRow("wholly below, steep") << QPoint(3, 9) << QPoint(4, 30) << "";
    // Column 0 is step 1000000 of 2000000, exactly half a row, which rounds to row 5; every later
    // column is past the half.
    QTest::newRow("far ends, the middle step rounded up")
            << QPoint(-1000000, 4) << QPoint(1000000, 5)
            << "0:5-5 1:5-5 2:5-5 3:5-5 4:5-5 5:5-5 6:5-5 7:5-5 8:5-5 9:5-5 10:5-5 11:5-5";
}

// Hand-worked rows, which the reference must give too.
void TestColumnRuns::pixelsOfASegment()
{
    QFETCH(QPoint, a);
    QFETCH(QPoint, b);
    QFETCH(QString, runs);
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's arguments.
    QCOMPARE((runsOf<SmallWidth, SmallHeight>(a, b)), runs);
    QCOMPARE(referenceText(a, b, SmallWidth, SmallHeight), runs);
}

void TestColumnRuns::pixelsMatchTheReference_data()
{
    QTest::addColumn<int>("lo");     // where ends fall, on both axes
    QTest::addColumn<int>("hi");
    QTest::addColumn<int>("length"); // most steps of a segment on each axis, 0 for any
    QTest::addColumn<int>("count");
    QTest::newRow("near the plot") << -60 << 460 << 0 << 3000;
    QTest::newRow("short, as a live trace") << -5 << 400 << 4 << 3000;
    QTest::newRow("long, as a cursor") << -3000 << 3000 << 0 << 3000;
    // The reference walks every step: few of these.
    QTest::newRow("far outside, at the surface's limits") << -(1 << 20) << (1 << 20) << 0 << 40;
}

// At the plot's size, random segments, clipped or not, against the step by
// step reference.
void TestColumnRuns::pixelsMatchTheReference()
{
    QFETCH(int, lo);
    QFETCH(int, hi);
    QFETCH(int, length);
    QFETCH(int, count);
    // The fixed seed repeats the same segments on every run, so a failure can be reproduced.
    QRandomGenerator random(11);
    for (int n = 0; n < count; ++n) {
        const QPoint a(random.bounded(lo, hi), random.bounded(lo, hi));
        // bounded() leaves out its upper end, hence the + 1: a length of 4 gives steps from -4 to
        // 4 on each axis.
        const QPoint b = length ? a + QPoint(random.bounded(-length, length + 1), random.bounded(-length, length + 1))
                                : QPoint(random.bounded(lo, hi), random.bounded(lo, hi));
        const QString found = runsOf<PlotWidth, PlotHeight>(a, b);
        const QString expected = referenceText(a, b, PlotWidth, PlotHeight);
        // Compared by hand so that the message can name the ends of the failing segment.
        if (found != expected)
            QFAIL(qPrintable(QStringLiteral("%1,%2 to %3,%4: %5, expected %6")
                                     .arg(a.x()).arg(a.y()).arg(b.x()).arg(b.y()).arg(found, expected)));
    }
}

void TestColumnRuns::runsMerge_data()
{
    QTest::addColumn<QString>("added");   // add(x, y0, y1) in turn, then flush()
    QTest::addColumn<QString>("written"); // writeRun(x, top, bottom) in the order called
    QTest::newRow("one run") << "2:1-3" << "2:1-3";
    QTest::newRow("rows reversed") << "2:3-1" << "2:1-3";
    QTest::newRow("overlapping") << "2:1-3 2:2-5" << "2:1-5";
    QTest::newRow("inside") << "2:1-6 2:3-4" << "2:1-6";
    // Rows 3 and 4 are neighbours with no gap, so sharing a row is not needed for runs to join.
    QTest::newRow("touching below") << "2:1-3 2:4-4" << "2:1-4";
    QTest::newRow("touching above") << "2:3-4 2:1-2" << "2:1-4";
    QTest::newRow("a row apart: the pending one goes first") << "2:1-2 2:4-5" << "2:1-2 2:4-5";
    // 4-5 is apart from 0-1, which is therefore written at once; 1-3 then touches only the pending
    // 4-5. Row 1 is written twice, which is allowed.
    QTest::newRow("apart, then joining the newer") << "2:0-1 2:4-5 2:1-3" << "2:0-1 2:1-5";
    QTest::newRow("columns on their own, flushed from the left") << "5:0-0 1:2-3 3:4-4 1:3-5"
                                                                  << "1:2-5 3:4-4 5:0-0";
    QTest::newRow("edges of the image") << "0:0-0 7:5-5 0:1-5" << "0:0-5 7:5-5";
}

void TestColumnRuns::runsMerge()
{
    QFETCH(QString, added);
    QFETCH(QString, written);
    QStringList writes;
    const auto record = [&](int x, int top, int bottom) { writes << runText(x, top, bottom); };
    columnruns::ColumnRuns<8, 6, decltype(record)> runs(record);
    for (const Run &run : parseRuns(added))
        runs.add(run.x, run.y0, run.y1);
    runs.flush();
    QCOMPARE(writes.join(QLatin1Char(' ')), written);

    // A flush leaves nothing behind: the same runs again write the same.
    writes.clear();
    for (const Run &run : parseRuns(added))
        runs.add(run.x, run.y0, run.y1);
    runs.flush();
    QCOMPARE(writes.join(QLatin1Char(' ')), written);
    writes.clear();
    // Nothing has been added since the last flush, so this one must write nothing.
    runs.flush();
    QCOMPARE(writes, QStringList());
}

// Random polylines gathered, flushed now and then: the union of the runs
// written is the union of the lines' pixels, no more and no less.
void TestColumnRuns::gatheredLinesWriteExactlyTheirPixels()
{
    QRandomGenerator random(4);
    for (int n = 0; n < 200; ++n) {
        std::vector<bool> expected(PlotWidth * PlotHeight);
        std::vector<bool> written(PlotWidth * PlotHeight);
        bool inverted = false;
        const auto record = [&](int x, int top, int bottom) {
            // Noted separately, because the loop below marks no pixel for an inverted run and
            // could leave that cause hidden.
            inverted = inverted || top > bottom;
            for (int y = top; y <= bottom; ++y)
                written[std::size_t(y * PlotWidth + x)] = true;
        };
        columnruns::ColumnRuns<PlotWidth, PlotHeight, decltype(record)> runs(record);
        // Ends may be negative, so some lines are clipped at the left and top.
        QPoint from(random.bounded(-20, 420), random.bounded(-20, 340));
        const int count = random.bounded(1, 300);
        for (int i = 0; i < count; ++i) {
            const QPoint to(random.bounded(-20, 420), random.bounded(-20, 340));
            runs.addLine(from.x(), from.y(), to.x(), to.y());
            // Reference runs follow the line's direction, so their rows are put in order before
            // marking.
            for (const Run &run : referenceRuns(from, to, PlotWidth, PlotHeight))
                for (int y = std::min(run.y0, run.y1); y <= std::max(run.y0, run.y1); ++y)
                    expected[std::size_t(y * PlotWidth + run.x)] = true;
            // About one line in twenty is followed by a flush, so that gathering also has to carry
            // on correctly from an emptied state.
            if (random.bounded(20) == 0)
                runs.flush();
            // The next line starts at this one's last point, as in a trace, so neighbouring lines
            // share a pixel there.
            from = to;
        }
        runs.flush();
        QVERIFY2(!inverted, qPrintable(QString::number(n)));
        QVERIFY2(written == expected, qPrintable(QString::number(n)));
    }
}

// Builds a main() without an application object, as no test needs an event loop. The moc output is
// included after it because the Q_OBJECT class is declared in a source file.
QTEST_APPLESS_MAIN(TestColumnRuns)
#include "tst_columnruns.moc"
