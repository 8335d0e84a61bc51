#ifndef MEASUREMENTTREND_H
#define MEASUREMENTTREND_H

#include "analysis/sweepfigures.h"

#include <QtGlobal>

#include <array>
#include <deque>
#include <optional>
#include <vector>

// The figures of the sweeps of the last ten minutes, each with its time,
// for a plot of one figure against time. Bounded: past MaxPoints sweeps the
// oldest go even within the ten minutes (the fastest the device can fill a
// sweep, 25 samples at the line's 1920 a second, is about 77 a second, some
// 46 000 in ten minutes; the figures take 48 bytes a sweep).
class MeasurementTrend
{
public:
    static constexpr qint64 SpanMs = 10 * 60 * 1000;
    static constexpr std::size_t MaxPoints = 50000;

    struct Point
    {
        qint64 timeMs = 0; // since the epoch
        double value = 0;
    };

    // A sweep's figures at timeMs, no earlier than the last one's; what is
    // older than SpanMs before it goes.
    void add(qint64 timeMs, const SweepFigures &figures);
    void clear() { m_sweeps.clear(); }

    // The sweeps kept.
    std::size_t size() const { return m_sweeps.size(); }
    bool isEmpty() const { return m_sweeps.empty(); }
    // The newest sweep's time; none when empty.
    std::optional<qint64> newestMs() const;
    // The figure's points, oldest first: those sweeps that had it.
    std::vector<Point> points(Figure figure) const;
    // The figure's point nearest in time to timeMs; none without one.
    std::optional<Point> nearest(Figure figure, qint64 timeMs) const;
    // Calls visit(timeMs, value) for each point of the figure, oldest first,
    // without copying them out.
    template <typename Visit>
    void forEach(Figure figure, Visit visit) const
    {
        for (const Kept &kept : m_sweeps) {
            const float value = kept.values[std::size_t(figure)];
            if (value == value) // not NaN: the figure was had
                visit(kept.timeMs, double(value));
        }
    }

private:
    struct Kept
    {
        qint64 timeMs = 0;
        std::array<float, FigureCount> values{}; // NaN where the figure was not had
    };

    std::deque<Kept> m_sweeps;
};

#endif // MEASUREMENTTREND_H
