/*
 * Checks a drawing surface that maps plot units with y upwards onto a pixel image, remembers a pen
 * position and dash phase, and can take its drawing off the background again. The tests draw on
 * fresh surfaces and compare single pixels, pixel counts or whole images, often against a second
 * surface that reaches the same picture another way. Random tests use fixed seeds, so a failure
 * comes back on the next run. The last tests cover the reverse mapping, from a pixel column to a
 * plot position. With spans of 396 by 316 one plot unit is one pixel, which many of the expected
 * counts rely on.
 */
#include "display/plotsurface.h"
#include "support/imagetools.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

// qRgb() sets the alpha to 255, as QImage::pixel() reports it for an RGB32 image, so these can be
// compared with pixels directly.
const QRgb Red = qRgb(255, 0, 0);
const QRgb White = qRgb(255, 255, 255);
const QRgb Black = qRgb(0, 0, 0);

// A background in which every pixel differs from its neighbours, so that a
// clear that restores the wrong pixel shows.
QImage patternedBackground()
{
    QImage image(PlotSurface::Width, PlotSurface::Height, QImage::Format_RGB32);
    // Red and green repeat after 256 pixels, but blue does not: 256 columns further on it has
    // moved by 256 * 7 % 251 = 35. A pixel restored from that far away still shows.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x * 7 + y * 13) % 251));
    return image;
}

} // namespace

// There is no shared fixture: the slots build their own surfaces, so pen, style and spans do not
// leak from one test into the next.
class TestPlotSurface : public QObject
{
    Q_OBJECT

private slots:
    void mapsCoordinatesLinearly_data();
    void mapsCoordinatesLinearly();
    void lineIncludesBothEndsAndMovesThePen();
    void clipsAtTheEdges_data();
    void clipsAtTheEdges();
    void dashedLinesHaveGapsAndContinueAlongThePen();
    void dashedLinesFollowTheSolidPath();
    void dashesFollowThePatternStepByStep();
    void clsRestoresTheBackgroundAndHomesThePen();
    void drawingsPersistAndCopiesStayUnchanged();
    void rescalingKeepsThePen();
    void changedRectCoversEveryChangedPixel();
    void polylineMatchesOneLinePerPoint_data();
    void polylineMatchesOneLinePerPoint();
    void columnToPosition_data();
    void columnToPosition();
    void columnToPositionIsTheNearestDrawn();
    void replacedBackgroundKeepsTheDrawing_data();
    void replacedBackgroundKeepsTheDrawing();
};

// The bands are in pixels, counted from the top. The bottom strip is crossed too: the red line's
// low point at y 10 of 250 lies 12.64 pixels up, in row 303.
void TestPlotSurface::replacedBackgroundKeepsTheDrawing_data()
{
    QTest::addColumn<QRect>("band"); // where the new background differs
    QTest::newRow("a strip across the traces") << QRect(20, 100, 300, 40);
    QTest::newRow("a strip at the bottom") << QRect(3, 300, 390, 14);
    QTest::newRow("the whole plot") << QRect(0, 0, PlotSurface::Width, PlotSurface::Height);
}

