#ifndef GRATICULE_H
#define GRATICULE_H

#include <QImage>

#include <array>

// Where the grid lines fall, in pixels of the drawable area: the dividers of
// the 8 by 8 divisions between the edges (columns left to right, rows
// bottom to top, the centre line among them).
inline constexpr std::array<int, 7> GraticuleColumns{50, 100, 150, 199, 248, 298, 348};
inline constexpr std::array<int, 7> GraticuleRows{276, 236, 196, 157, 118, 78, 38};
inline constexpr int GraticuleDivisions = 8;

// The plot's printed grid: 8 by 8 divisions, a ticked centre line, ticks on
// the left edge and the shaded edge pixels of the original artwork.
// 397 by 316 pixels, one pixel per screen pixel at 96 dots per inch.
QImage makeGraticule();

#endif // GRATICULE_H
