/*
 * Draws points and lines, given in a user coordinate system, straight into a persistent pixel
 * image laid over a background. User coordinates pass through toPixel(), then drawSegment() or
 * pSet() records the touched area with markDirty() and writes the pixels through plot(). The
 * per-column dirty ranges let cls() restore only what was drawn, so pixels must not be written
 * without being marked. Pen position and dash phase carry over between calls, which makes the
 * order of drawing calls matter.
 */
#include "display/picturebox.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Dash pattern of style 1, in pixels along the line.
constexpr int DashOn = 5;
constexpr int DashPeriod = 8;

// Far enough outside the image to clip, small enough for int arithmetic.
constexpr double PixelLimit = 1 << 20;

int roundToPixel(double p)
{
    // Written as a negated comparison so that NaN also lands here; converting NaN to int would be
    // undefined.
    if (!(p > -PixelLimit))
        return int(-PixelLimit);
    if (!(p < PixelLimit))
        return int(PixelLimit);
    // Halves round upwards on both sides of zero: 2.5 gives 3 and -0.5 gives 0.
    return int(std::floor(p + 0.5));
}

} // namespace

PictureBox::PictureBox(const QImage &background)
{
    m_dirtyTop.fill(Height);
    m_dirtyBottom.fill(-1);
    setBackground(background);
}

void PictureBox::setBackground(const QImage &background)
{
    m_background = QImage(Width, Height, QImage::Format_RGB32);
    m_background.fill(Qt::black);
    if (!background.isNull()) {
        QPainter painter(&m_background);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, background);
    }
    m_canvas = m_background.copy();
    m_dirtyTop.fill(Height);
    m_dirtyBottom.fill(-1);
    m_dirtyLeft = Width;
    m_dirtyRight = -1;
    notify();
}