// Changes the background under a finished drawing and compares the result with surfaces that had
// the respective background from the start. Going to the marked background and back shows both
// that the drawing survives and that no pixel of the old background stays behind.
void TestPlotSurface::replacedBackgroundKeepsTheDrawing()
{
    QFETCH(QRect, band);
    const QImage plain = patternedBackground();
    QImage marked = plain;
    for (int y = band.top(); y <= band.bottom(); ++y)
        for (int x = band.left(); x <= band.right(); ++x)
            marked.setPixel(x, y, qRgb(230, 230, 170 - (x + y) % 40));
    // Sets spans, style and starting point itself, so it gives the same picture on a new surface
    // and on one already used. It mixes a polyline from the pen with a dashed line running out at
    // the top, whose gaps must let the background through.
    const auto draw = [](PlotSurface &surface) {
        surface.setSpans(400, 250);
        surface.setStyle(PlotSurface::Style::Solid);
        surface.point(0, 30, Black);
        const QPoint points[] = {{40, 200}, {120, 10}, {200, 150}, {398, 60}};
        surface.polylineTo(points, 4, Red);
        surface.setStyle(PlotSurface::Style::Dashed);
        surface.line(77, 0, 77, 5000, White);
    };
    PlotSurface onPlain(plain);
    draw(onPlain);
    PlotSurface onMarked(marked);
    draw(onMarked);

    PlotSurface surface(plain);
    draw(surface);
    // Discards the rectangle left by the drawing itself, so that the one taken below describes the
    // replacement alone.
    surface.takeChangedRect();
    surface.replaceBackground(marked);
    // The same pixels as drawing on the new background from the start; only
    // the band changed.
    QCOMPARE(surface.image(), onMarked.image());
    const QRect changed = surface.takeChangedRect();
    QVERIFY(band.contains(changed));
    QVERIFY(!changed.isEmpty());
    // A clear restores the new background, and what is drawn afterwards
    // lies over it.
    surface.clear();
    QCOMPARE(surface.image(), marked);
    // Drawing again on the cleared surface must match a first drawing, so the dash pattern has to
    // begin anew as well and not go on from the earlier line.
    draw(surface);
    QCOMPARE(surface.image(), onMarked.image());
    // Back to the old one: the drawing on it alone, not a pixel of the band.
    surface.replaceBackground(plain);
    QCOMPARE(surface.image(), onPlain.image());
    surface.clear();
    QCOMPARE(surface.image(), plain);
    // The same background again changes nothing.
    surface.takeChangedRect();
    // The rectangle was emptied just before, so anything reported now would come from this call.
    surface.replaceBackground(plain);
    QVERIFY(surface.takeChangedRect().isEmpty());
}

// The column is x * 396 / xSpan, rounded, and the row is counted up from 316: y 100 of 300 is
// 105.33 pixels up, which gives row 211. Of 3200 positions, number 1 falls on 0.12 and so shares
// column 0 with position 0.
void TestPlotSurface::mapsCoordinatesLinearly_data()
{
    QTest::addColumn<int>("xSpan");
    QTest::addColumn<int>("ySpan");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<QPoint>("pixel");
    QTest::newRow("bottom-left") << 400 << 250 << 0 << 0 << QPoint(0, 316);
    QTest::newRow("top-right") << 400 << 250 << 400 << 250 << QPoint(396, 0);
    QTest::newRow("centre") << 400 << 250 << 200 << 125 << QPoint(198, 158);
    QTest::newRow("x 10 of 400") << 400 << 250 << 10 << 0 << QPoint(10, 316);
    QTest::newRow("x 25 of 50") << 50 << 150 << 25 << 150 << QPoint(198, 0);
    QTest::newRow("x 1 of 3200") << 3200 << 300 << 1 << 100 << QPoint(0, 211);
    QTest::newRow("x 3199 of 3200") << 3200 << 300 << 3199 << 300 << QPoint(396, 0);
}

void TestPlotSurface::mapsCoordinatesLinearly()
{
    QFETCH(int, xSpan);
    QFETCH(int, ySpan);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(QPoint, pixel);
    PlotSurface box;
    box.setSpans(xSpan, ySpan);
    box.point(x, y, White);
    // A surface made without a background is black, so one pixel less than the whole area means
    // that the point set exactly one.
    QCOMPARE(countPixels(box.image(), Black), PlotSurface::Width * PlotSurface::Height - 1);
    QCOMPARE(box.image().pixel(pixel), White);
    // The pen is kept in plot units, not in pixels, so nothing is lost when several positions
    // share a column.
    QCOMPARE(box.pen(), QPoint(x, y));
}

