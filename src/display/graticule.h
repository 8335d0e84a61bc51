#ifndef GRATICULE_H
#define GRATICULE_H

#include <QImage>

// The plot's printed grid: 8 by 8 divisions, a ticked centre line, ticks on
// the left edge and the shaded edge pixels of the original artwork.
// 397 by 316 pixels, one pixel per screen pixel at 96 dots per inch.
QImage makeGraticule();

#endif // GRATICULE_H
