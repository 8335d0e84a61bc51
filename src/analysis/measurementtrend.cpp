#include "analysis/measurementtrend.h"

#include <limits>

void MeasurementTrend::add(qint64 timeMs, const SweepFigures &figures)
{
    Kept kept;
    kept.timeMs = timeMs;
    for (int f = 0; f < FigureCount; ++f) {
        const std::optional<double> value = figures.values[std::size_t(f)];
        // Six significant figures are what is shown and logged; a float keeps seven.
        kept.values[std::size_t(f)] = value ? float(*value) : std::numeric_limits<float>::quiet_NaN();
    }
    m_sweeps.push_back(kept);
    while (!m_sweeps.empty() && (m_sweeps.front().timeMs < timeMs - SpanMs || m_sweeps.size() > MaxPoints))
        m_sweeps.pop_front();
}

std::optional<qint64> MeasurementTrend::newestMs() const
{
    if (m_sweeps.empty())
        return std::nullopt;
    return m_sweeps.back().timeMs;
}

std::vector<MeasurementTrend::Point> MeasurementTrend::points(Figure figure) const
{
    std::vector<Point> out;
    forEach(figure, [&out](qint64 timeMs, double value) { out.push_back({timeMs, value}); });
    return out;
}