void TestPlotSurface::lineIncludesBothEndsAndMovesThePen()
{
    PlotSurface box;
    box.setSpans(396, 316); // one unit per pixel
    // y runs upwards, so 300 lies in pixel row 316 - 300 = 16. Columns 10 to 20 are 11 pixels, and
    // the neighbours at 9 and 21 must stay black.
    box.line(10, 300, 20, 300, Red);
    for (int x = 10; x <= 20; ++x)
        QCOMPARE(box.image().pixel(x, 16), Red);
    QCOMPARE(box.image().pixel(9, 16), Black);
    QCOMPARE(box.image().pixel(21, 16), Black);
    QCOMPARE(box.pen(), QPoint(20, 300));
    // From the pen: a diagonal, one pixel per step.
    box.lineTo(30, 290, Red);
    // The second line starts on the pixel where the first ended, which is red already, so its 11
    // pixels add only 10.
    QCOMPARE(countPixels(box.image(), Red), 11 + 10);
    QCOMPARE(box.image().pixel(30, 26), Red);
    QCOMPARE(box.image().pixel(25, 21), Red);
    QCOMPARE(box.pen(), QPoint(30, 290));
}

// The expected counts follow from the mapping: x 390 of 400 is 386.1, so columns 386 to 396 are
// the 11 visible ones. The line from 150 to 200 touches the plot with its first point alone, in
// the top row.
void TestPlotSurface::clipsAtTheEdges_data()
{
    QTest::addColumn<QLine>("line");
    QTest::addColumn<int>("visible");
    // Under a 400 by 150 system; 150 units are 316 pixels high.
    QTest::newRow("cursor to 5000") << QLine(10, 0, 10, 5000) << 317;
    QTest::newRow("sample above the span") << QLine(0, 150, 0, 200) << 1;
    QTest::newRow("wholly above") << QLine(0, 160, 400, 200) << 0;
    QTest::newRow("wholly right") << QLine(401, 0, 3200, 150) << 0;
    QTest::newRow("leaving on the right") << QLine(390, 0, 420, 0) << 11;
    QTest::newRow("below the bottom") << QLine(0, -1, 400, -1) << 0;
}

// Clipping applies to the pixels and not to the pen, which must end at the given end point even
// when that lies outside. Otherwise the next line from the pen would start at the edge and run at
// the wrong slope.
void TestPlotSurface::clipsAtTheEdges()
{
    QFETCH(QLine, line);
    QFETCH(int, visible);
    PlotSurface box;
    box.setSpans(400, 150);
    box.line(line.x1(), line.y1(), line.x2(), line.y2(), White);
    QCOMPARE(countPixels(box.image(), White), visible);
    QCOMPARE(box.pen(), line.p2());
}

void TestPlotSurface::dashedLinesHaveGapsAndContinueAlongThePen()
{
    PlotSurface solid;
    solid.setSpans(396, 316);
    solid.line(0, 100, 0, 300, White);
    QCOMPARE(countPixels(solid.image(), White), 201);

    PlotSurface dashed;
    dashed.setSpans(396, 316);
    dashed.setStyle(PlotSurface::Style::Dashed);
    dashed.line(0, 100, 0, 300, White);
    const int dashedCount = countPixels(dashed.image(), White);
    // With 5 pixels on of 8, the 201 steps hold 25 full patterns and one more pixel, 126 in all.
    // The bounds are wide and only tell dashes from a solid line and from a mostly empty one.
    QVERIFY(dashedCount > 201 / 2 && dashedCount < 201);
    int longestRun = 0;
    // y 300 down to 100 are the pixel rows 16 to 216. A gap sets the run back to 0, so a solid
    // stretch of 10 or more fails.
    for (int y = 16, run = 0; y <= 216; ++y) {
        run = dashed.image().pixel(0, y) == White ? run + 1 : 0;
        longestRun = std::max(longestRun, run);
    }
    QVERIFY(longestRun < 10);

    // Many one-pixel steps from the pen still show gaps, like one long line.
    PlotSurface steps;
    steps.setSpans(396, 316);
    steps.setStyle(PlotSurface::Style::Dashed);
    // Puts the pen at the start in black, so that this point does not count among the red pixels.
    steps.point(0, 100, Black);
    for (int x = 1; x <= 200; ++x)
        steps.lineTo(x, 100, Red);
    // If the pattern began again with each lineTo(), the one-pixel steps would all fall in its
    // drawn part and the line would have no gaps.
    const int red = countPixels(steps.image(), Red);
    QVERIFY2(red > 100 && red < 190, QByteArray::number(red));
}

