#include "display/plotsurface.h"
#include "display/tracepainter.h"
#include "support/imagetools.h"

#include <QRandomGenerator>
#include <QtTest>

#include <array>

namespace {

const QRgb Red = qRgb(255, 0, 0);
const QRgb White = qRgb(255, 255, 255);
const QRgb Black = qRgb(0, 0, 0);
const QRgb Grey = qRgb(50, 50, 50);

using Values = std::array<quint8, 3201>;

Values randomValues(quint32 seed)
{
    QRandomGenerator random(seed);
    Values values;
    for (quint8 &v : values)
        v = quint8(random.bounded(256));
    return values;
}

int changedPixels(const QImage &image, const QImage &before)
{
    int changed = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            changed += image.pixel(x, y) != before.pixel(x, y);
    return changed;
}

int redInColumn(const QImage &image, int x)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        n += image.pixel(x, y) == Red;
    return n;
}

} // namespace

class TestTracePainter : public QObject
{
    Q_OBJECT

private slots:
    void liveDrawingIsTheSolidTraceFromThePen_data();
    void liveDrawingIsTheSolidTraceFromThePen();
    void cursorRedrawIsTheDashedTraceThroughEveryPosition_data();
    void cursorRedrawIsTheDashedTraceThroughEveryPosition();
    void cursorRedrawStopsAtItsEnd();
    void cursorRedrawAfterStartUpIsOnePoint();
};

void TestTracePainter::liveDrawingIsTheSolidTraceFromThePen_data()
{
    QTest::addColumn<bool>("clear");
    QTest::addColumn<bool>("firstPoint");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("xSpan");
    QTest::addColumn<int>("ySpan");
    QTest::newRow("a sweep's start") << true << true << 2 << 398 << 400 << 250;
    QTest::newRow("a sweep going on") << false << false << 120 << 240 << 400 << 250;
    QTest::newRow("after a wrap") << true << false << 2 << 48 << 50 << 150;
    QTest::newRow("one point only") << true << true << 2 << 0 << 800 << 300;
    QTest::newRow("nothing") << false << false << 0 << -2 << 200 << 250;
    QTest::newRow("the widest, in many batches") << true << true << 2 << 3198 << 3200 << 150;
}

// The drawing the receive procedure does per byte: solid style and the
// spans set, the clear, the black point at 0, then red lines from the pen.
void TestTracePainter::liveDrawingIsTheSolidTraceFromThePen()
{
    QFETCH(bool, clear);
    QFETCH(bool, firstPoint);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, xSpan);
    QFETCH(int, ySpan);
    const Values values = randomValues(7);
    PlotSurface painted(filledBackground(Grey));
    PlotSurface reference(filledBackground(Grey));
    // Something drawn before, dashed and under other spans, with the pen elsewhere.
    for (PlotSurface *surface : {&painted, &reference}) {
        surface->setSpans(400, 250);
        surface->setStyle(PlotSurface::Style::Dashed);
        surface->line(0, 200, 400, 20, White);
        surface->lineTo(100, 100, Red);
    }

    tracepainter::paintLive(painted, {clear, firstPoint, from, to}, values.data(), xSpan, ySpan);

    reference.setStyle(PlotSurface::Style::Solid);
    reference.setSpans(xSpan, ySpan);
    if (clear)
        reference.clear();
    if (firstPoint)
        reference.point(0, values[0], Black);
    for (int position = from; position <= to; position += 2)
        reference.lineTo(position, values[std::size_t(position)], Red);

    QCOMPARE(painted.image(), reference.image());
    QCOMPARE(painted.pen(), reference.pen());
    QCOMPARE(painted.style(), PlotSurface::Style::Solid);
    QCOMPARE(painted.xSpan(), xSpan);
    QCOMPARE(painted.ySpan(), ySpan);
}

void TestTracePainter::cursorRedrawIsTheDashedTraceThroughEveryPosition_data()
{
    QTest::addColumn<int>("xSpan");
    QTest::addColumn<int>("ySpan");
    QTest::addColumn<int>("v");
    QTest::addColumn<int>("end");
    QTest::newRow("50, cursor at the start") << 50 << 250 << 0 << 50;
    QTest::newRow("400, middle of a sweep") << 400 << 250 << 137 << 222;
    QTest::newRow("3200, whole trace") << 3200 << 150 << 3200 << 3200;
    QTest::newRow("cursor beyond the end") << 800 << 300 << 700 << 10;
    QTest::newRow("after start-up") << 400 << 250 << 10 << 0;
}

