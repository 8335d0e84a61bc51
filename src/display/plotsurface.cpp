#include "display/plotsurface.h"

#include "display/columnruns.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// The dash pattern, in pixels along the line.
constexpr int DashOn = 5;
constexpr int DashPeriod = 8;

// Far enough outside the image to clip, small enough for int arithmetic.
constexpr double PixelLimit = 1 << 20;

int roundToPixel(double p)
{
    if (!(p > -PixelLimit))
        return int(-PixelLimit);
    if (!(p < PixelLimit))
        return int(PixelLimit);
    // floor(p + 0.5) without a library call: truncation, one lower for
    // negative fractions.
    const double q = p + 0.5;
    const int t = int(q);
    return t - int(q < double(t));
}

} // namespace

PlotSurface::PlotSurface(const QImage &background)
{
    m_dirtyTop.fill(Height);
    m_dirtyBottom.fill(-1);
    setBackground(background);
}

QImage PlotSurface::fitted(const QImage &background)
{
    // Shared as it is when it fits: no copy.
    if (background.size() == QSize(Width, Height) && background.format() == QImage::Format_RGB32)
        return background;
    QImage image(Width, Height, QImage::Format_RGB32);
    image.fill(Qt::black);
    if (!background.isNull()) {
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, background);
    }
    return image;
}