// Solid and dashed lines are rasterised by different loops; they must agree
// on the path: every dashed pixel lies on the solid line.
void TestPlotSurface::dashedLinesFollowTheSolidPath()
{
    // The upper limit of bounded() is exclusive. The ranges reach about 100 pixels past the edges,
    // so many of the lines are clipped, which is where two loops would most easily disagree.
    QRandomGenerator random(3);
    for (int n = 0; n < 300; ++n) {
        const QLine l(random.bounded(-100, 500), random.bounded(-100, 420),
                       random.bounded(-100, 500), random.bounded(-100, 420));
        PlotSurface solid, dashed;
        for (PlotSurface *box : {&solid, &dashed})
            box->setSpans(396, 316);
        dashed.setStyle(PlotSurface::Style::Dashed);
        for (PlotSurface *box : {&solid, &dashed})
            box->line(l.x1(), l.y1(), l.x2(), l.y2(), White);
        int solidCount = 0;
        for (int y = 0; y < PlotSurface::Height; ++y) {
            for (int x = 0; x < PlotSurface::Width; ++x) {
                const bool onSolid = solid.image().pixel(x, y) == White;
                solidCount += onSolid;
                if (dashed.image().pixel(x, y) == White && !onSolid)
                    QFAIL(qPrintable(QStringLiteral("dashed pixel off the solid line at %1,%2").arg(x).arg(y)));
            }
        }
        // Follows from the pixel check above, but also counts the dashed pixels independently of
        // that loop.
        QVERIFY(countPixels(dashed.image(), White) <= solidCount);
    }
}

// In this coordinate system a plot unit is a pixel, so the step of each
// pixel along a one-pixel line is its distance from the start along the
// major axis: a dashed line sets exactly the solid line's pixels whose step,
// counted on from the phase the pen brought, falls in the pattern's 5 on of 8.
void TestPlotSurface::dashesFollowThePatternStepByStep()
{
    QRandomGenerator random(5);
    for (int n = 0; n < 400; ++n) {
        // A first line wholly left of the picture sets the phase, the second
        // goes on from its end, so its first steps are clipped as well.
        const bool carried = n % 2;
        const QPoint a(carried ? -50 : random.bounded(-100, 500), random.bounded(-100, 420));
        const QPoint b(carried ? -50 : a.x(), carried ? random.bounded(-100, 420) : a.y());
        const QPoint c(random.bounded(-100, 500), random.bounded(-100, 420));
        PlotSurface solid, dashed;
        for (PlotSurface *box : {&solid, &dashed})
            box->setSpans(396, 316);
        dashed.setStyle(PlotSurface::Style::Dashed);
        dashed.line(a.x(), a.y(), b.x(), b.y(), White);
        dashed.lineTo(c.x(), c.y(), White);
        // Drawn from b to c in the same direction as the dashed line, since the other direction
        // could round to other pixels.
        solid.line(b.x(), b.y(), c.x(), c.y(), White);
        // The first line is vertical, so its length in pixels is its height: 13 pixels leave phase
        // 5, the second line then begins with 3 steps of gap, and its step 3 is drawn again.
        const int phase = std::abs(b.y() - a.y()) % 8;
        // On an exact diagonal both axes count the same steps, so it does not matter which one a
        // tie takes.
        const bool steep = std::abs(c.y() - b.y()) >= std::abs(c.x() - b.x());
        for (int y = 0; y < PlotSurface::Height; ++y) {
            for (int x = 0; x < PlotSurface::Width; ++x) {
                // 316 - y turns the pixel row back into plot units, in which b is given. Steps
                // count from b even where the line begins outside the picture, so clipped steps
                // still use up the pattern.
                const int step = steep ? std::abs((316 - y) - b.y()) : std::abs(x - b.x());
                const bool expected = solid.image().pixel(x, y) == White && (phase + step) % 8 < 5;
                if ((dashed.image().pixel(x, y) == White) != expected)
                    QFAIL(qPrintable(QStringLiteral("line %1 pixel %2,%3").arg(n).arg(x).arg(y)));
            }
        }
    }
}

