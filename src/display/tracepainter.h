#ifndef TRACEPAINTER_H
#define TRACEPAINTER_H

#include "display/plotsurface.h"

#include <QtGlobal>

// The one place where traces become drawing on the plot: the live trace as
// samples arrive, and the cursor with the whole stored trace redrawn.
namespace tracepainter {

inline constexpr QRgb TraceColour = 0xFFFF0000;  // red
inline constexpr QRgb CursorColour = 0xFFFFFFFF; // white
inline constexpr QRgb PointColour = 0xFF000000;  // the first point of a sweep, in the text colour
inline constexpr int CursorTop = 5000;           // above the top of every vertical span

// What new samples ask to be drawn, in plot positions: a clear first, then
// the point (0, values[0]), then segments from the pen through the even
// positions from..to (none when from > to).
struct LiveDrawing
{
    bool clear = false;
    bool firstPoint = false;
    int from = 0;
    int to = -2;
};

// Draws it solid under the given spans, reading the values from the stored
// trace (values[position], 0 to 255).
void paintLive(PlotSurface &surface, const LiveDrawing &drawing, const quint8 *values, int xSpan,
               int ySpan);

// Clears the plot and draws, dashed and in the coordinate system in force,
// the cursor line at position v and the stored trace from position 0 up to
// and including end, odd (interpolated) positions included: a point at 0,
// then red lines from the pen.
void paintCursor(PlotSurface &surface, int v, const quint8 *values, int end);

} // namespace tracepainter

#endif // TRACEPAINTER_H
