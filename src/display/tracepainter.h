#ifndef TRACEPAINTER_H
#define TRACEPAINTER_H

#include "common/tracechange.h"
#include "display/plotsurface.h"

#include <QtGlobal>

// The one place where traces become drawing on the plot: the live trace as
// samples arrive, and the cursor with the whole stored trace redrawn.
namespace tracepainter {

inline constexpr QRgb TraceColour = 0xFFFF0000;  // red
inline constexpr QRgb CursorColour = 0xFFFFFFFF; // white
inline constexpr QRgb SecondCursorColour = 0xFF00FFFF; // cyan
inline constexpr int NoCursor = -1;
inline constexpr QRgb PointColour = 0xFF000000;  // the first point of a sweep, in the text colour
inline constexpr int CursorTop = 5000;           // above the top of every vertical span

// Draws what new samples ask for solid under the given spans, reading the
// values from the stored trace (values[position], 0 to 255): a clear first,
// then the point (0, values[0]), then segments from the pen through the even
// positions drawFrom to drawTo.
void paintLive(PlotSurface &surface, const TraceChange &change, const quint8 *values, int xSpan,
               int ySpan);

// Clears the plot and draws, dashed and in the coordinate system in force,
// the cursor line at position v, the second cursor's line at second unless
// it is NoCursor, and the stored trace from position begin up to and
// including end, odd (interpolated) positions included: a point at begin,
// then red lines from the pen. The trace lies over both lines.
void paintCursor(PlotSurface &surface, int v, const quint8 *values, int begin, int end, int second = NoCursor);

} // namespace tracepainter

#endif // TRACEPAINTER_H
