/*
 * Turns stored samples into drawing calls on a plot surface: the live path adds to what is there
 * unless a clear is asked for, the cursor path starts from a cleared plot. Both send the trace
 * through a 256-point batch that continues from the surface's pen.
 */
#include "display/tracepainter.h"

#include <array>

namespace tracepainter {

namespace {

// Points go to the surface in pieces of a fixed size, so drawing allocates
// nothing.
class PointBatch
{
public:
    PointBatch(PlotSurface &surface) : m_surface(surface) {}
    // Sends the points left over when the batch goes out of scope, so the surface must outlive it.
    ~PointBatch() { flush(); }

    void add(int x, int y)
    {
        m_points[m_count++] = QPoint(x, y);
        if (m_count == m_points.size())
            flush();
    }

    void flush()
    {
        m_surface.polylineTo(m_points.data(), qsizetype(m_count), TraceColour);
        m_count = 0;
    }

private:
    PlotSurface &m_surface;
    std::array<QPoint, 256> m_points;
    std::size_t m_count = 0;
};

} // namespace

void paintLive(PlotSurface &surface, const TraceChange &change, const quint8 *values, int xSpan,
               int ySpan)
{
    surface.setStyle(PlotSurface::Style::Solid);
    surface.setSpans(xSpan, ySpan);
    if (change.cleared)
        surface.clear();
    if (change.firstPoint)
        surface.point(change.pointAt, values[change.pointAt], PointColour);
    PointBatch batch(surface);
    // Steps over the midpoints: 4 to 8 adds 4, 6 and 8, and a drawTo below drawFrom adds nothing.
    for (int position = change.drawFrom; position <= change.drawTo; position += 2)
        batch.add(position, values[position]);
}

void paintCursor(PlotSurface &surface, int v, const quint8 *values, int begin, int end, int second)
{
    surface.setStyle(PlotSurface::Style::Dashed);
    surface.clear();
    surface.line(v, 0, v, CursorTop, CursorColour);
    if (second != NoCursor)
        surface.line(second, 0, second, CursorTop, SecondCursorColour);
    // An empty run still leaves the cursor lines on the cleared plot.
    if (begin > end)
        return;
    surface.point(begin, values[begin], PointColour);
    PointBatch batch(surface);
    for (int position = begin + 1; position <= end; ++position)
        batch.add(position, values[position]);
}

} // namespace tracepainter
