/*
 * Draws a spectrum curve over a grid image that is kept between drawings. draw() and drawMessage()
 * each settle the axis first, then replace the curve or the message and add to the changed area;
 * neither paints the curve itself. paint() lays message, curve and cursor over the grid, and
 * picture() does so into a new image. The column positions are also kept, and are worked out again
 * only when the bins or the axis change.
 */
#include "display/frequencyplot.h"

#include "display/numbertext.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

const QColor Background(0, 0, 0);
const QColor Grid(70, 70, 70);
const QColor Axis(200, 200, 200);
const QColor Curve(255, 60, 60);
const QColor CursorLine(255, 255, 255);
constexpr double LevelTickStep = 10;

// A tick's label: "0", "500", "1.5k".
QString frequencyTickText(double hz)
{
    if (hz >= 1000)
        return trimmedNumberText(hz / 1000) + QLatin1Char('k');
    return trimmedNumberText(hz);
}

} // namespace

double frequencyTickStep(double topHz, int ticks)
{
    // The step is the first of 1, 2, 5 or 10 times the power of ten below the rough spacing that
    // reaches it. For 2500 Hz and 8 ticks the rough spacing is 312.5, the power 100 and the step
    // 500. topHz must be above 0 for the logarithm.
    const double rough = topHz / ticks;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (double m : {1.0, 2.0, 5.0})
        if (m * power >= rough)
            return m * power;
    return 10 * power;
}

SpectrumPlot::SpectrumPlot(int width, int height, Labels labels)
    : m_axes(width, height, QImage::Format_RGB32), m_labels(std::move(labels))
{
    const QFontMetrics metrics{QFont()};
    // Room for the level labels and title on the left, the frequency's below.
    m_left = metrics.horizontalAdvance(QStringLiteral("-100")) + metrics.height() + 10;
    // Half of the last tick's label hangs over the right end of the axis.
    m_right = width - metrics.horizontalAdvance(QStringLiteral("6.25k")) / 2 - 6;
    m_top = metrics.height() / 2 + 6;
    m_bottom = height - 2 * metrics.height() - 8;
    // Must follow the margins, which the grid is drawn from. The axis drawn last is still 0 here,
    // so this call fills the image for the first time.
    drawMessage(QString());
}

double SpectrumPlot::xOf(double hz) const
{
    return m_left + hz / m_topHz * (m_right - m_left);
}

double SpectrumPlot::yOf(double dbv) const
{
    // Levels off the scale lie on its edge instead of running into the labels.
    const double clamped = std::clamp(dbv, BottomDbv, TopDbv);
    return m_top + (TopDbv - clamped) / (TopDbv - BottomDbv) * (m_bottom - m_top);
}

void SpectrumPlot::drawAxes(double topHz)
{
    // xOf() divides by this and the tick step takes its logarithm, so it may not be 0 or less.
    m_topHz = topHz > 0 ? topHz : 1;
    if (m_topHz == m_axesTopHz)
        return;
    m_axesTopHz = m_topHz;
    // The labels lie outside the curve's area, so a new axis changes the whole picture.
    m_changed = m_axes.rect();
    m_axes.fill(Background);
    QPainter p(&m_axes);
    drawGrid(p);
    drawTickLabels(p);
    drawTitles(p);
}

void SpectrumPlot::drawGrid(QPainter &p) const
{
    p.setPen(Grid);
    for (double level = BottomDbv; level <= TopDbv; level += LevelTickStep)
        p.drawLine(QPointF(m_left, yOf(level)), QPointF(m_right, yOf(level)));
    const double step = frequencyTickStep(m_topHz);
    // The margin keeps the last tick when the repeated addition of step ends a hair above the top
    // frequency.
    for (double hz = 0; hz <= m_topHz * (1 + 1e-9); hz += step)
        p.drawLine(QPointF(xOf(hz), m_top), QPointF(xOf(hz), m_bottom));
    p.setPen(Axis);
    p.drawRect(m_left, m_top, m_right - m_left, m_bottom - m_top);
}

void SpectrumPlot::drawTickLabels(QPainter &p) const
{
    const QFontMetrics metrics = p.fontMetrics();
    p.setPen(Axis);
    for (double level = BottomDbv; level <= TopDbv; level += LevelTickStep) {
        const QString label = trimmedNumberText(level);
        p.drawText(QPointF(m_left - 4 - metrics.horizontalAdvance(label), yOf(level) + metrics.ascent() / 2.0), label);
    }
    const double step = frequencyTickStep(m_topHz);
    for (double hz = 0; hz <= m_topHz * (1 + 1e-9); hz += step) {
        const QString label = frequencyTickText(hz);
        p.drawText(QPointF(xOf(hz) - metrics.horizontalAdvance(label) / 2.0, m_bottom + 2 + metrics.ascent()), label);
    }
}

