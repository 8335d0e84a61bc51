/*
 * Reduces a figure's points to one column per pixel and paints them with axes into an image that
 * is kept between calls. The constructor fixes the margins from font metrics; draw() then sets the
 * end time and value range that xOf(), yOf() and timeAt() convert with, so these and the cursor in
 * picture() answer for the last drawing. picture() adds the cursor to a copy, which lets it move
 * without another pass over the trend.
 */
#include "display/trendplot.h"

#include "display/numbertext.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

const QColor Background(0, 0, 0);
const QColor Grid(70, 70, 70);
const QColor Axis(200, 200, 200);
const QColor Curve(80, 220, 120);
const QColor MeanLine(255, 200, 0);
const QColor CursorLine(255, 255, 255);
constexpr int MinuteTicks = 10;

// A tick's value without the rounding of its sums: 0.30000000000000004 is 0.3.
QString tickText(double value, double step)
{
    // A step of 0.05 has a logarithm of about -1.3, floored to -2, so it gets two decimals; a step
    // of 20 would give -1, which is held at 0.
    const int decimals = std::max(0, int(-std::floor(std::log10(step))));
    return QString::number(value, 'f', decimals);
}

} // namespace

ValueAxis valueAxis(double lowest, double highest, int ticks)
{
    if (!(highest > lowest)) {
        // A flat run sits in the middle, with room of a part in a hundred.
        const double room = lowest == 0 ? 1 : std::abs(lowest) / 100;
        lowest -= room;
        highest += room;
    }
    const double rough = (highest - lowest) / ticks;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    // Ten stands when even 5 times the power is too small. From 0 to 7 with 5 ticks, rough is 1.4
    // and the step 2, so the axis runs from 0 to 8; from 0 to 40, rough is 8 and the step 10.
    double step = 10 * power;
    for (double m : {1.0, 2.0, 5.0})
        if (m * power >= rough) {
            step = m * power;
            break;
        }
    return {std::floor(lowest / step) * step, std::ceil(highest / step) * step, step};
}

TrendPlot::TrendPlot(int width, int height)
    : m_image(width, height, QImage::Format_RGB32)
{
    const QFontMetrics metrics{QFont()};
    // Room for a tick label, the value title turned on its side and the gaps. The width must leave
    // m_right beyond m_left, since the time conversions divide by or scale with their distance.
    m_left = metrics.horizontalAdvance(QStringLiteral("-0.0000")) + metrics.height() + 8;
    m_right = width - metrics.horizontalAdvance(QStringLiteral("-10")) / 2 - 6;
    m_upper = metrics.height() / 2 + 6;
    m_lower = height - 2 * metrics.height() - 8;
    m_image.fill(Background);
}

double TrendPlot::xOf(qint64 timeMs) const
{
    const double before = double(m_endMs - timeMs) / MeasurementTrend::SpanMs;
    return m_right - before * (m_right - m_left);
}

double TrendPlot::yOf(double value) const
{
    // Pixel rows count downwards, so the axis bottom falls on m_lower and its top on m_upper; the
    // two values must differ.
    return m_lower - (value - m_bottom) / (m_top - m_bottom) * (m_lower - m_upper);
}

std::optional<qint64> TrendPlot::timeAt(int x) const
{
    if (x < m_left || x > m_right)
        return std::nullopt;
    // The inverse of xOf(), rounded to a millisecond: m_right gives the end time, m_left the start
    // of the span.
    return m_endMs - qint64(std::llround(double(m_right - x) / (m_right - m_left) * MeasurementTrend::SpanMs));
}

