#ifndef TRACECHANGE_H
#define TRACECHANGE_H

// What new samples ask to be drawn on the plot, in plot positions: a clear
// first, then the single point (pointAt, trace[pointAt]), then segments from
// the pen through the even positions drawFrom to drawTo. The sweep says it,
// the trace painter draws it.
struct TraceChange
{
    bool cleared = false;    // the plot was cleared; what follows starts on a bare plot
    bool firstPoint = false; // after the clear, the single point (pointAt, trace[pointAt])
    int drawFrom = 0;
    int drawTo = -2;         // drawFrom > drawTo: no segment
    int pointAt = 0;         // 0, or where a trigger's sweep stored its first sample

    constexpr bool drawsSegments() const { return drawFrom <= drawTo; }

    // This change followed by next, as one: a clear wipes out what came
    // before it, segments run on from the earlier ones.
    constexpr void append(const TraceChange &next)
    {
        if (next.cleared) {
            *this = next;
            return;
        }
        if (next.drawsSegments()) {
            if (!drawsSegments())
                drawFrom = next.drawFrom;
            drawTo = next.drawTo;
        }
    }
};

#endif // TRACECHANGE_H
