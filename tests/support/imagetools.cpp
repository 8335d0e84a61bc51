/*
 * Makes plot-sized images of one colour and counts exact colour matches pixel by pixel, so tests
 * can check what was painted.
 */
#include "support/imagetools.h"

#include "display/plotsurface.h"

QImage filledBackground(QRgb colour)
{
    QImage image(PlotSurface::Width, PlotSurface::Height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

int countPixels(const QImage &image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == colour;
    return n;
}
