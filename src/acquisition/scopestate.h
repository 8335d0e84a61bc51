#ifndef SCOPESTATE_H
#define SCOPESTATE_H

#include <QtGlobal>

#include <array>

// Booleans are kept as 16-bit words, True being all bits set.
using VbBoolean = qint16;
inline constexpr VbBoolean VbTrue = -1;
inline constexpr VbBoolean VbFalse = 0;

// The whole capture state. One instance lives in the main window; every
// handler works on its fields.
struct ScopeState
{
    static constexpr int SampleCount = 3201; // positions 0 to 3200, the widest span

    qint16 pointIndex = 0;  // loop position shared by the intake and the redraw
    qint16 sweepPos = 0;    // next horizontal write position, always even
    qint16 midSample = 0;   // last interpolated value
    qint16 xSpan = 0;       // horizontal span in plot units
    qint16 ySpan = 0;       // vertical span in plot units
    std::array<qint16, SampleCount> samples{}; // even: received, odd: interpolated
    VbBoolean sampling = VbFalse;
    qint16 sample = 0;      // sample being processed
    qint16 prevSample = 0;  // last sample the sweep stored

    bool operator==(const ScopeState &other) const
    {
        return pointIndex == other.pointIndex && sweepPos == other.sweepPos
                && midSample == other.midSample && xSpan == other.xSpan
                && ySpan == other.ySpan && samples == other.samples
                && sampling == other.sampling && sample == other.sample
                && prevSample == other.prevSample;
    }
    bool operator!=(const ScopeState &other) const { return !(*this == other); }
};

#endif // SCOPESTATE_H