void SpectrumPlot::drawTitles(QPainter &p) const
{
    // Each with its unit: the frequency's below, the level's up the left side.
    const QFontMetrics metrics = p.fontMetrics();
    p.setPen(Axis);
    const QString frequencyTitle = m_labels.frequency + QStringLiteral(" (Hz)");
    p.drawText(QPointF((m_left + m_right - metrics.horizontalAdvance(frequencyTitle)) / 2.0,
                       m_bottom + 4 + metrics.height() + metrics.ascent()),
               frequencyTitle);
    const QString levelTitle = m_labels.level + QStringLiteral(" (dBV)");
    p.save();
    // After the turn the text runs upwards, so it starts half its length below the middle of the
    // axis.
    p.translate(metrics.ascent() + 1, (m_top + m_bottom + metrics.horizontalAdvance(levelTitle)) / 2.0);
    p.rotate(-90);
    p.drawText(QPointF(0, 0), levelTitle);
    p.restore();
}

void SpectrumPlot::draw(const std::vector<double> &dbv, double binHz, double topHz)
{
    drawAxes(topHz);
    // United with what is already pending, so several drawings between two calls of
    // takeChangedRect() lose nothing.
    m_changed |= curveArea();
    m_message.clear();
    // Each bin's column, kept while the bins and the axis stay.
    if (int(dbv.size()) != int(m_columns.size()) || binHz != m_binHz || m_topHz != m_columnsTopHz) {
        m_columns.resize(dbv.size());
        // Bin 0 lies at binHz, not at 0 Hz, hence i + 1.
        for (std::size_t i = 0; i < dbv.size(); ++i)
            m_columns[i] = int(xOf(double(i + 1) * binHz));
        m_columnsTopHz = m_topHz;
    }
    // Set only after the comparison above, which needs the spacing of the previous drawing.
    m_binHz = binHz;
    m_bins = int(dbv.size());
    // One point per column, the highest bin in it, so a narrow peak is never
    // lost between columns.
    m_curve.clear();
    // Starts below the scale, so that the first bin of a column at or above the bottom replaces
    // it.
    double columnLevel = BottomDbv - 1;
    int column = -1;
    for (int i = 0; i < m_bins; ++i) {
        const int x = m_columns[std::size_t(i)];
        // Columns never decrease from bin to bin, so a new one means the last is complete. Bins of
        // -40, -12 and -35 in one column leave a single point at -12.
        if (x != column && column >= 0) {
            m_curve << QPointF(column, yOf(columnLevel));
            columnLevel = BottomDbv - 1;
        }
        column = x;
        columnLevel = std::max(columnLevel, dbv[std::size_t(i)]);
    }
    // No further bin follows to close the last column.
    if (column >= 0)
        m_curve << QPointF(column, yOf(columnLevel));
}

void SpectrumPlot::drawMessage(const QString &message)
{
    drawAxes(m_topHz);
    m_changed |= curveArea();
    // Without bins binAt() finds nothing, which also keeps the cursor line away.
    m_bins = 0;
    m_curve.clear();
    m_message = message;
}

void SpectrumPlot::paint(QPainter &p, std::optional<int> cursorX) const
{
    p.drawImage(0, 0, m_axes);
    if (!m_message.isEmpty()) {
        p.setPen(Axis);
        p.drawText(QRect(m_left, m_top, m_right - m_left, m_bottom - m_top), Qt::AlignCenter, m_message);
    }
    if (!m_curve.isEmpty()) {
        p.save();
        // Bins above the top frequency would otherwise run past the right edge.
        p.setClipRect(curveArea());
        p.setPen(Curve);
        p.drawPolyline(m_curve);
        p.restore();
    }
    if (cursorX && binAt(*cursorX)) {
        p.setPen(QPen(CursorLine, 1, Qt::DashLine));
        p.drawLine(*cursorX, m_top, *cursorX, m_bottom);
    }
}

QImage SpectrumPlot::picture(std::optional<int> cursorX) const
{
    QImage shown(m_axes.size(), m_axes.format());
    QPainter p(&shown);
    paint(p, cursorX);
    return shown;
}

QRect SpectrumPlot::curveArea() const
{
    // One more each way, because the frame and the cursor line include the pixels at m_right and
    // m_bottom.
    return {m_left, m_top, m_right - m_left + 1, m_bottom - m_top + 1};
}

QRect SpectrumPlot::takeChangedRect()
{
    return std::exchange(m_changed, QRect());
}

std::optional<int> SpectrumPlot::binAt(int x) const
{
    if (m_bins == 0 || x < m_left || x > m_right)
        return std::nullopt;
    const double hz = (x - m_left) * m_topHz / (m_right - m_left);
    // The inverse of the placing in draw(): with bins 10 Hz apart, 34 Hz rounds to 3, which is bin
    // 2 at 30 Hz. Near 0 Hz the result is -1, and the clamp makes it the first bin.
    const int bin = int(std::lround(hz / m_binHz)) - 1;
    return std::clamp(bin, 0, m_bins - 1);
}
