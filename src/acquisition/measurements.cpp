/*
 * Makes two passes over the even positions: the first finds the levels and the mean, the second
 * times rising crossings against those levels.
 */
#include "acquisition/measurements.h"

#include <algorithm>

namespace {
// Less than this much peak-to-peak is no waveform to time.
constexpr int MinimumSwing = 4;
} // namespace

Measurements measure(const quint8 *values, int last)
{
    Measurements m;
    if (last < 0)
        return m;
    m.maximum = 0;
    m.minimum = 255;
    qint64 sum = 0;
    for (int p = 0; p <= last; p += 2) {
        m.maximum = std::max<int>(m.maximum, values[p]);
        m.minimum = std::min<int>(m.minimum, values[p]);
        sum += values[p];
        ++m.count;
    }
    m.mean = double(sum) / m.count;

    const int swing = m.maximum - m.minimum;
    if (swing < MinimumSwing)
        return m;
    // Twice the levels, so that halves stay whole.
    const int mid2 = m.maximum + m.minimum;
    // Doubled, a quarter of the swing: 100 to 200 gives mid2 300 and band2 50, so a sample arms at
    // 125 or below and crosses at 175 or above.
    const int band2 = swing / 2;
    const int high2 = mid2 + band2;
    const int low2 = mid2 - band2;
    bool armed = false; // been low since the last rising crossing
    int first = -1;
    int lastCrossing = -1;
    int crossings = 0;
    for (int p = 0; p <= last; p += 2) {
        const int v2 = 2 * values[p];
        if (v2 <= low2) {
            armed = true;
        } else if (armed && v2 >= high2) {
            armed = false;
            if (first < 0)
                first = p;
            lastCrossing = p;
            ++crossings;
        }
    }
    // Crossings at 10, 50 and 90 bound two periods: 80 / 2 = 40 positions.
    if (crossings >= 3)
        m.period = double(lastCrossing - first) / (crossings - 1);
    return m;
}

int lastMeasuredPosition(int sweepPosition, int sweepStart, int xSpan)
{
    if (sweepPosition > sweepStart)
        return sweepPosition - 2;
    // A span of 500 ends at 498; one below 2 gives 0, not a negative position.
    return std::max(0, xSpan - 2);
}
