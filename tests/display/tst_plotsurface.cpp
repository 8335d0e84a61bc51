#include "display/picturebox.h"
#include "support/imagetools.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

const QRgb Red = qRgb(255, 0, 0);
const QRgb White = qRgb(255, 255, 255);
const QRgb Black = qRgb(0, 0, 0);

// A background in which every pixel differs from its neighbours, so that a
// clear that restores the wrong pixel shows.
QImage patternedBackground()
{
    QImage image(PictureBox::Width, PictureBox::Height, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x * 7 + y * 13) % 251));
    return image;
}

} // namespace

class TestPictureBox : public QObject
{
    Q_OBJECT

private slots:
    void mapsCoordinatesLinearly_data();
    void mapsCoordinatesLinearly();
    void colourValuesAreBgr();
    void lineIncludesBothEndsAndMovesThePen();
    void clipsAtTheEdges_data();
    void clipsAtTheEdges();
    void dashedLinesHaveGapsAndContinueAlongThePen();
    void dashedAndWideLinesFollowTheSolidPath();
    void dashesFollowThePatternStepByStep();
    void clsRestoresTheBackgroundAndHomesThePen();
    void drawingsPersistAndCopiesStayUnchanged();
    void rescalingKeepsThePen();
    void reportsChanges();
    void changedRectCoversEveryChangedPixel();
    void polylineMatchesOneLinePerPoint_data();
    void polylineMatchesOneLinePerPoint();
};

void TestPictureBox::mapsCoordinatesLinearly_data()
{
    QTest::addColumn<int>("xSpan");
    QTest::addColumn<int>("ySpan");
    QTest::addColumn<float>("x");
    QTest::addColumn<float>("y");
    QTest::addColumn<QPoint>("pixel");
    QTest::newRow("bottom-left") << 400 << 250 << 0.f << 0.f << QPoint(0, 316);
    QTest::newRow("top-right") << 400 << 250 << 400.f << 250.f << QPoint(396, 0);
    QTest::newRow("centre") << 400 << 250 << 200.f << 125.f << QPoint(198, 158);
    QTest::newRow("x 10 of 400") << 400 << 250 << 10.f << 0.f << QPoint(10, 316);
    QTest::newRow("x 25 of 50") << 50 << 150 << 25.f << 150.f << QPoint(198, 0);
    QTest::newRow("x 1 of 3200") << 3200 << 300 << 1.f << 100.f << QPoint(0, 211);
    QTest::newRow("x 3199 of 3200") << 3200 << 300 << 3199.f << 300.f << QPoint(396, 0);
}

void TestPictureBox::mapsCoordinatesLinearly()
{
    QFETCH(int, xSpan);
    QFETCH(int, ySpan);
    QFETCH(float, x);
    QFETCH(float, y);
    QFETCH(QPoint, pixel);
    PictureBox box;
    box.setForeColor(0xFFFFFF);
    box.scale(0, ySpan, xSpan, 0);
    box.pSet(x, y);
    QCOMPARE(countPixels(box.image(), Black), PictureBox::Width * PictureBox::Height - 1);
    QCOMPARE(box.image().pixel(pixel), White);
    QCOMPARE(box.pen(), QPointF(x, y));
}

void TestPictureBox::colourValuesAreBgr()
{
    QCOMPARE(PictureBox::toRgb(255), Red);
    QCOMPARE(PictureBox::toRgb(0xFF0000), qRgb(0, 0, 255));
    QCOMPARE(PictureBox::toRgb(0x00C0FFFF), qRgb(255, 255, 192));
    PictureBox box;
    box.setForeColor(0x00FF00);
    box.scale(0, 250, 400, 0);
    box.pSet(0, 0);
    QCOMPARE(box.image().pixel(0, 316), qRgb(0, 255, 0));
}

void TestPictureBox::lineIncludesBothEndsAndMovesThePen()
{
    PictureBox box;
    box.scale(0, 316, 396, 0); // one unit per pixel
    box.line(10, 300, 20, 300, 255);
    for (int x = 10; x <= 20; ++x)
        QCOMPARE(box.image().pixel(x, 16), Red);
    QCOMPARE(box.image().pixel(9, 16), Black);
    QCOMPARE(box.image().pixel(21, 16), Black);
    QCOMPARE(box.pen(), QPointF(20, 300));
    // From the pen: a diagonal, one pixel per step.
    box.line(30, 290, 255);
    QCOMPARE(countPixels(box.image(), Red), 11 + 10);
    QCOMPARE(box.image().pixel(30, 26), Red);
    QCOMPARE(box.image().pixel(25, 21), Red);
    QCOMPARE(box.pen(), QPointF(30, 290));
}

