#include "display/cursorreadout.h"

#include "acquisition/scopestate.h"
#include "display/numbertext.h"
#include "display/picturebox.h"

#include <array>

namespace {
constexpr double MillisecondsPerUnit = 0.04;
constexpr quint32 TraceColour = 255; // red
} // namespace

QString cursorReadout(int v, qint16 sampleAtV)
{
    const double time = v * MillisecondsPerUnit;
    // The product is a 16-bit one; only the division is in double.
    const double volts = qint16(sampleAtV * 5) / 255.0;
    return trimmedNumberText(time) + QLatin1String("ms,") + trimmedNumberText(volts)
            + QLatin1Char('V');
}

void redrawTrace(ScopeState &state, PictureBox &picture)
{
    // The lines go to the surface as one trace, in pieces of a fixed size.
    std::array<QPoint, 256> trace;
    std::size_t traced = 0;
    const qint16 end = state.sweepPos;
    for (state.pointIndex = 0; state.pointIndex <= end; ++state.pointIndex) {
        if (state.pointIndex == 0) {
            picture.pSet(0, state.samples[0]);
            continue;
        }
        trace[traced++] = QPoint(state.pointIndex, state.samples[std::size_t(state.pointIndex)]);
        if (traced == trace.size()) {
            picture.polyline(trace.data(), qsizetype(traced), TraceColour);
            traced = 0;
        }
    }
    picture.polyline(trace.data(), qsizetype(traced), TraceColour);
}
