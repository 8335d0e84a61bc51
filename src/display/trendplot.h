#ifndef TRENDPLOT_H
#define TRENDPLOT_H

#include "analysis/measurementtrend.h"

#include <QImage>
#include <QString>

#include <optional>

// The measurement panel's trend: one figure against time over the last ten
// minutes up to the newest sweep, the value axis fitted to the points and
// the mean, over a grid with labelled ticks; the mean as a dashed line; a
// cursor line with the point under it marked.
class TrendPlot
{
public:
    // The window's texts, which this layer does not know; each title with its unit.
    struct Labels
    {
        QString time;  // the time axis, in minutes before the newest sweep
        QString value;
        QString empty; // shown when there is no point
    };

    TrendPlot(int width, int height);

    // The figure's points of the trend, the axis ending at endMs.
    void draw(const MeasurementTrend &trend, Figure figure, qint64 endMs, std::optional<double> mean,
              const Labels &labels);

    // The picture, with the cursor at the point given.
    QImage picture(std::optional<MeasurementTrend::Point> cursor = std::nullopt) const;
    // The time under column x; none outside the plotting area.
    std::optional<qint64> timeAt(int x) const;

    int width() const { return m_image.width(); }
    int height() const { return m_image.height(); }
    // The value axis as drawn.
    double bottomValue() const { return m_bottom; }
    double topValue() const { return m_top; }
    // Where a point is drawn.
    double xOf(qint64 timeMs) const;
    double yOf(double value) const;

private:
    QImage m_image;
    int m_left = 0;
    int m_right = 0;
    int m_upper = 0; // pixel rows of the plotting area
    int m_lower = 0;
    qint64 m_endMs = 0;
    double m_bottom = 0;
    double m_top = 1;
};

// A value axis 1, 2 or 5 times a power of ten a tick, over lowest to
// highest with a little room; a flat run gets room about its value.
struct ValueAxis
{
    double bottom = 0;
    double top = 1;
    double step = 1;
};
ValueAxis valueAxis(double lowest, double highest, int ticks = 5);

#endif // TRENDPLOT_H
