/*
 * Checks the picture from makeGraticule() in two ways that share no code. One compares each of the
 * 397 by 316 pixels with a rule that computes its colour from x and y alone. The other reads a few
 * probe rows and columns and expects seven grid lines each way. Colours are compared without their
 * alpha byte.
 */
#include "display/graticule.h"

#include <QtTest>

#include <algorithm>
#include <vector>

namespace {

// The artwork as a rule per pixel, the narrowest region first.
QRgb expectedPixel(int x, int y)
{
    const QRgb background = qRgb(0, 64, 64);
    const QRgb grid = qRgb(63, 127, 127);
    const QRgb light = qRgb(244, 244, 244);

    const auto in = [](int value, std::initializer_list<int> list) {
        return std::find(list.begin(), list.end(), value) != list.end();
    };

    // Tested before the left border, because this bottom row runs the full width, including
    // columns 0 and 1.
    if (y == 315)
        return qRgb(227, 227, 227);
    // The two border columns return here for each remaining row, so the grid rules below only see
    // x from 2 up.
    if (x < 2) {
        if (y <= 6 || (y >= 306 && y <= 312))
            return light;
        if (y <= 305)
            return qRgb(0, 0, 0);
        return x == 0 ? qRgb(106, 106, 106) : grid;
    }
    if (y == 0)
        return x == 2 ? background : qRgb(255, 255, 255);

    // Ten rows around the centre line at 157: the column lines are solid here, and the short ticks
    // span the same rows.
    const bool nearCentre = y >= 153 && y <= 162;
    // Three rows on, three off, counted from row 4: rows 4 to 6 are lit, 7 to 9 dark, 10 to 12 lit
    // again.
    const bool columnLine = in(x, {50, 100, 150, 199, 248, 298, 348}) && y >= 4 && y <= 312
            && ((y - 4) % 6 <= 2 || nearCentre);
    const bool rowLine = in(y, {38, 78, 118, 196, 236, 276})
            && (x <= 9 || (x >= 13 && (x - 13) % 6 <= 2));
    const bool centreLine = y == 157;
    const bool centreTick = nearCentre
            && in(x, {11, 21, 31, 41, 60, 70, 80, 90, 110, 120, 130, 140, 159, 169, 179, 189,
                      209, 219, 229, 239, 258, 268, 278, 288, 308, 318, 328, 338, 357, 367, 377,
                      387});
    const bool edgeTick = x <= 8
            && in(y, {7, 15, 23, 31, 46, 54, 62, 70, 86, 94, 102, 110, 125, 133, 141, 149,
                      165, 173, 181, 189, 204, 212, 220, 228, 244, 252, 260, 268, 283, 291, 299,
                      307});
    return columnLine || rowLine || centreLine || centreTick || edgeTick ? grid : background;
}

QString rgbText(QRgb c)
{
    return QStringLiteral("(%1, %2, %3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

} // namespace

class TestGraticule : public QObject
{
    Q_OBJECT

private slots:
    void everyPixel();
    void divisions();
};

void TestGraticule::everyPixel()
{
    const QImage image = makeGraticule();
    QCOMPARE(image.size(), QSize(397, 316));
    QVERIFY(!image.hasAlphaChannel());

    int wrong = 0;
    QString first;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb actual = image.pixel(x, y) & 0xFFFFFF;
            const QRgb expected = expectedPixel(x, y) & 0xFFFFFF;
            // The counter only advances on a mismatch, so the text describes the first one in row
            // order while the count covers them all.
            if (actual != expected && wrong++ == 0)
                first = QStringLiteral("(%1, %2) is %3, should be %4")
                                .arg(x).arg(y).arg(rgbText(actual), rgbText(expected));
        }
    }
    QVERIFY2(wrong == 0, qPrintable(QStringLiteral("%1 pixels differ; first %2").arg(wrong).arg(first)));
}

// The centre row and the dotted lines together cut the picture into an
// 8 by 8 grid: count the fully marked rows and columns where they cross.
void TestGraticule::divisions()
{
    const QImage image = makeGraticule();
    const QRgb grid = qRgb(63, 127, 127) & 0xFFFFFF;
    std::vector<int> columns;
    for (int x = 2; x < image.width(); ++x) {
        // Row 160 alone would also find the centre ticks; rows 4 and 5 rule them out, as only the
        // column lines reach up there.
        if ((image.pixel(x, 4) & 0xFFFFFF) == grid && (image.pixel(x, 160) & 0xFFFFFF) == grid
                && (image.pixel(x, 5) & 0xFFFFFF) == grid)
            columns.push_back(x);
    }
    QCOMPARE(columns, (std::vector<int>{50, 100, 150, 199, 248, 298, 348}));

    std::vector<int> rows;
    for (int y = 1; y < image.height() - 1; ++y) {
        // Columns 200 and 201 are lit in a row line, since (200 - 13) % 6 is 1; they also miss the
        // column line at 199.
        if ((image.pixel(200, y) & 0xFFFFFF) == grid || (image.pixel(201, y) & 0xFFFFFF) == grid
                || (image.pixel(202, y) & 0xFFFFFF) == grid) {
            if ((image.pixel(9, y) & 0xFFFFFF) == grid)
                rows.push_back(y);
        }
    }
    QCOMPARE(rows, (std::vector<int>{38, 78, 118, 157, 196, 236, 276}));
}

QTEST_APPLESS_MAIN(TestGraticule)
#include "tst_graticule.moc"