void TestPictureBox::clipsAtTheEdges_data()
{
    QTest::addColumn<QLineF>("line");
    QTest::addColumn<int>("visible");
    // Under a 400 by 150 system; 150 units are 316 pixels high.
    QTest::newRow("cursor to 5000") << QLineF(10, 0, 10, 5000) << 317;
    QTest::newRow("sample above the span") << QLineF(0, 150, 0, 200) << 1;
    QTest::newRow("wholly above") << QLineF(0, 160, 400, 200) << 0;
    QTest::newRow("wholly right") << QLineF(401, 0, 3200, 150) << 0;
    QTest::newRow("leaving on the right") << QLineF(390, 0, 420, 0) << 11;
    QTest::newRow("below the bottom") << QLineF(0, -1, 400, -1) << 0;
}

void TestPictureBox::clipsAtTheEdges()
{
    QFETCH(QLineF, line);
    QFETCH(int, visible);
    PictureBox box;
    box.scale(0, 150, 400, 0);
    box.line(line.x1(), line.y1(), line.x2(), line.y2(), 0xFFFFFF);
    QCOMPARE(countPixels(box.image(), White), visible);
    QCOMPARE(box.pen(), line.p2());
}

void TestPictureBox::dashedLinesHaveGapsAndContinueAlongThePen()
{
    PictureBox solid;
    solid.scale(0, 316, 396, 0);
    solid.line(0, 100, 0, 300, 0xFFFFFF);
    QCOMPARE(countPixels(solid.image(), White), 201);

    PictureBox dashed;
    dashed.scale(0, 316, 396, 0);
    dashed.setDrawStyle(PictureBox::Dash);
    dashed.line(0, 100, 0, 300, 0xFFFFFF);
    const int dashedCount = countPixels(dashed.image(), White);
    QVERIFY(dashedCount > 201 / 2 && dashedCount < 201);
    int longestRun = 0;
    for (int y = 16, run = 0; y <= 216; ++y) {
        run = dashed.image().pixel(0, y) == White ? run + 1 : 0;
        longestRun = std::max(longestRun, run);
    }
    QVERIFY(longestRun < 10);

    // Many one-pixel steps from the pen still show gaps, like one long line.
    PictureBox steps;
    steps.scale(0, 316, 396, 0);
    steps.setDrawStyle(PictureBox::Dash);
    steps.pSet(0, 100);
    for (int x = 1; x <= 200; ++x)
        steps.line(x, 100, 255);
    const int red = countPixels(steps.image(), Red);
    QVERIFY2(red > 100 && red < 190, QByteArray::number(red));
}

// Solid, dashed and wide lines are rasterised by different loops; they must
// agree on the path: every dashed pixel lies on the solid line, and a wide
// line covers it.
void TestPictureBox::dashedAndWideLinesFollowTheSolidPath()
{
    QRandomGenerator random(3);
    for (int n = 0; n < 300; ++n) {
        const QLineF l(random.bounded(-100, 500), random.bounded(-100, 420),
                       random.bounded(-100, 500), random.bounded(-100, 420));
        PictureBox solid, dashed, wide;
        for (PictureBox *box : {&solid, &dashed, &wide})
            box->scale(0, 316, 396, 0);
        dashed.setDrawStyle(PictureBox::Dash);
        wide.setDrawWidth(3);
        for (PictureBox *box : {&solid, &dashed, &wide})
            box->line(l.x1(), l.y1(), l.x2(), l.y2(), 0xFFFFFF);
        int solidCount = 0;
        for (int y = 0; y < PictureBox::Height; ++y) {
            for (int x = 0; x < PictureBox::Width; ++x) {
                const bool onSolid = solid.image().pixel(x, y) == White;
                solidCount += onSolid;
                if (dashed.image().pixel(x, y) == White && !onSolid)
                    QFAIL(qPrintable(QStringLiteral("dashed pixel off the solid line at %1,%2").arg(x).arg(y)));
                if (onSolid && wide.image().pixel(x, y) != White)
                    QFAIL(qPrintable(QStringLiteral("wide line misses %1,%2").arg(x).arg(y)));
            }
        }
        QVERIFY(countPixels(dashed.image(), White) <= solidCount);
    }
}

