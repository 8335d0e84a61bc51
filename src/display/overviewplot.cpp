/*
 * Paints a run of samples, reduced to a least and greatest value per column, into an image it
 * owns. The constructor fixes the margins from the font and paints an empty plot; each draw() then
 * repaints everything from the Drawing it is given, and nothing of the previous one remains. Later
 * layers cover earlier ones: volt lines, band, envelope, marks, frame, tick labels and message.
 */
#include "display/overviewplot.h"

#include "common/fullscale.h"
#include "display/numbertext.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {

const QColor Background(0, 0, 0);
const QColor Grid(60, 60, 60);
const QColor Axis(200, 200, 200);
const QColor Envelope(0, 230, 0);
const QColor Band(40, 70, 140);
const QColor BandEdge(110, 150, 255);
const QColor Mark(255, 200, 0);

} // namespace

OverviewPlot::OverviewPlot(int width, int height)
    : m_image(width, height, QImage::Format_RGB32)
{
    const QFontMetrics metrics{QFont()};
    // The volts on the left, the times below, the marks above.
    m_left = metrics.horizontalAdvance(QStringLiteral("5 V")) + 8;
    m_right = width - metrics.horizontalAdvance(QStringLiteral("00:00:00")) / 2 - 4;
    m_top = MarkHeight + metrics.height() / 2 + 2;
    m_bottom = height - metrics.height() - 6;
    draw({});
}

std::optional<int> OverviewPlot::columnAt(int x) const
{
    // m_right is the first pixel past the plot, so the columns run from 0 to columns() - 1.
    if (x < m_left || x >= m_right)
        return std::nullopt;
    return x - m_left;
}

// Adding half of MaxSample before the integer division rounds to the nearest row. In a plot 100
// rows high, sample 128 gives 12799 / 255, so 50 rows above the bottom one.
int OverviewPlot::rowOf(int sample) const
{
    // 255 on the top row of the plot, 0 on its bottom row.
    return m_bottom - 1 - (std::clamp(sample, 0, fullscale::MaxSample) * (m_bottom - 1 - m_top) + fullscale::MaxSample / 2)
            / fullscale::MaxSample;
}

void OverviewPlot::draw(const Drawing &drawing)
{
    m_image.fill(Background);
    QPainter p(&m_image);
    const QFontMetrics metrics = p.fontMetrics();
    // A line a volt.
    for (int volt = 0; volt <= 5; ++volt) {
        const int y = rowOf(fullscale::sampleFromVolts(volt));
        p.setPen(Grid);
        p.drawLine(m_left, y, m_right - 1, y);
        p.setPen(Axis);
        const QString label = QString::number(volt) + (volt == 5 ? QStringLiteral(" V") : QString());
        p.drawText(QPointF(m_left - 4 - metrics.horizontalAdvance(label), y + metrics.ascent() / 2.0), label);
    }
    if (drawing.bandFirst && drawing.bandLast) {
        const int first = std::max(*drawing.bandFirst, 0);
        const int last = std::min(*drawing.bandLast, columns() - 1);
        // A band wholly outside the plot ends up reversed: with 500 columns, 600 to 700 becomes
        // 600 to 499, and nothing is drawn.
        if (first <= last) {
            p.fillRect(m_left + first, m_top, last - first + 1, m_bottom - m_top, Band);
            p.setPen(BandEdge);
            p.drawLine(m_left + first, m_top, m_left + first, m_bottom - 1);
            p.drawLine(m_left + last, m_top, m_left + last, m_bottom - 1);
        }
    }
    p.setPen(Envelope);
    // Surplus envelope entries are dropped, and columns without an entry stay blank.
    const int shown = std::min(int(drawing.envelope.size()), columns());
    for (int x = 0; x < shown; ++x) {
        const ColumnEnvelope &c = drawing.envelope[std::size_t(x)];
        if (!c.isEmpty())
            p.drawLine(m_left + x, rowOf(c.max), m_left + x, rowOf(c.min));
    }
    p.setPen(Mark);
    for (int x : drawing.marks)
        if (x >= 0 && x < columns())
            p.drawLine(m_left + x, markTop(), m_left + x, m_top - 1);
    p.setPen(Axis);
    // The frame runs one pixel outside the plot on each side, so it hides no column or row of the
    // envelope.
    p.drawRect(m_left - 1, m_top - 1, columns() + 1, m_bottom - m_top + 1);
    for (const Tick &tick : drawing.ticks) {
        const int x = m_left + tick.column;
        p.drawLine(x, m_bottom, x, m_bottom + 3);
        const int w = metrics.horizontalAdvance(tick.text);
        // Centred under its tick, but pushed inwards where it would leave the picture. The text
        // must not be wider than the picture, or the clamp's limits would cross.
        const int at = std::clamp(x - w / 2, 0, width() - w);
        p.drawText(QPointF(at, m_bottom + 4 + metrics.ascent()), tick.text);
    }
    if (!drawing.message.isEmpty())
        p.drawText(QRect(m_left, m_top, columns(), m_bottom - m_top), Qt::AlignCenter, drawing.message);
}
