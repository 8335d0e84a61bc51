#include "analysis/measurements.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Less than this much peak-to-peak is no waveform to time.
constexpr int MinimumSwing = 4;

using Samples = std::vector<int>;

Samples samplesIn(const quint8 *values, TraceRange range)
{
    Samples samples;
    for (int p = range.first + (range.first & 1); p <= range.last; p += 2)
        samples.push_back(values[p]);
    return samples;
}

// Where the straight line from sample i to sample i + 1 passes level, in
// samples; the two are on either side of it.
double crossingAt(const Samples &s, std::size_t i, double level)
{
    return double(i) + (level - s[i]) / double(s[i + 1] - s[i]);
}

struct Crossing
{
    double at = 0;         // in samples
    std::size_t after = 0; // the first sample past the mid level
};

// The rising crossings and the falling ones, alternating, each counted once
// the signal has gone through the band round the mid level and timed where
// it passed the mid level itself.
struct Crossings
{
    std::vector<Crossing> rising;
    std::vector<Crossing> falling;
};

Crossings crossingsOf(const Samples &s, int minimum, int maximum)
{
    // Twice the levels, so that halves stay whole.
    const int mid2 = maximum + minimum;
    const int band2 = (maximum - minimum) / 2;
    const double mid = mid2 / 2.0;
    enum class Side { Unknown, Low, High } side = Side::Unknown;
    Crossings found;
    for (std::size_t k = 0; k < s.size(); ++k) {
        const int v2 = 2 * s[k];
        if (v2 <= mid2 - band2) {
            if (side == Side::High) {
                std::size_t j = k - 1;
                while (2 * s[j] <= mid2)
                    --j;
                found.falling.push_back({crossingAt(s, j, mid), j + 1});
            }
            side = Side::Low;
        } else if (v2 >= mid2 + band2) {
            if (side == Side::Low) {
                // Back to the last sample below the mid level: one was at
                // the band's low edge since the last crossing.
                std::size_t j = k - 1;
                while (2 * s[j] >= mid2)
                    --j;
                found.rising.push_back({crossingAt(s, j, mid), j + 1});
            }
            side = Side::High;
        }
    }
    return found;
}

struct Edges
{
    std::optional<double> rise;
    std::optional<double> fall;
};

// The mean time from 10 % to 90 % of the swing over every rising edge, and
// back over every falling one, in samples. An edge runs from the last sample
// at or past its start level to the first at or past its end level.
Edges edgesOf(const Samples &s, int minimum, int maximum)
{
    const double swing = maximum - minimum;
    const double low = minimum + 0.1 * swing;
    const double high = minimum + 0.9 * swing;
    std::ptrdiff_t lastLow = -1;
    std::ptrdiff_t lastHigh = -1;
    double riseSum = 0;
    double fallSum = 0;
    int rises = 0;
    int falls = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] >= high) {
            if (lastLow >= 0) {
                riseSum += crossingAt(s, i - 1, high) - crossingAt(s, std::size_t(lastLow), low);
                ++rises;
                lastLow = -1;
            }
            lastHigh = std::ptrdiff_t(i);
        } else if (s[i] <= low) {
            if (lastHigh >= 0) {
                fallSum += crossingAt(s, i - 1, low) - crossingAt(s, std::size_t(lastHigh), high);
                ++falls;
                lastHigh = -1;
            }
            lastLow = std::ptrdiff_t(i);
        }
    }
    Edges edges;
    if (rises > 0)
        edges.rise = riseSum / rises;
    if (falls > 0)
        edges.fall = fallSum / falls;
    return edges;
}

// The samples from begin up to (not including) end.
struct Window
{
    std::size_t begin = 0;
    std::size_t end = 0;
};

// Period and duty cycle from the whole cycles between the first and the
// last rising crossing; returns the samples of those cycles, or all of them
// without a whole cycle.
Window timeCycles(const Crossings &crossings, std::size_t count, Measurements &m)
{
    const std::vector<Crossing> &rising = crossings.rising;
    if (rising.size() < 2)
        return {0, count};
    m.cycles = int(rising.size() - 1);
    const double span = rising.back().at - rising.front().at;
    m.period = 2 * span / m.cycles;
    // A falling crossing between each two rising ones.
    double high = 0;
    for (int c = 0; c < m.cycles; ++c)
        high += crossings.falling[std::size_t(c)].at - rising[std::size_t(c)].at;
    m.dutyCycle = high / span;
    return {rising.front().after, rising.back().after};
}

} // namespace

Measurements measure(const quint8 *values, TraceRange range)
{
    Measurements m;
    const Samples s = samplesIn(values, range);
    if (s.empty())
        return m;
    m.count = int(s.size());
    const auto [lowest, highest] = std::minmax_element(s.cbegin(), s.cend());
    m.minimum = *lowest;
    m.maximum = *highest;

    Window window{0, s.size()};
    if (m.maximum - m.minimum >= MinimumSwing) {
        // A fall before the first rise belongs to no whole cycle.
        Crossings crossings = crossingsOf(s, m.minimum, m.maximum);
        if (!crossings.falling.empty() && !crossings.rising.empty()
            && crossings.falling.front().at < crossings.rising.front().at)
            crossings.falling.erase(crossings.falling.begin());
        window = timeCycles(crossings, s.size(), m);
        const Edges edges = edgesOf(s, m.minimum, m.maximum);
        if (edges.rise)
            m.riseTime = 2 * *edges.rise;
        if (edges.fall)
            m.fallTime = 2 * *edges.fall;
    }

    qint64 sum = 0;
    qint64 squares = 0;
    for (std::size_t i = window.begin; i < window.end; ++i) {
        sum += s[i];
        squares += qint64(s[i]) * s[i];
    }
    const double n = double(window.end - window.begin);
    m.mean = sum / n;
    m.rms = std::sqrt(squares / n);
    return m;
}