// In this coordinate system a plot unit is a pixel, so the step of each
// pixel along a one-pixel line is its distance from the start along the
// major axis: a dashed line sets exactly the solid line's pixels whose step,
// counted on from the phase the pen brought, falls in the pattern's 5 on of 8.
void TestPictureBox::dashesFollowThePatternStepByStep()
{
    QRandomGenerator random(5);
    for (int n = 0; n < 400; ++n) {
        // A first line wholly left of the picture sets the phase, the second
        // goes on from its end, so its first steps are clipped as well.
        const bool carried = n % 2;
        const QPoint a(carried ? -50 : random.bounded(-100, 500), random.bounded(-100, 420));
        const QPoint b(carried ? -50 : a.x(), carried ? random.bounded(-100, 420) : a.y());
        const QPoint c(random.bounded(-100, 500), random.bounded(-100, 420));
        PictureBox solid, dashed;
        for (PictureBox *box : {&solid, &dashed})
            box->scale(0, 316, 396, 0);
        dashed.setDrawStyle(PictureBox::Dash);
        dashed.line(a.x(), a.y(), b.x(), b.y(), 0xFFFFFF);
        dashed.line(c.x(), c.y(), 0xFFFFFF);
        solid.line(b.x(), b.y(), c.x(), c.y(), 0xFFFFFF);
        const int phase = std::abs(b.y() - a.y()) % 8;
        const bool steep = std::abs(c.y() - b.y()) >= std::abs(c.x() - b.x());
        for (int y = 0; y < PictureBox::Height; ++y) {
            for (int x = 0; x < PictureBox::Width; ++x) {
                const int step = steep ? std::abs((316 - y) - b.y()) : std::abs(x - b.x());
                const bool expected = solid.image().pixel(x, y) == White && (phase + step) % 8 < 5;
                if ((dashed.image().pixel(x, y) == White) != expected)
                    QFAIL(qPrintable(QStringLiteral("line %1 pixel %2,%3").arg(n).arg(x).arg(y)));
            }
        }
    }
}

void TestPictureBox::clsRestoresTheBackgroundAndHomesThePen()
{
    const QImage background = patternedBackground();
    PictureBox box(background);
    QCOMPARE(box.image(), background);
    box.scale(0, 250, 400, 0);
    box.pSet(200, 100);
    box.line(0, 0, 400, 250, 255);
    box.setDrawStyle(PictureBox::Dash);
    box.line(0, 250, 255);
    box.line(37, 0, 37, 5000, 0xFFFFFF);
    QVERIFY(box.image() != background);
    box.cls();
    QCOMPARE(box.image(), background);
    QCOMPARE(box.pen(), QPointF(0, 0));
    // Covering most of the plot takes the row-wise restore.
    for (int x = 0; x <= 400; x += 2)
        box.line(x, 0, x, 250, 0xFFFFFF);
    QVERIFY(box.image() != background);
    box.cls();
    QCOMPARE(box.image(), background);
    // A clear with nothing drawn changes nothing either.
    box.cls();
    QCOMPARE(box.image(), background);
}

void TestPictureBox::drawingsPersistAndCopiesStayUnchanged()
{
    PictureBox box;
    box.scale(0, 250, 400, 0);
    box.line(0, 0, 400, 250, 255);
    const QImage before = box.image();
    box.line(0, 250, 400, 0, 0xFFFFFF);
    QCOMPARE(countPixels(before, White), 0);
    QVERIFY(countPixels(box.image(), Red) > 0);
    QVERIFY(countPixels(box.image(), White) > 0);
}

void TestPictureBox::rescalingKeepsThePen()
{
    PictureBox box;
    box.scale(0, 250, 400, 0);
    box.pSet(100, 50);
    box.scale(0, 250, 400, 0);
    QCOMPARE(box.pen(), QPointF(100, 50));
    box.scale(0, 150, 50, 0);
    QCOMPARE(box.pen(), QPointF(100, 50));
}

void TestPictureBox::reportsChanges()
{
    PictureBox box;
    int changes = 0;
    box.setChangedHandler([&] { ++changes; });
    box.scale(0, 250, 400, 0);
    QCOMPARE(changes, 0);
    box.pSet(1, 1);
    box.line(2, 2, 255);
    box.cls();
    QCOMPARE(changes, 3);
}

// Random drawing, clearing and restyling: each pixel that differs from the
// image before lies in the changed rectangle, which is empty when nothing
// was drawn.
void TestPictureBox::changedRectCoversEveryChangedPixel()
{
    const QImage background = patternedBackground();
    PictureBox box(background);
    QCOMPARE(box.takeChangedRect(), box.image().rect());
    QCOMPARE(box.takeChangedRect(), QRect());
    box.scale(0, 250, 400, 0);
    box.cls();
    QCOMPARE(box.takeChangedRect(), QRect());

    QRandomGenerator random(9);
    for (int n = 0; n < 400; ++n) {
        const QImage before = box.image().copy();
        const auto coordinate = [&] { return float(random.bounded(-100, 500)); };
        switch (random.bounded(6)) {
        case 0: box.pSet(coordinate(), coordinate()); break;
        case 1: box.line(coordinate(), coordinate(), 255); break;
        case 2: box.line(coordinate(), coordinate(), coordinate(), coordinate(), 0xFFFFFF); break;
        case 3: {
            QList<QPoint> points(random.bounded(1, 50));
            for (QPoint &p : points)
                p = QPoint(random.bounded(-100, 500), random.bounded(-100, 400));
            box.polyline(points.constData(), points.size(), 255);
            break;
        }
        case 4: box.setDrawStyle(int(random.bounded(2))); box.setDrawWidth(int(random.bounded(1, 4))); break;
        default: if (random.bounded(4) == 0) box.cls(); break;
        }
        const QRect changed = box.takeChangedRect();
        bool any = false;
        for (int y = 0; y < PictureBox::Height; ++y) {
            for (int x = 0; x < PictureBox::Width; ++x) {
                if (box.image().pixel(x, y) != before.pixel(x, y)) {
                    any = true;
                    if (!changed.contains(x, y))
                        QFAIL(qPrintable(QStringLiteral("step %1: %2,%3 changed outside (%4,%5 %6x%7)")
                                                 .arg(n).arg(x).arg(y).arg(changed.x()).arg(changed.y())
                                                 .arg(changed.width()).arg(changed.height())));
                }
            }
        }
        if (!any)
            QVERIFY2(changed.isEmpty() || box.image().rect().intersects(changed), qPrintable(QString::number(n)));
    }
}

