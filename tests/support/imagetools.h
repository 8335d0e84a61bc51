#ifndef IMAGETOOLS_H
#define IMAGETOOLS_H

#include <QImage>

// A plot-sized background of one colour, in the surface's own format.
QImage filledBackground(QRgb colour);

// How many pixels of the image are exactly this colour (alpha included).
int countPixels(const QImage &image, QRgb colour);

#endif // IMAGETOOLS_H
