#ifndef PLOTSURFACE_H
#define PLOTSURFACE_H

#include <QImage>
#include <QPoint>
#include <QRect>

#include <array>

// The plot's drawing surface: immediate-mode drawing in plot units onto a
// persistent image over a background. x runs from 0 at the left edge to
// xSpan at the right, y from 0 at the bottom edge to ySpan at the top; the
// edges fall on the outermost pixel centres. Everything outside is clipped.
//
// The lines are one pixel wide. Two line routines serve the two hot paths
// measured by the benchmarks: solid traces, gathered into one vertical run
// per column so each pixel is written once however often the trace crosses
// it (the live trace at line rate and in a flood), and dashed lines written
// dash by dash (the cursor redraw of a whole 3200-unit trace).
//
// It draws its own lines rather than through QPainter for two reasons. The
// pixels: a line's pixels are fixed by one rule (display/columnruns.h) that
// clipping and batching leave alone, so a trace drawn a frame at a time
// equals the same trace drawn byte by byte, pixel for pixel, which the tests
// check; QPainter's one-pixel lines pick other pixels and start the dash
// pattern afresh at every line. The speed: it draws the live trace's lines
// three times or more as fast (BM_TraceLines_Surface against
// BM_TraceLines_QPainter).
class PlotSurface
{
public:
    static constexpr int Width = 397;  // drawable inside, in pixels
    static constexpr int Height = 317;

    enum class Style { Solid, Dashed };

    // The background is shown where nothing is drawn; it is cropped or
    // padded with black to the drawable size.
    explicit PlotSurface(const QImage &background = QImage());

    void setBackground(const QImage &background);
    // Another background under what is drawn, which stays: a pixel that
    // differs from the old background is drawing, so the old background's
    // colours must not be drawn where the two backgrounds differ. Only
    // those pixels change.
    void replaceBackground(const QImage &background);

    // The coordinate system; a zero span is refused. The pen keeps its
    // position in plot units.
    void setSpans(int xSpan, int ySpan);
    int xSpan() const { return m_xSpan; }
    int ySpan() const { return m_ySpan; }

    Style style() const { return m_style; }
    // A change of style starts the dash pattern afresh.
    void setStyle(Style style);

    // Erases all drawing and puts the pen at (0, 0).
    void clear();
    // One pixel; the pen moves there.
    void point(int x, int y, QRgb colour);
    // From the pen to (x, y), the dash pattern going on from the last line;
    // the pen moves there.
    void lineTo(int x, int y, QRgb colour);
    // From (x1, y1) to (x2, y2), the dash pattern starting afresh; the pen
    // moves to (x2, y2).
    void line(int x1, int y1, int x2, int y2, QRgb colour);
    // lineTo() through each point in turn: the same pixels, pen and dash
    // phase.
    void polylineTo(const QPoint *points, qsizetype count, QRgb colour);

    QPoint pen() const { return m_pen; }

    // Background plus everything drawn since the last clear.
    const QImage &image() const { return m_canvas; }

    // The part of the image changed since the last call (empty when none),
    // so that a view repaints only that.
    QRect takeChangedRect();

private:
    static QImage fitted(const QImage &background);
    QPoint toPixel(int x, int y) const;
    int advanceDashPhase(QPoint from, QPoint to);
    void drawSegment(QPoint from, QPoint to, QRgb colour);
    void drawSolidTrace(QPoint from, const QPoint *points, qsizetype count, QRgb colour);
    // Widens column x's dirty rows to take in rows top to bottom (top <=
    // bottom, within the image).
    void markColumnDirty(int x, int top, int bottom);
    void markDirty(int x0, int y0, int x1, int y1);
    void markLineDirty(QPoint from, QPoint to);

    QImage m_background;
    QImage m_canvas;

    int m_xSpan = Width - 1;
    int m_ySpan = Height - 1;
    // Pixels per plot unit, as setSpans() works them out.
    double m_xFactor = (Width - 1) / double(Width - 1);
    double m_yFactor = (Height - 1) / -double(Height - 1);

    QPoint m_pen;
    Style m_style = Style::Solid;
    int m_dashPhase = 0; // carried from one line to the next while the pen continues

    // Rows touched in each column since the last clear, so that a clear only
    // restores what was drawn.
    std::array<qint16, Width> m_dirtyTop{};
    std::array<qint16, Width> m_dirtyBottom{};
    int m_dirtyLeft = Width;
    int m_dirtyRight = -1;
    QRect m_changedRect;
};

// The horizontal plot position a column of the drawable area shows under a
// span: the inverse of the surface's mapping (edges on the outermost pixel
// centres), rounded to the nearest position and kept within 0 to the span.
int positionAtColumn(int column, int xSpan);

#endif // PLOTSURFACE_H
