/*
 * Holds recent sweeps in a queue ordered by time and answers questions about one figure in it.
 * add() appends at the back and trims the front, so the order rests on callers passing times that
 * do not go back. A figure that was missing is stored as NaN, and the readers skip it.
 */
#include "analysis/measurementtrend.h"

#include <algorithm>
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
    // A sweep exactly SpanMs old stays. The one just added is not older than itself, so the age
    // test cannot empty the queue.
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

std::optional<MeasurementTrend::Point> MeasurementTrend::nearest(Figure figure, qint64 timeMs) const
{
    const auto had = [figure](const Kept &kept) {
        const float value = kept.values[std::size_t(figure)];
        return value == value;
    };
    // The binary search needs the times ascending, as add() leaves them.
    const auto at = std::lower_bound(m_sweeps.begin(), m_sweeps.end(), timeMs,
                                     [](const Kept &kept, qint64 t) { return kept.timeMs < t; });
    // The first with the figure at or after the time, and the last before it.
    auto after = at;
    while (after != m_sweeps.end() && !had(*after))
        ++after;
    auto before = at;
    std::optional<std::deque<Kept>::const_iterator> earlier;
    while (before != m_sweeps.begin()) {
        --before;
        if (had(*before)) {
            earlier = before;
            break;
        }
    }
    std::optional<std::deque<Kept>::const_iterator> best;
    if (after != m_sweeps.end())
        best = after;
    // A tie goes to the earlier point: for time 100 with points at 90 and 110, 10 <= 10 picks 90.
    if (earlier && (!best || timeMs - (*earlier)->timeMs <= (*best)->timeMs - timeMs))
        best = earlier;
    if (!best)
        return std::nullopt;
    return Point{(*best)->timeMs, double((*best)->values[std::size_t(figure)])};
}
