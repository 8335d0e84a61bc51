#include "support/literalintake.h"

#include "display/numbertext.h"
#include "display/plotsurface.h"

#include <algorithm>
#include <cmath>

namespace {

// The edge looked for: auto's is the one chosen last.
Sweep::Trigger edgeOf(const LiteralState &state)
{
    return state.trigger == Sweep::Trigger::Auto ? state.autoEdge : state.trigger;
}

// Rising: from below the level to at or above it; falling: from above it to
// at or below it.
bool crossesLevel(const LiteralState &state, int before, int sample)
{
    if (before < 0)
        return false;
    if (edgeOf(state) == Sweep::Trigger::Rising)
        return before < state.triggerLevel && sample >= state.triggerLevel;
    return before > state.triggerLevel && sample <= state.triggerLevel;
}

// Rising: at or below level - band; falling: at or above level + band.
bool beyondTheBand(const LiteralState &state, int sample)
{
    if (edgeOf(state) == Sweep::Trigger::Rising)
        return sample <= state.triggerLevel - state.band;
    return sample >= state.triggerLevel + state.band;
}

// Every byte while an edge is chosen: a crossing counts if the signal was
// beyond the band since the last crossing, and then it must be so again.
bool crossingCounts(LiteralState &state, int before, int sample)
{
    bool counts = false;
    if (crossesLevel(state, before, sample)) {
        counts = state.beyondBand;
        state.beyondBand = false;
    }
    if (beyondTheBand(state, sample))
        state.beyondBand = true;
    return counts;
}

void forgetAllButTheLastByte(LiteralState &state)
{
    state.beyondBand = state.trigger != Sweep::Trigger::Free && state.prevByte >= 0
            && beyondTheBand(state, state.prevByte);
}

} // namespace

void literalRestart(LiteralState &state)
{
    state.sweepPos = 0;
    state.sweepStart = 0;
    state.prevByte = -1;
    state.beyondBand = false;
    state.waited = 0;
}

void literalChooseTrigger(LiteralState &state, Sweep::Trigger trigger, int level)
{
    level = std::clamp(level, 0, 255);
    const Sweep::Trigger edgeBefore = edgeOf(state);
    const bool wasFree = state.trigger == Sweep::Trigger::Free;
    if (trigger != state.trigger)
        state.waited = 0;
    if (trigger == Sweep::Trigger::Rising || trigger == Sweep::Trigger::Falling)
        state.autoEdge = trigger;
    else if (state.trigger == Sweep::Trigger::Rising || state.trigger == Sweep::Trigger::Falling)
        state.autoEdge = state.trigger;
    state.trigger = trigger;
    const bool levelChanged = level != state.triggerLevel;
    state.triggerLevel = level;
    if (wasFree || levelChanged || edgeOf(state) != edgeBefore)
        forgetAllButTheLastByte(state);
}

void literalChooseBand(LiteralState &state, int band)
{
    band = std::clamp(band, 0, 255);
    if (band == state.band)
        return;
    state.band = band;
    forgetAllButTheLastByte(state);
}

void literalChooseTriggerOf(LiteralState &state, const Sweep &sweep)
{
    if (sweep.trigger() == Sweep::Trigger::Auto)
        literalChooseTrigger(state, sweep.edge(), sweep.triggerLevel());
    literalChooseTrigger(state, sweep.trigger(), sweep.triggerLevel());
    literalChooseBand(state, sweep.hysteresis());
    state.autoWait = sweep.autoWait();
}

namespace {

// The procedure itself; without a surface it keeps only the state.
void takeSamples(LiteralState &state, PlotSurface *surface, QByteArrayView bytes,
                 const std::function<void(const QString &)> &showText)
{
    for (qsizetype pointIndex = 0; pointIndex < bytes.size(); ++pointIndex) {
        const int sample = quint8(bytes[pointIndex]);
        // Without a box to show it in, only the last byte's text is seen.
        if (showText)
            showText(numberText(sample));
        if (surface) {
            surface->setStyle(PlotSurface::Style::Solid);
            surface->setSpans(state.xSpan, state.ySpan);
        }
        const int before = state.prevByte;
        state.prevByte = sample;
        if (state.trigger != Sweep::Trigger::Free) {
            const bool counts = crossingCounts(state, before, sample);
            if (state.sweepPos >= state.xSpan) {
                state.sweepPos = 0;
                state.sweepStart = 0;
                if (surface)
                    surface->clear();
                continue;
            }
            if (state.sweepPos == 0) {
                const bool isAuto = state.trigger == Sweep::Trigger::Auto;
                if (counts) {
                    state.untriggered = false;
                } else if (isAuto && state.waited >= std::max(state.xSpan / 2, state.autoWait)) {
                    state.untriggered = true;
                } else {
                    if (isAuto)
                        ++state.waited;
                    continue;
                }
                state.waited = 0;
            }
        } else if (state.sweepPos == 0) {
            state.untriggered = false;
            state.waited = 0;
        }
        if (state.sweepPos >= state.xSpan) {
            // The next sample goes to 2, below the one this byte drops.
            state.sweepPos = 0;
            state.sweepStart = 2;
            if (surface)
                surface->clear();
        } else if (state.sweepPos == 0) {
            if (surface) {
                surface->clear();
                surface->point(0, sample, qRgb(0, 0, 0));
            }
            state.samples[0] = quint8(sample);
            state.prevSample = sample;
        } else {
            // Written independently of the sweep: the library rounding mode
            // is round-half-to-even.
            const int midSample = int(std::nearbyint((sample + state.prevSample) / 2.0));
            state.samples[std::size_t(state.sweepPos - 1)] = quint8(midSample);
            state.samples[std::size_t(state.sweepPos)] = quint8(sample);
            if (surface)
                surface->lineTo(state.sweepPos, state.samples[std::size_t(state.sweepPos)], qRgb(255, 0, 0));
            state.prevSample = sample;
        }
        state.sweepPos += 2;
    }
}

} // namespace

QString literalTakeSamples(LiteralState &state, PlotSurface &surface, QByteArrayView bytes,
                           const std::function<void(const QString &)> &showText)
{
    takeSamples(state, &surface, bytes, showText);
    return bytes.isEmpty() ? QString() : numberText(quint8(bytes.back()));
}

void literalTakeSamples(LiteralState &state, QByteArrayView bytes)
{
    takeSamples(state, nullptr, bytes, {});
}

bool sameState(const LiteralState &literal, const Sweep &sweep)
{
    return literal.sweepPos == sweep.position() && literal.sweepStart == sweep.sweepStart()
            && literal.xSpan == sweep.xSpan() && literal.ySpan == sweep.ySpan()
            && literal.prevSample == sweep.previousSample() && literal.prevByte == sweep.previousByte()
            && literal.trigger == sweep.trigger()
            && (literal.trigger == Sweep::Trigger::Free
                || (literal.triggerLevel == sweep.triggerLevel() && edgeOf(literal) == sweep.edge()
                    && literal.band == sweep.hysteresis() && literal.beyondBand == sweep.armed()))
            && (literal.trigger != Sweep::Trigger::Auto || literal.autoWait == sweep.autoWait())
            && literal.waited == sweep.bytesWaited() && literal.untriggered == sweep.startedUntriggered()
            && std::equal(literal.samples.cbegin(), literal.samples.cend(), sweep.trace().cbegin());
}