void PlotSurface::replaceBackground(const QImage &background)
{
    const QImage next = fitted(background);
    const QRgb *before = reinterpret_cast<const QRgb *>(m_background.constBits());
    const QRgb *after = reinterpret_cast<const QRgb *>(next.constBits());
    QRgb *canvas = nullptr; // detached only when some pixel changes
    int left = Width;
    int right = -1;
    int top = Height;
    int bottom = -1;
    for (int y = 0; y < Height; ++y) {
        const qsizetype row = qsizetype(y) * Width;
        // Most rows are the same in both (a legend moved changes a strip).
        if (std::memcmp(before + row, after + row, Width * sizeof(QRgb)) == 0)
            continue;
        for (int x = 0; x < Width; ++x) {
            const qsizetype pixel = row + x;
            if (before[pixel] == after[pixel])
                continue;
            if (!canvas)
                canvas = reinterpret_cast<QRgb *>(m_canvas.bits());
            if (canvas[pixel] == before[pixel]) {
                canvas[pixel] = after[pixel];
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    m_background = next;
    if (left <= right)
        m_changedRect |= QRect(QPoint(left, top), QPoint(right, bottom));
}

void PlotSurface::setBackground(const QImage &background)
{
    m_background = fitted(background);
    m_canvas = m_background.copy();
    m_changedRect = m_canvas.rect();
    m_dirtyTop.fill(Height);
    m_dirtyBottom.fill(-1);
    m_dirtyLeft = Width;
    m_dirtyRight = -1;
}

void PlotSurface::setSpans(int xSpan, int ySpan)
{
    if (xSpan == 0 || ySpan == 0)
        return; // a degenerate system would map everything onto one line
    if (xSpan == m_xSpan && ySpan == m_ySpan)
        return; // set again for every byte and frame; the factors stand
    m_xSpan = xSpan;
    m_ySpan = ySpan;
    m_xFactor = (Width - 1) / double(xSpan);
    m_yFactor = (Height - 1) / -double(ySpan);
}

int positionAtColumn(int column, int xSpan)
{
    if (xSpan <= 0)
        return 0;
    const long position = std::lround(double(column) * xSpan / (PlotSurface::Width - 1));
    return int(std::clamp<long>(position, 0, xSpan));
}

inline QPoint PlotSurface::toPixel(int x, int y) const
{
    return {roundToPixel(double(x) * m_xFactor), roundToPixel((double(y) - m_ySpan) * m_yFactor)};
}

// Forced inline: it runs once per column of every segment, and a call would
// cost more than the marking.
Q_ALWAYS_INLINE void PlotSurface::markColumnDirty(int x, int top, int bottom)
{
    m_dirtyLeft = std::min(m_dirtyLeft, x);
    m_dirtyRight = std::max(m_dirtyRight, x);
    qint16 &dirtyTop = m_dirtyTop[std::size_t(x)];
    qint16 &dirtyBottom = m_dirtyBottom[std::size_t(x)];
    dirtyTop = qint16(std::min<int>(dirtyTop, top));
    dirtyBottom = qint16(std::max<int>(dirtyBottom, bottom));
}

inline int PlotSurface::advanceDashPhase(QPoint from, QPoint to)
{
    const int steps = std::max(std::abs(to.x() - from.x()), std::abs(to.y() - from.y()));
    const int phase = m_dashPhase;
    // The end pixel is the next line's start pixel, so it keeps its phase.
    m_dashPhase = (m_dashPhase + steps) % DashPeriod;
    return phase;
}

void PlotSurface::setStyle(Style style)
{
    if (style != m_style)
        m_dashPhase = 0;
    m_style = style;
}

void PlotSurface::clear()
{
    if (m_dirtyLeft <= m_dirtyRight) {
        // Pixels outside the marked rows still show the background, so a
        // restore may take more than was drawn. Columns go in blocks of a
        // cache line: a block that is mostly drawn over is copied as row
        // pieces over all the rows its columns touched, a sparse one column
        // by column; a plot mostly drawn over is copied in whole rows.
        constexpr int Block = 16;
        constexpr int Blocks = (Width + Block - 1) / Block;
        constexpr qsizetype stride = Width;
        // Separate buffers, never overlapping: memcpy, which the sanitizers
        // also pass to the library's fast copy where memmove is byte-wise.
        QRgb *canvas = reinterpret_cast<QRgb *>(m_canvas.bits());
        const QRgb *background = reinterpret_cast<const QRgb *>(m_background.constBits());
        std::array<qint16, Blocks> blockTop;
        std::array<qint16, Blocks> blockBottom;
        std::array<bool, Blocks> blockDense;
        int top = Height;
        int bottom = -1;
        qsizetype blockArea = 0;
        const int firstBlock = m_dirtyLeft / Block;
        const int lastBlock = m_dirtyRight / Block;
        for (int b = firstBlock; b <= lastBlock; ++b) {
            const int x0 = std::max(b * Block, m_dirtyLeft);
            const int x1 = std::min(b * Block + Block - 1, m_dirtyRight);
            int t = Height;
            int u = -1;
            int touched = 0;
            for (int x = x0; x <= x1; ++x) {
                const int columnTop = m_dirtyTop[std::size_t(x)];
                const int columnBottom = m_dirtyBottom[std::size_t(x)];
                if (columnTop <= columnBottom) {
                    t = std::min(t, columnTop);
                    u = std::max(u, columnBottom);
                    touched += columnBottom - columnTop + 1;
                }
            }
            blockTop[std::size_t(b)] = qint16(t);
            blockBottom[std::size_t(b)] = qint16(u);
            // One row piece costs about what four pixels down a column do.
            blockDense[std::size_t(b)] = touched > 4 * (u - t + 1);
            if (t <= u)
                blockArea += qsizetype(u - t + 1) * (x1 - x0 + 1);
            top = std::min(top, t);
            bottom = std::max(bottom, u);
        }
        const int columns = m_dirtyRight - m_dirtyLeft + 1;
        if (top <= bottom)
            m_changedRect |= QRect(m_dirtyLeft, top, columns, bottom - top + 1);
        if (blockArea * 4 > qsizetype(bottom - top + 1) * columns * 3) {
            for (int y = top; y <= bottom; ++y)
                std::memcpy(canvas + y * stride + m_dirtyLeft, background + y * stride + m_dirtyLeft,
                            std::size_t(columns) * sizeof(QRgb));
        } else {
            for (int b = firstBlock; b <= lastBlock; ++b) {
                const int x0 = std::max(b * Block, m_dirtyLeft);
                const int x1 = std::min(b * Block + Block - 1, m_dirtyRight);
                if (blockDense[std::size_t(b)]) {
                    for (int y = blockTop[std::size_t(b)]; y <= blockBottom[std::size_t(b)]; ++y)
                        std::memcpy(canvas + y * stride + x0, background + y * stride + x0,
                                    std::size_t(x1 - x0 + 1) * sizeof(QRgb));
                } else {
                    for (int x = x0; x <= x1; ++x)
                        for (int y = m_dirtyTop[std::size_t(x)]; y <= m_dirtyBottom[std::size_t(x)]; ++y)
                            canvas[y * stride + x] = background[y * stride + x];
                }
            }
        }
        std::fill(m_dirtyTop.begin() + m_dirtyLeft, m_dirtyTop.begin() + m_dirtyRight + 1, qint16(Height));
        std::fill(m_dirtyBottom.begin() + m_dirtyLeft, m_dirtyBottom.begin() + m_dirtyRight + 1, qint16(-1));
        m_dirtyLeft = Width;
        m_dirtyRight = -1;
    }
    m_pen = QPoint(0, 0);
    m_dashPhase = 0;
}

void PlotSurface::point(int x, int y, QRgb colour)
{
    const QPoint p = toPixel(x, y);
    if (unsigned(p.x()) < unsigned(Width) && unsigned(p.y()) < unsigned(Height)) {
        markDirty(p.x(), p.y(), p.x(), p.y());
        // bits() detaches from any copy of the image handed out before.
        reinterpret_cast<QRgb *>(m_canvas.bits())[p.y() * Width + p.x()] = colour;
    }
    m_pen = QPoint(x, y);
}

void PlotSurface::lineTo(int x, int y, QRgb colour)
{
    drawSegment(toPixel(m_pen.x(), m_pen.y()), toPixel(x, y), colour);
    m_pen = QPoint(x, y);
}

void PlotSurface::line(int x1, int y1, int x2, int y2, QRgb colour)
{
    m_dashPhase = 0;
    drawSegment(toPixel(x1, y1), toPixel(x2, y2), colour);
    m_pen = QPoint(x2, y2);
}

namespace {

constexpr int W = PlotSurface::Width;
constexpr int H = PlotSurface::Height;

// A solid one-pixel line.
void solidLine(QRgb *canvas, int ax, int ay, int bx, int by, QRgb colour)
{
    columnruns::forEachColumnRun<W, H>(ax, ay, bx, by, [canvas, colour](int x, int y0, int y1) {
        if (y0 > y1)
            std::swap(y0, y1);
        for (qsizetype pixel = qsizetype(y0) * W + x; y0 <= y1; ++y0, pixel += W)
            canvas[pixel] = colour;
    });
}

// A dashed one-pixel line: the solid line's pixels whose step, counted from
// a at the given phase, falls on the pattern's on part. Taken piece by piece
// and within a piece dash by dash: no test per pixel.
void dashedLine(QRgb *canvas, int ax, int ay, int bx, int by, QRgb colour, int phase)
{
    const bool steep = std::abs(by - ay) >= std::abs(bx - ax);
    const int sx = bx >= ax ? 1 : -1;
    const int sy = by >= ay ? 1 : -1;
    columnruns::forEachColumnRun<W, H>(ax, ay, bx, by, [&](int x, int y0, int y1) {
        // Steps along the major axis; a shallow line's pieces are one pixel.
        const int first = steep ? sy * (y0 - ay) : sx * (x - ax);
        const int last = first + std::abs(y1 - y0);
        int i = first;
        int place = (phase + i) % DashPeriod;
        while (i <= last) {
            if (place < DashOn) {
                const int n = std::min(DashOn - place, last - i + 1);
                qsizetype pixel = qsizetype(y0 + sy * (i - first)) * W + x;
                for (int k = 0; k < n; ++k, pixel += qsizetype(sy) * W)
                    canvas[pixel] = colour;
                i += n;
                place += n;
            } else {
                i += DashPeriod - place;
                place = 0;
            }
        }
    });
}

} // namespace

void PlotSurface::polylineTo(const QPoint *points, qsizetype count, QRgb colour)
{
    if (count <= 0)
        return;
    QPoint from = toPixel(m_pen.x(), m_pen.y());
    if (m_style == Style::Dashed) {
        for (qsizetype i = 0; i < count; ++i) {
            const QPoint to = toPixel(points[i].x(), points[i].y());
            drawSegment(from, to, colour);
            from = to;
        }
    } else {
        drawSolidTrace(from, points, count, colour);
    }
    m_pen = points[count - 1];
}

void PlotSurface::drawSolidTrace(QPoint from, const QPoint *points, qsizetype count, QRgb rgb)
{
    QRgb *canvas = reinterpret_cast<QRgb *>(m_canvas.bits());
    const auto writeColumnRun = [this, canvas, rgb](int x, int top, int bottom) {
        qsizetype pixel = qsizetype(top) * Width + x;
        for (int y = top; y <= bottom; ++y, pixel += Width)
            canvas[pixel] = rgb;
        markColumnDirty(x, top, bottom);
        m_changedRect |= QRect(x, top, 1, bottom - top + 1);
    };
    columnruns::ColumnRuns<W, H, decltype(writeColumnRun)> runs(writeColumnRun);
    for (qsizetype i = 0; i < count; ++i) {
        const QPoint to = toPixel(points[i].x(), points[i].y());
        advanceDashPhase(from, to);
        runs.addLine(from.x(), from.y(), to.x(), to.y());
        from = to;
    }
    runs.flush();
}

void PlotSurface::drawSegment(QPoint from, QPoint to, QRgb colour)
{
    const int phase = advanceDashPhase(from, to);
    const int left = std::min(from.x(), to.x());
    const int right = std::max(from.x(), to.x());
    const int top = std::min(from.y(), to.y());
    const int bottom = std::max(from.y(), to.y());
    if (right < 0 || left >= Width || bottom < 0 || top >= Height)
        return;
    markLineDirty(from, to);
    QRgb *canvas = reinterpret_cast<QRgb *>(m_canvas.bits());
    if (m_style == Style::Dashed)
        dashedLine(canvas, from.x(), from.y(), to.x(), to.y(), colour, phase);
    else
        solidLine(canvas, from.x(), from.y(), to.x(), to.y(), colour);
}

void PlotSurface::markDirty(int x0, int y0, int x1, int y1)
{
    x0 = std::max(x0, 0);
    x1 = std::min(x1, Width - 1);
    y0 = std::max(y0, 0);
    y1 = std::min(y1, Height - 1);
    if (x0 > x1 || y0 > y1)
        return;
    m_changedRect |= QRect(QPoint(x0, y0), QPoint(x1, y1));
    for (int x = x0; x <= x1; ++x)
        markColumnDirty(x, y0, y1);
}

// The rows of each column the solid line passes, not its bounding box: a
// sloping line covers a fraction of the box, and a clear restores only what
// is marked. Dashed lines set a subset of the same pixels.
void PlotSurface::markLineDirty(QPoint from, QPoint to)
{
    if (std::abs(to.x() - from.x()) <= 1) {
        // Within one column the box is exact, within two at most twice the
        // rows and found without a division: most segments of a long trace.
        markDirty(std::min(from.x(), to.x()), std::min(from.y(), to.y()), std::max(from.x(), to.x()),
                  std::max(from.y(), to.y()));
        return;
    }
    // The extent is kept apart and added to the changed rectangle once.
    int left = Width;
    int right = -1;
    int top = Height;
    int bottom = -1;
    columnruns::forEachColumnRun<W, H>(from.x(), from.y(), to.x(), to.y(), [&](int x, int y0, int y1) {
        if (y0 > y1)
            std::swap(y0, y1);
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y0);
        bottom = std::max(bottom, y1);
        markColumnDirty(x, y0, y1);
    });
    if (left <= right)
        m_changedRect |= QRect(QPoint(left, top), QPoint(right, bottom));
}

QRect PlotSurface::takeChangedRect()
{
    return std::exchange(m_changedRect, QRect());
}
