#include "display/graticule.h"

#include <QColor>

#include <initializer_list>

namespace {

constexpr int GraticuleWidth = 397;
constexpr int GraticuleHeight = 316;

constexpr QRgb Background = qRgb(0, 64, 64);
constexpr QRgb Grid = qRgb(63, 127, 127);
constexpr QRgb EdgeLight = qRgb(244, 244, 244);
constexpr QRgb EdgeBottom = qRgb(227, 227, 227);
constexpr QRgb EdgeDark = qRgb(106, 106, 106);

// Vertical strokes are 10 pixels high, centred on the centre line.
constexpr int CentreLine = 157;
constexpr int StrokeTop = 153;
constexpr int StrokeBottom = 162;

void fillRow(QImage &image, int y, int x0, int x1, QRgb colour)
{
    for (int x = x0; x <= x1; ++x)
        image.setPixel(x, y, colour);
}

void fillColumn(QImage &image, int x, int y0, int y1, QRgb colour)
{
    for (int y = y0; y <= y1; ++y)
        image.setPixel(x, y, colour);
}

} // namespace

QImage makeGraticule()
{
    QImage image(GraticuleWidth, GraticuleHeight, QImage::Format_RGB32);
    image.fill(Background);

    // Column dividers: 3 on, 3 off, solid where they cross the centre line.
    for (int x : GraticuleColumns) {
        for (int y = 4; y <= 312; ++y) {
            if ((y - 4) % 6 < 3)
                image.setPixel(x, y, Grid);
        }
        fillColumn(image, x, StrokeTop, StrokeBottom, Grid);
    }

    // Row dividers: a solid stub at the left edge, then dotted.
    for (int y : GraticuleRows) {
        if (y == CentreLine)
            continue; // solid, below
        fillRow(image, y, 2, 9, Grid);
        for (int x = 13; x < GraticuleWidth; ++x) {
            if ((x - 13) % 6 < 3)
                image.setPixel(x, y, Grid);
        }
    }

    fillRow(image, CentreLine, 2, GraticuleWidth - 1, Grid);

    // Four ticks per column on the centre line...
    for (int x : {11, 21, 31, 41, 60, 70, 80, 90, 110, 120, 130, 140, 159, 169, 179, 189,
                  209, 219, 229, 239, 258, 268, 278, 288, 308, 318, 328, 338, 357, 367, 377, 387})
        fillColumn(image, x, StrokeTop, StrokeBottom, Grid);

    // ...and four per row on the left edge.
    for (int y : {7, 15, 23, 31, 46, 54, 62, 70, 86, 94, 102, 110, 125, 133, 141, 149,
                  165, 173, 181, 189, 204, 212, 220, 228, 244, 252, 260, 268, 283, 291, 299, 307})
        fillRow(image, y, 2, 8, Grid);

    // The shaded rim along the top, bottom and left edges.
    fillRow(image, 0, 0, 1, EdgeLight);
    image.setPixel(2, 0, Background);
    fillRow(image, 0, 3, GraticuleWidth - 1, qRgb(255, 255, 255));
    fillRow(image, GraticuleHeight - 1, 0, GraticuleWidth - 1, EdgeBottom);
    for (int x : {0, 1}) {
        fillColumn(image, x, 0, 6, EdgeLight);
        fillColumn(image, x, 7, 305, qRgb(0, 0, 0));
        fillColumn(image, x, 306, 312, EdgeLight);
    }
    fillColumn(image, 0, 313, 314, EdgeDark);
    fillColumn(image, 1, 313, 314, Grid);

    return image;
}