QRgb PictureBox::toRgb(quint32 bgr)
{
    // Red sits in the low byte, so 0x000000FF becomes pure red.
    return qRgb(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

void PictureBox::scale(int x1, int y1, int x2, int y2)
{
    if (x1 == x2 || y1 == y2)
        return; // a degenerate system would map everything onto one line
    m_scaleLeft = x1;
    m_scaleTop = y1;
    m_scaleWidth = double(x2) - x1;
    m_scaleHeight = double(y2) - y1;
    // The edges of the coordinate range fall on the outermost pixel centres.
    m_xFactor = (Width - 1) / m_scaleWidth;
    m_yFactor = (Height - 1) / m_scaleHeight;
}

PictureBox::PixelPoint PictureBox::toPixel(float x, float y) const
{
    return {roundToPixel((double(x) - m_scaleLeft) * m_xFactor),
            roundToPixel((double(y) - m_scaleTop) * m_yFactor)};
}

void PictureBox::setDrawStyle(int style)
{
    // Setting the same style again must not restart the pattern in the middle of a trace.
    if (style != m_drawStyle)
        m_dashPhase = 0;
    m_drawStyle = style;
}

void PictureBox::setDrawWidth(int width)
{
    m_drawWidth = std::max(1, width);
}

void PictureBox::cls()
{
    if (m_dirtyLeft <= m_dirtyRight) {
        constexpr qsizetype stride = Width;
        QRgb *canvas = reinterpret_cast<QRgb *>(m_canvas.bits());
        const QRgb *background = reinterpret_cast<const QRgb *>(m_background.constBits());
        // Untouched columns inside the range still hold top = Height and bottom = -1, so their
        // inner loop does not run.
        for (int x = m_dirtyLeft; x <= m_dirtyRight; ++x) {
            for (int y = m_dirtyTop[x]; y <= m_dirtyBottom[x]; ++y)
                canvas[y * stride + x] = background[y * stride + x];
            m_dirtyTop[x] = Height;
            m_dirtyBottom[x] = -1;
        }
        m_dirtyLeft = Width;
        m_dirtyRight = -1;
    }
    m_penX = 0;
    m_penY = 0;
    m_dashPhase = 0;
    notify();
}

void PictureBox::pSet(float x, float y)
{
    const PixelPoint p = toPixel(x, y);
    const int half = (m_drawWidth - 1) / 2;
    markDirty(p.x - half, p.y - half, p.x - half + m_drawWidth - 1, p.y - half + m_drawWidth - 1);
    // bits() detaches from any copy of the image handed out before.
    plot(reinterpret_cast<QRgb *>(m_canvas.bits()), p.x, p.y, toRgb(m_foreColor));
    m_penX = x;
    m_penY = y;
    notify();
}

void PictureBox::line(float x, float y, quint32 colour)
{
    // The pen is kept in user coordinates, so after a scale() call the start point is mapped by
    // the new factors.
    drawSegment(toPixel(m_penX, m_penY), toPixel(x, y), toRgb(colour), true);
    m_penX = x;
    m_penY = y;
    notify();
}

void PictureBox::line(float x1, float y1, float x2, float y2, quint32 colour)
{
    drawSegment(toPixel(x1, y1), toPixel(x2, y2), toRgb(colour), false);
    m_penX = x2;
    m_penY = y2;
    notify();
}

void PictureBox::drawSegment(PixelPoint from, PixelPoint to, QRgb colour, bool continuePattern)
{
    if (!continuePattern)
        m_dashPhase = 0;
    const int dx = std::abs(to.x - from.x);
    const int dy = std::abs(to.y - from.y);
    const int steps = std::max(dx, dy);
    const int phase = m_dashPhase;
    // The end pixel is the next line's start pixel, so it keeps its phase.
    m_dashPhase = (m_dashPhase + steps) % DashPeriod;

    // An even width extends one pixel further right and down: width 4 gives half 1 and reach 2.
    const int half = (m_drawWidth - 1) / 2;
    const int reach = m_drawWidth - 1 - half;
    const int left = std::min(from.x, to.x) - half;
    const int right = std::max(from.x, to.x) + reach;
    const int top = std::min(from.y, to.y) - half;
    const int bottom = std::max(from.y, to.y) + reach;
    // The phase has already advanced, so dashes stay in step when a trace leaves the image and
    // returns.
    if (right < 0 || left >= Width || bottom < 0 || top >= Height)
        return;
    markDirty(left, top, right, bottom);
    QRgb *canvas = reinterpret_cast<QRgb *>(m_canvas.bits());

    const bool dashed = m_drawStyle == Dash;
    auto visible = [&](int i) { return !dashed || (phase + i) % DashPeriod < DashOn; };

    if (dx == 0) {
        // Vertical: only walk the rows that can be seen.
        const int sy = to.y >= from.y ? 1 : -1;
        // End points can lie up to 2^20 pixels away, so the walk is clamped. The dash step is
        // still measured from from.y: a one-pixel line from row -100 starts at row 0 with step
        // 100.
        const int first = std::clamp(from.y, -half, Height - 1 + half);
        const int last = std::clamp(to.y, -half, Height - 1 + half);
        for (int y = first;; y += sy) {
            if (visible(std::abs(y - from.y)))
                plot(canvas, from.x, y, colour);
            if (y == last)
                break;
        }
        return;
    }

    // Bresenham, both end pixels included.
    const int sx = to.x >= from.x ? 1 : -1;
    const int sy = to.y >= from.y ? 1 : -1;
    int err = dx - dy;
    int x = from.x;
    int y = from.y;
    for (int i = 0;; ++i) {
        if (visible(i))
            plot(canvas, x, y, colour);
        if (i == steps)
            break;
        // e2 is taken once so both tests see the same error. For dx = 4, dy = 2 the pixels are
        // (0,0), (1,0), (2,1), (3,1), (4,2); the longer axis moves on each step, so step number
        // "steps" is the end pixel.
        const int e2 = 2 * err;
        if (e2 > -dy) {
            err -= dy;
            x += sx;
        }
        if (e2 < dx) {
            err += dx;
            y += sy;
        }
    }
}

void PictureBox::plot(QRgb *canvas, int x, int y, QRgb colour) const
{
    // Rows of a 32-bit image are whole pixels apart.
    constexpr qsizetype stride = Width;
    if (m_drawWidth == 1) {
        // As unsigned, a negative coordinate becomes huge, so one comparison checks both bounds.
        if (unsigned(x) < unsigned(Width) && unsigned(y) < unsigned(Height))
            canvas[y * stride + x] = colour;
        return;
    }
    const int half = (m_drawWidth - 1) / 2;
    for (int py = y - half; py < y - half + m_drawWidth; ++py)
        for (int px = x - half; px < x - half + m_drawWidth; ++px)
            if (unsigned(px) < unsigned(Width) && unsigned(py) < unsigned(Height))
                canvas[py * stride + px] = colour;
}

void PictureBox::markDirty(int x0, int y0, int x1, int y1)
{
    x0 = std::max(x0, 0);
    x1 = std::min(x1, Width - 1);
    y0 = std::max(y0, 0);
    y1 = std::min(y1, Height - 1);
    if (x0 > x1 || y0 > y1)
        return;
    m_dirtyLeft = std::min(m_dirtyLeft, x0);
    m_dirtyRight = std::max(m_dirtyRight, x1);
    for (int x = x0; x <= x1; ++x) {
        // The whole bounding box is marked, even for a slanted line; the extra pixels already
        // equal the background, so restoring them changes nothing.
        m_dirtyTop[x] = qint16(std::min<int>(m_dirtyTop[x], y0));
        m_dirtyBottom[x] = qint16(std::max<int>(m_dirtyBottom[x], y1));
    }
}

void PictureBox::notify() const
{
    if (m_changed)
        m_changed();
}