// Draws with points, solid, dashed and clipped lines and expects clear() to bring back the
// patterned background pixel for pixel. The pen returns to 0,0, unlike after a change of spans,
// which leaves it where it was.
void TestPlotSurface::clsRestoresTheBackgroundAndHomesThePen()
{
    const QImage background = patternedBackground();
    PlotSurface box(background);
    QCOMPARE(box.image(), background);
    box.setSpans(400, 250);
    box.point(200, 100, Black);
    box.line(0, 0, 400, 250, Red);
    box.setStyle(PlotSurface::Style::Dashed);
    box.lineTo(0, 250, Red);
    box.line(37, 0, 37, 5000, White);
    QVERIFY(box.image() != background);
    box.clear();
    QCOMPARE(box.image(), background);
    QCOMPARE(box.pen(), QPoint(0, 0));
    // Covering most of the plot takes the row-wise restore.
    for (int x = 0; x <= 400; x += 2)
        box.line(x, 0, x, 250, White);
    // Makes sure the lines really changed the picture, since otherwise the comparison after the
    // clear would prove nothing.
    QVERIFY(box.image() != background);
    box.clear();
    QCOMPARE(box.image(), background);
    // A clear with nothing drawn changes nothing either.
    box.clear();
    QCOMPARE(box.image(), background);
}

void TestPlotSurface::drawingsPersistAndCopiesStayUnchanged()
{
    PlotSurface box;
    box.setSpans(400, 250);
    box.line(0, 0, 400, 250, Red);
    // QImage shares its pixels between copies, so the surface must not write into data that a
    // caller still holds. The white line drawn next must not appear in this image.
    const QImage before = box.image();
    box.line(0, 250, 400, 0, White);
    QCOMPARE(countPixels(before, White), 0);
    QVERIFY(countPixels(box.image(), Red) > 0);
    QVERIFY(countPixels(box.image(), White) > 0);
}

void TestPlotSurface::rescalingKeepsThePen()
{
    PlotSurface box;
    box.setSpans(400, 250);
    box.point(100, 50, White);
    // Setting the same spans again must not move the pen, and neither must new ones: the pen keeps
    // its plot units and only its place in pixels changes.
    box.setSpans(400, 250);
    QCOMPARE(box.pen(), QPoint(100, 50));
    box.setSpans(50, 150);
    QCOMPARE(box.pen(), QPoint(100, 50));
    // A zero span would put every point on one line: refused.
    box.setSpans(0, 250);
    // A call with one bad span is refused as a whole: the valid 400 here and the valid 250 above
    // are not taken over either, so 50 and 150 remain.
    box.setSpans(400, 0);
    QCOMPARE(box.xSpan(), 50);
    QCOMPARE(box.ySpan(), 150);
}