void TestPictureBox::polylineMatchesOneLinePerPoint_data()
{
    QTest::addColumn<int>("xSpan");
    QTest::addColumn<int>("ySpan");
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("width");
    QTest::addColumn<QRect>("range"); // where the points fall, in plot units
    QTest::addColumn<bool>("sweep");  // x advancing by 2 as in the live trace
    QTest::newRow("live trace 400") << 400 << 250 << 0 << 1 << QRect(0, 0, 400, 256) << true;
    QTest::newRow("live trace 3200, clipped at the top") << 3200 << 150 << 0 << 1 << QRect(0, 0, 3200, 256) << true;
    QTest::newRow("live trace 50, shallow") << 50 << 300 << 0 << 1 << QRect(0, 120, 50, 20) << true;
    QTest::newRow("anywhere, back and forth") << 400 << 250 << 0 << 1 << QRect(-300, -200, 1000, 650) << false;
    QTest::newRow("one narrow band of columns") << 3200 << 250 << 0 << 1 << QRect(1000, 0, 40, 256) << false;
    QTest::newRow("far outside") << 200 << 250 << 0 << 1 << QRect(-5000, -5000, 10000, 10000) << false;
    QTest::newRow("dashed") << 800 << 250 << 1 << 1 << QRect(0, 0, 800, 256) << true;
    QTest::newRow("wide") << 400 << 250 << 0 << 3 << QRect(-20, -20, 440, 290) << false;
}

// Same image, pen and dash phase as one line() per point, and a clear
// afterwards still finds every pixel it drew.
void TestPictureBox::polylineMatchesOneLinePerPoint()
{
    QFETCH(int, xSpan);
    QFETCH(int, ySpan);
    QFETCH(int, style);
    QFETCH(int, width);
    QFETCH(QRect, range);
    QFETCH(bool, sweep);
    const QImage background = patternedBackground();
    for (quint32 seed = 1; seed <= 30; ++seed) {
        QRandomGenerator random(seed);
        PictureBox batched(background);
        PictureBox single(background);
        for (PictureBox *box : {&batched, &single}) {
            box->scale(0, ySpan, xSpan, 0);
            box->setDrawStyle(style);
            box->setDrawWidth(width);
            box->pSet(float(range.left()), float(range.top()));
        }
        for (int round = 0; round < 3; ++round) {
            QList<QPoint> points(random.bounded(1, 700));
            int x = range.left();
            for (QPoint &p : points) {
                x = sweep ? x + 2 : range.left() + int(random.bounded(range.width()));
                p = QPoint(x, range.top() + int(random.bounded(range.height())));
            }
            batched.polyline(points.constData(), points.size(), 255);
            for (const QPoint &p : points)
                single.line(float(p.x()), float(p.y()), 255);
            const QByteArray where = "seed " + QByteArray::number(seed) + " round "
                    + QByteArray::number(round);
            QVERIFY2(batched.image() == single.image(), where);
            QVERIFY2(batched.pen() == single.pen(), where);

            // A dashed line on from the pen shows whether the phase carried on.
            for (PictureBox *box : {&batched, &single}) {
                box->setDrawStyle(PictureBox::Dash);
                box->line(float(xSpan), float(ySpan), 0xFFFFFF);
                box->setDrawStyle(style);
            }
            QVERIFY2(batched.image() == single.image(), where);
        }
        batched.cls();
        QCOMPARE(batched.image(), background);
    }
    PictureBox empty(background);
    empty.polyline(nullptr, 0, 255);
    QCOMPARE(empty.image(), background);
    QCOMPARE(empty.pen(), QPointF(0, 0));
}

QTEST_APPLESS_MAIN(TestPictureBox)
#include "tst_picturebox.moc"