void TrendPlot::draw(const MeasurementTrend &trend, Figure figure, qint64 endMs, std::optional<double> mean,
                     const Labels &labels)
{
    m_endMs = endMs;
    const qint64 startMs = endMs - MeasurementTrend::SpanMs;
    // One pass: each column's least, greatest, first and last value, so
    // that tens of thousands of sweeps cost a column's worth of drawing.
    struct Column
    {
        double low = std::numeric_limits<double>::infinity();
        double high = -std::numeric_limits<double>::infinity();
        double first = 0;
        double last = 0;
        bool any = false;
    };
    // One column for each pixel with both edges included, as the start time maps to index 0 and
    // the end time to m_right - m_left.
    std::vector<Column> columns(std::size_t(m_right - m_left + 1));
    double lowest = std::numeric_limits<double>::infinity();
    double highest = -std::numeric_limits<double>::infinity();
    const double perMs = double(m_right - m_left) / MeasurementTrend::SpanMs;
    trend.forEach(figure, [&](qint64 timeMs, double value) {
        if (timeMs < startMs || timeMs > endMs)
            return;
        Column &c = columns[std::size_t(std::lround((timeMs - startMs) * perMs))];
        if (!c.any)
            c.first = value;
        c.any = true;
        c.last = value;
        c.low = std::min(c.low, value);
        c.high = std::max(c.high, value);
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    });
    // Without a point in the span the limits are still the infinities they began with, and this
    // comparison fails.
    const bool anyPoint = highest >= lowest;
    if (mean && anyPoint) {
        lowest = std::min(lowest, *mean);
        highest = std::max(highest, *mean);
    }
    // The default axis from 0 to 1 keeps yOf() and the tick count from dividing by zero when there
    // is no point.
    const ValueAxis axis = anyPoint ? valueAxis(lowest, highest) : ValueAxis{};
    m_bottom = axis.bottom;
    m_top = axis.top;

    m_image.fill(Background);
    QPainter p(&m_image);
    const QFontMetrics metrics = p.fontMetrics();
    p.setPen(Grid);
    for (int minute = 0; minute <= MinuteTicks; minute += 2) {
        const double x = xOf(endMs - qint64(minute) * 60000);
        p.drawLine(QPointF(x, m_upper), QPointF(x, m_lower));
    }
    // Rounded, since the quotient may fall just short of a whole number and truncating would lose
    // the top line.
    const int valueTicks = int(std::lround((m_top - m_bottom) / axis.step));
    for (int i = 0; i <= valueTicks; ++i)
        p.drawLine(QPointF(m_left, yOf(m_bottom + i * axis.step)), QPointF(m_right, yOf(m_bottom + i * axis.step)));
    p.setPen(Axis);
    p.drawRect(m_left, m_upper, m_right - m_left, m_lower - m_upper);
    for (int minute = 0; minute <= MinuteTicks; minute += 2) {
        const QString label = minute == 0 ? QStringLiteral("0") : QString::number(-minute);
        const double x = xOf(endMs - qint64(minute) * 60000);
        p.drawText(QPointF(x - metrics.horizontalAdvance(label) / 2.0, m_lower + 2 + metrics.ascent()), label);
    }
    if (anyPoint)
        for (int i = 0; i <= valueTicks; ++i) {
            const double value = m_bottom + i * axis.step;
            const QString label = tickText(value, axis.step);
            p.drawText(QPointF(m_left - 4 - metrics.horizontalAdvance(label), yOf(value) + metrics.ascent() / 2.0),
                       label);
        }
    p.drawText(QPointF((m_left + m_right - metrics.horizontalAdvance(labels.time)) / 2.0,
                       m_lower + 4 + metrics.height() + metrics.ascent()),
               labels.time);
    p.save();
    // The origin moves to the lower end of the centred title; the quarter turn then makes the text
    // run upwards from it.
    p.translate(metrics.ascent() + 1, (m_upper + m_lower + metrics.horizontalAdvance(labels.value)) / 2.0);
    p.rotate(-90);
    p.drawText(QPointF(0, 0), labels.value);
    p.restore();
    if (!anyPoint) {
        p.drawText(QRect(m_left, m_upper, m_right - m_left, m_lower - m_upper), Qt::AlignCenter, labels.empty);
        return;
    }

    // The added 1 keeps the last column and the last row inside the clip.
    p.setClipRect(m_left, m_upper, m_right - m_left + 1, m_lower - m_upper + 1);
    p.setPen(Curve);
    const Column *previous = nullptr;
    int previousX = 0;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const Column &c = columns[i];
        if (!c.any)
            continue;
        const int x = m_left + int(i);
        // Joins the last value of the nearest earlier column that has points to the first value
        // here, straight across any empty columns.
        if (previous)
            p.drawLine(QPointF(previousX, yOf(previous->last)), QPointF(x, yOf(c.first)));
        if (c.high > c.low)
            p.drawLine(QPointF(x, yOf(c.low)), QPointF(x, yOf(c.high)));
        else
            p.drawPoint(QPointF(x, yOf(c.low)));
        previous = &c;
        previousX = x;
    }
    if (mean) {
        p.setPen(QPen(MeanLine, 1, Qt::DashLine));
        p.drawLine(QPointF(m_left, yOf(*mean)), QPointF(m_right, yOf(*mean)));
    }
}

QImage TrendPlot::picture(std::optional<MeasurementTrend::Point> cursor) const
{
    if (!cursor)
        return m_image;
    QImage shown = m_image;
    QPainter p(&shown);
    const double x = xOf(cursor->timeMs);
    p.setPen(QPen(CursorLine, 1, Qt::DashLine));
    p.drawLine(QPointF(x, m_upper), QPointF(x, m_lower));
    p.setPen(CursorLine);
    p.drawEllipse(QPointF(x, yOf(cursor->value)), 3, 3);
    return shown;
}