// Random drawing, clearing and restyling: each pixel that differs from the
// image before lies in the changed rectangle, which is empty when nothing
// was drawn.
void TestPlotSurface::changedRectCoversEveryChangedPixel()
{
    const QImage background = patternedBackground();
    PlotSurface box(background);
    // A new surface reports its whole image as changed, so that a first paint covers everything.
    // Taking the rectangle empties it, and a clear with nothing drawn leaves it empty.
    QCOMPARE(box.takeChangedRect(), box.image().rect());
    QCOMPARE(box.takeChangedRect(), QRect());
    box.setSpans(400, 250);
    box.clear();
    QCOMPARE(box.takeChangedRect(), QRect());

    QRandomGenerator random(9);
    for (int n = 0; n < 400; ++n) {
        // copy() makes a separate image at once, so the comparison does not depend on how the
        // surface shares its pixels.
        const QImage before = box.image().copy();
        const auto coordinate = [&] { return int(random.bounded(-100, 500)); };
        // Six equally likely cases, the last of which clears in only one of four, about one step
        // in 24, so that drawings pile up between clears.
        switch (random.bounded(6)) {
        case 0: box.point(coordinate(), coordinate(), Black); break;
        case 1: box.lineTo(coordinate(), coordinate(), Red); break;
        case 2: box.line(coordinate(), coordinate(), coordinate(), coordinate(), White); break;
        case 3: {
            QList<QPoint> points(random.bounded(1, 50));
            for (QPoint &p : points)
                p = QPoint(random.bounded(-100, 500), random.bounded(-100, 400));
            box.polylineTo(points.constData(), points.size(), Red);
            break;
        }
        case 4: box.setStyle(random.bounded(2) ? PlotSurface::Style::Dashed : PlotSurface::Style::Solid); break;
        default: if (random.bounded(4) == 0) box.clear(); break;
        }
        // Taken after each step, so the rectangle must account for this step alone and cannot rest
        // on an earlier, larger one.
        const QRect changed = box.takeChangedRect();
        bool any = false;
        for (int y = 0; y < PlotSurface::Height; ++y) {
            for (int x = 0; x < PlotSurface::Width; ++x) {
                if (box.image().pixel(x, y) != before.pixel(x, y)) {
                    any = true;
                    if (!changed.contains(x, y))
                        QFAIL(qPrintable(QStringLiteral("step %1: %2,%3 changed outside (%4,%5 %6x%7)")
                                                 .arg(n).arg(x).arg(y).arg(changed.x()).arg(changed.y())
                                                 .arg(changed.width()).arg(changed.height())));
                }
            }
        }
        // A step can draw without changing a pixel, as with red over red. The rectangle may then
        // cover what was drawn, but it must at least touch the image.
        if (!any)
            QVERIFY2(changed.isEmpty() || box.image().rect().intersects(changed), qPrintable(QString::number(n)));
    }
}

// The rows differ in how the points crowd and leave the plot. Positions 1000 to 1039 of 3200 fall
// in just the columns 124 to 129, so long runs of segments share a column; the far outside row
// needs clipping on all sides.
void TestPlotSurface::polylineMatchesOneLinePerPoint_data()
{
    QTest::addColumn<int>("xSpan");
    QTest::addColumn<int>("ySpan");
    QTest::addColumn<bool>("dashed");
    QTest::addColumn<QRect>("range"); // where the points fall, in plot units
    QTest::addColumn<bool>("sweep");  // x advancing by 2 as in the live trace
    QTest::newRow("live trace 400") << 400 << 250 << false << QRect(0, 0, 400, 256) << true;
    QTest::newRow("live trace 3200, clipped at the top") << 3200 << 150 << false << QRect(0, 0, 3200, 256) << true;
    QTest::newRow("live trace 50, shallow") << 50 << 300 << false << QRect(0, 120, 50, 20) << true;
    QTest::newRow("anywhere, back and forth") << 400 << 250 << false << QRect(-300, -200, 1000, 650) << false;
    QTest::newRow("one narrow band of columns") << 3200 << 250 << false << QRect(1000, 0, 40, 256) << false;
    QTest::newRow("far outside") << 200 << 250 << false << QRect(-5000, -5000, 10000, 10000) << false;
    QTest::newRow("dashed") << 800 << 250 << true << QRect(0, 0, 800, 256) << true;
    QTest::newRow("dashed, anywhere") << 400 << 250 << true << QRect(-20, -20, 440, 290) << false;
}

