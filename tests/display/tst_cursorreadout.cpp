#include "acquisition/scopestate.h"
#include "display/cursorreadout.h"
#include "display/picturebox.h"
#include "support/imagetools.h"

#include <QtTest>

class TestCursorReadout : public QObject
{
    Q_OBJECT

private slots:
    void readout_data();
    void readout();
    void redrawVisitsEveryPosition();
    void redrawAfterStartUpIsOnePoint();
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
    QCOMPARE(cursorReadout(v, qint16(sample)), text);
}

namespace {

bool isRed(const QImage &image, int x, int y)
{
    return (image.pixel(x, y) & 0xFFFFFF) == 0xFF0000;
}

// Red pixels in the rows from top to bottom of column x.
int redInColumn(const QImage &image, int x, int top, int bottom)
{
    int n = 0;
    for (int y = top; y <= bottom; ++y)
        n += isRed(image, x, y);
    return n;
}

} // namespace

// Odd positions hold interpolated values that the live sweep never draws;
// the redraw must reach them, and stop at sweepPos inclusive.
void TestCursorReadout::redrawVisitsEveryPosition()
{
    PictureBox picture(filledBackground(qRgb(0, 0, 0)));
    picture.scale(0, 250, 50, 0); // 396 / 50 pixels per position

    ScopeState state;
    state.sweepPos = 4;
    state.samples[1] = 250; // odd, at the top edge
    state.samples[3] = 125;
    state.samples[5] = 250; // beyond sweepPos
    state.samples[6] = 250;

    redrawTrace(state, picture);
    const QImage image = picture.image();

    QCOMPARE(state.pointIndex, qint16(5));
    QVERIFY(isRed(image, 8, 0));    // (1, 250)
    QVERIFY(isRed(image, 24, 158)); // (3, 125)
    QVERIFY(isRed(image, 32, 316)); // (4, 0), the last point
    // Nothing from positions after sweepPos.
    for (int x = 33; x < PictureBox::Width; ++x)
        QVERIFY2(redInColumn(image, x, 0, 316) == 0, qPrintable(QString::number(x)));
    // The point at 0 is in the foreground colour, black here, over black.
    QCOMPARE(picture.pen(), QPointF(4, 0));
}

void TestCursorReadout::redrawAfterStartUpIsOnePoint()
{
    const QImage grey = filledBackground(qRgb(50, 50, 50));
    PictureBox picture(grey);
    picture.scale(0, 250, 400, 0);
    ScopeState state;
    state.samples[0] = 125;
    state.samples[1] = 200;

    redrawTrace(state, picture);
    const QImage image = picture.image();

    QCOMPARE(state.pointIndex, qint16(1));
    int changed = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            changed += image.pixel(x, y) != grey.pixel(x, y);
    QCOMPARE(changed, 1);
    QCOMPARE(image.pixel(0, 158) & 0xFFFFFF, 0u); // black point at (0, 125)
}

QTEST_APPLESS_MAIN(TestCursorReadout)
#include "tst_cursorreadout.moc"
