#include "support/literalintake.h"

#include "display/numbertext.h"
#include "display/plotsurface.h"

#include <algorithm>
#include <cmath>

namespace {

// Rising: from below the level to at or above it; falling: from above it to
// at or below it.
bool crossesLevel(const LiteralState &state, int before, int sample)
{
    if (before < 0)
        return false;
    if (state.trigger == Sweep::Trigger::Rising)
        return before < state.triggerLevel && sample >= state.triggerLevel;
    return before > state.triggerLevel && sample <= state.triggerLevel;
}

} // namespace

QString literalTakeSamples(LiteralState &state, PlotSurface &surface, QByteArrayView bytes,
                           const std::function<void(const QString &)> &showText)
{
    for (qsizetype pointIndex = 0; pointIndex < bytes.size(); ++pointIndex) {
        const int sample = quint8(bytes[pointIndex]);
        // Without a box to show it in, only the last byte's text is seen.
        if (showText)
            showText(numberText(sample));
        surface.setStyle(PlotSurface::Style::Solid);
        surface.setSpans(state.xSpan, state.ySpan);
        const int before = state.prevByte;
        state.prevByte = sample;
        if (state.trigger != Sweep::Trigger::Free) {
            if (state.sweepPos >= state.xSpan) {
                state.sweepPos = 0;
                surface.clear();
                continue;
            }
            if (state.sweepPos == 0 && !crossesLevel(state, before, sample))
                continue;
        }
        if (state.sweepPos >= state.xSpan) {
            state.sweepPos = 0;
            surface.clear();
        } else if (state.sweepPos == 0) {
            surface.clear();
            surface.point(0, sample, qRgb(0, 0, 0));
            state.samples[0] = quint8(sample);
            state.prevSample = sample;
        } else {
            // Written independently of the sweep: the library rounding mode
            // is round-half-to-even.
            const int midSample = int(std::nearbyint((sample + state.prevSample) / 2.0));
            state.samples[std::size_t(state.sweepPos - 1)] = quint8(midSample);
            state.samples[std::size_t(state.sweepPos)] = quint8(sample);
            surface.lineTo(state.sweepPos, state.samples[std::size_t(state.sweepPos)], qRgb(255, 0, 0));
            state.prevSample = sample;
        }
        state.sweepPos += 2;
    }
    return bytes.isEmpty() ? QString() : numberText(quint8(bytes.back()));
}

bool sameState(const LiteralState &literal, const Sweep &sweep)
{
    return literal.sweepPos == sweep.position() && literal.xSpan == sweep.xSpan()
            && literal.ySpan == sweep.ySpan() && literal.prevSample == sweep.previousSample()
            && literal.prevByte == sweep.previousByte() && literal.trigger == sweep.trigger()
            && (literal.trigger == Sweep::Trigger::Free || literal.triggerLevel == sweep.triggerLevel())
            && std::equal(literal.samples.cbegin(), literal.samples.cend(), sweep.trace().cbegin());
}