// Same image, pen and dash phase as one lineTo() per point, and a clear
// afterwards still finds every pixel it drew.
void TestPlotSurface::polylineMatchesOneLinePerPoint()
{
    QFETCH(int, xSpan);
    QFETCH(int, ySpan);
    QFETCH(bool, dashed);
    QFETCH(QRect, range);
    QFETCH(bool, sweep);
    const PlotSurface::Style style = dashed ? PlotSurface::Style::Dashed : PlotSurface::Style::Solid;
    const QImage background = patternedBackground();
    // Two surfaces get the same calls, except that one takes the points in a single polylineTo().
    // Three rounds without a clear in between let an error in the pen or phase carry over and show
    // later.
    for (quint32 seed = 1; seed <= 30; ++seed) {
        QRandomGenerator random(seed);
        PlotSurface batched(background);
        PlotSurface single(background);
        for (PlotSurface *box : {&batched, &single}) {
            box->setSpans(xSpan, ySpan);
            box->setStyle(style);
            box->point(range.left(), range.top(), Black);
        }
        for (int round = 0; round < 3; ++round) {
            QList<QPoint> points(random.bounded(1, 700));
            int x = range.left();
            for (QPoint &p : points) {
                // A sweep takes only its left edge from the range. It can have up to 699 points,
                // so x may run far past the right edge, and the next round jumps back to the left.
                x = sweep ? x + 2 : range.left() + int(random.bounded(range.width()));
                p = QPoint(x, range.top() + int(random.bounded(range.height())));
            }
            batched.polylineTo(points.constData(), points.size(), Red);
            for (const QPoint &p : points)
                single.lineTo(p.x(), p.y(), Red);
            const QByteArray where = "seed " + QByteArray::number(seed) + " round "
                    + QByteArray::number(round);
            QVERIFY2(batched.image() == single.image(), where);
            QVERIFY2(batched.pen() == single.pen(), where);

            // A dashed line on from the pen shows whether the phase carried on.
            for (PlotSurface *box : {&batched, &single}) {
                // Changes the style just for this line and then back, so the next round runs in
                // the row's own style but from a pen at the end of both spans.
                box->setStyle(PlotSurface::Style::Dashed);
                box->lineTo(xSpan, ySpan, White);
                box->setStyle(style);
            }
            QVERIFY2(batched.image() == single.image(), where);
        }
        // A pixel that polylineTo() drew without noting it for the clear would stay behind here,
        // although the images matched before.
        batched.clear();
        QCOMPARE(batched.image(), background);
    }
    // No points is valid, even with a null pointer: nothing is drawn and the pen stays at home.
    PlotSurface empty(background);
    empty.polylineTo(nullptr, 0, Red);
    QCOMPARE(empty.image(), background);
    QCOMPARE(empty.pen(), QPoint(0, 0));
}

// The position is column * xSpan / 396, rounded with halves going up and kept within 0 and the
// span. For span 50, column 3 gives 0.38 and so 0, column 4 gives 0.505 and so 1, and column 99
// gives exactly 12.5 and so 13.
void TestPlotSurface::columnToPosition_data()
{
    QTest::addColumn<int>("xSpan");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("position");

    // 396 columns between the outermost pixel centres.
    QTest::newRow("50: left edge") << 50 << 0 << 0;
    QTest::newRow("50: under half a position") << 50 << 3 << 0;
    QTest::newRow("50: over half a position") << 50 << 4 << 1;
    QTest::newRow("50: exactly half, rounds up") << 50 << 99 << 13;
    QTest::newRow("50: middle") << 50 << 198 << 25;
    QTest::newRow("50: right edge") << 50 << 396 << 50;
    QTest::newRow("200: one column") << 200 << 1 << 1;
    QTest::newRow("200: three columns") << 200 << 3 << 2;
    QTest::newRow("400: the falling edge of a period") << 400 << 78 << 79;
    QTest::newRow("400: the next period") << 400 << 158 << 160;
    QTest::newRow("400: last column but one") << 400 << 395 << 399;
    QTest::newRow("400: right edge") << 400 << 396 << 400;
    QTest::newRow("800: a column") << 800 << 99 << 200;
    QTest::newRow("3200: first column") << 3200 << 1 << 8;
    QTest::newRow("3200: middle") << 3200 << 198 << 1600;
    QTest::newRow("3200: last column but one") << 3200 << 395 << 3192;
    QTest::newRow("3200: right edge") << 3200 << 396 << 3200;
    QTest::newRow("left of the area: 0") << 400 << -2 << 0;
    QTest::newRow("right of the area: the span") << 3200 << 400 << 3200;
    QTest::newRow("far right: the span") << 50 << 100000 << 50;
}