// Cleared, the white cursor line from the bottom up past the top, the point
// at 0 and then the red trace through every position, odd ones included,
// all dashed and in the system in force.
void TestTracePainter::cursorRedrawIsTheDashedTraceThroughEveryPosition()
{
    QFETCH(int, xSpan);
    QFETCH(int, ySpan);
    QFETCH(int, v);
    QFETCH(int, end);
    const Values values = randomValues(11);
    PlotSurface painted(filledBackground(Grey));
    PlotSurface reference(filledBackground(Grey));
    for (PlotSurface *surface : {&painted, &reference}) {
        surface->setSpans(xSpan, ySpan);
        surface->point(0, 20, Black);
        surface->lineTo(xSpan, 250, Red);
    }

    tracepainter::paintCursor(painted, v, values.data(), 0, end);

    reference.setStyle(PlotSurface::Style::Dashed);
    reference.clear();
    reference.line(v, 0, v, 5000, White);
    reference.point(0, values[0], Black);
    for (int position = 1; position <= end; ++position)
        reference.lineTo(position, values[std::size_t(position)], Red);

    QCOMPARE(painted.image(), reference.image());
    QCOMPARE(painted.pen(), reference.pen());
    QCOMPARE(painted.style(), PlotSurface::Style::Dashed);
    QCOMPARE(painted.xSpan(), xSpan); // no spans of its own
}

// Odd positions hold interpolated values that the live sweep never draws;
// the redraw must reach them, and stop at its end inclusive.
void TestTracePainter::cursorRedrawStopsAtItsEnd()
{
    PlotSurface surface(filledBackground(Black));
    surface.setSpans(50, 250); // 396 / 50 pixels per position
    Values values{};
    values[1] = 250; // odd, at the top edge
    values[3] = 125;
    values[5] = 250; // beyond the end
    values[6] = 250;

    tracepainter::paintCursor(surface, 40, values.data(), 0, 4);
    const QImage &image = surface.image();

    // Dashes in the columns of positions 1, 3 and 4 (8 pixels apart); 1 and
    // 3 are reached only through their interpolated values.
    QVERIFY(redInColumn(image, 8) > 0);
    QVERIFY(redInColumn(image, 24) > 0);
    QVERIFY(redInColumn(image, 32) > 0);
    int topRow = 0;
    for (int x = 0; x < 33; ++x)
        topRow += image.pixel(x, 0) == Red;
    QVERIFY(topRow > 0); // (1, 250)
    // Nothing from positions after the end but the cursor line.
    for (int x = 33; x < PlotSurface::Width; ++x)
        QVERIFY2(redInColumn(image, x) == 0, qPrintable(QString::number(x)));
    QVERIFY(countPixels(image, White) > 317 / 2);
    QCOMPARE(countPixels(image, White), countPixels(image.copy(317, 0, 1, 317), White));
    QCOMPARE(surface.pen(), QPoint(4, 0));
}

void TestTracePainter::cursorRedrawAfterStartUpIsOnePoint()
{
    const QImage grey = filledBackground(Grey);
    PlotSurface surface(grey);
    surface.setSpans(400, 250);
    Values values{};
    values[0] = 125;
    values[1] = 200;

    tracepainter::paintCursor(surface, 10, values.data(), 0, 0);
    const QImage &image = surface.image();

    // The cursor in column 10 and the black point at (0, 125).
    const int cursor = countPixels(image.copy(10, 0, 1, PlotSurface::Height), White);
    QVERIFY(cursor > 0 && cursor < PlotSurface::Height);
    QCOMPARE(changedPixels(image, grey), cursor + 1);
    QCOMPARE(image.pixel(0, 158), Black);
    QCOMPARE(surface.pen(), QPoint(0, 125));
}

QTEST_APPLESS_MAIN(TestTracePainter)
#include "tst_tracepainter.moc"