void TestPlotSurface::columnToPosition()
{
    QFETCH(int, xSpan);
    QFETCH(int, column);
    QFETCH(int, position);
    QCOMPARE(positionAtColumn(column, xSpan), position);
}

// For every span and column: the position found is drawn in that column
// when the span has a position for each column, and otherwise no position
// is drawn nearer to it.
void TestPlotSurface::columnToPositionIsTheNearestDrawn()
{
    // Finds the column by drawing: a point at y 0 lands in the bottom row, the only one searched.
    // The clear removes the previous point, and the black background holds no red of its own.
    // Returns -1 if nothing was drawn there.
    const auto drawnColumn = [](PlotSurface &surface, int position) {
        surface.clear();
        surface.point(position, 0, Red);
        for (int x = 0; x < PlotSurface::Width; ++x)
            if (surface.image().pixel(x, PlotSurface::Height - 1) == Red)
                return x;
        return -1;
    };
    for (const int xSpan : {50, 200, 400, 800, 1600, 3200}) {
        PlotSurface surface(filledBackground(Black));
        surface.setSpans(xSpan, 250);
        for (int column = 0; column < PlotSurface::Width; ++column) {
            const int position = positionAtColumn(column, xSpan);
            const int drawn = drawnColumn(surface, position);
            const QByteArray where = QByteArray::number(xSpan) + " column " + QByteArray::number(column);
            // From 396 positions up they lie at most one column apart, so the nearest one is at
            // most half a column away and has to be drawn in the column asked for. This holds for
            // the spans from 400 on.
            if (xSpan >= PlotSurface::Width - 1) {
                QVERIFY2(drawn == column, where.constData());
                continue;
            }
            // Spans 50 and 200 leave columns without a position. There it is enough to compare
            // with the positions on either side, of which only one exists at the ends of the span.
            for (const int neighbour : {position - 1, position + 1}) {
                if (neighbour < 0 || neighbour > xSpan)
                    continue;
                // Exactly between two positions, the higher one wins.
                const double mine = std::abs(position * 396.0 / xSpan - column);
                // Distances are in columns, before rounding to pixels. For span 50 and column 4,
                // position 1 lies at 7.92, which is 3.92 away, and so beats position 0 at a
                // distance of 4.
                const double theirs = std::abs(neighbour * 396.0 / xSpan - column);
                QVERIFY2(mine < theirs || (mine == theirs && position > neighbour), where.constData());
            }
            // The drawn pixel may be off by half the spacing of the positions, plus rounding. For
            // span 50 the integer division gives 7 + 1 = 8, so up to 4 columns; for span 200 it is
            // 1 + 1 = 2, so one column.
            QVERIFY2(std::abs(drawn - column) * 2 <= 396 / xSpan + 1, where.constData());
        }
    }
}

// Runs without an application object, which drawing into a QImage with plain pixels and lines does
// not need.
QTEST_APPLESS_MAIN(TestPlotSurface)
#include "tst_plotsurface.moc"
