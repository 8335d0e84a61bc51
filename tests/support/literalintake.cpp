#include "support/literalintake.h"

#include "common/timebases.h"
#include "display/numbertext.h"
#include "display/plotsurface.h"

#include <algorithm>
#include <cmath>

namespace {

// The most bytes before the crossing a sweep can store: half the widest
// trigger point, the centre of the widest span.
constexpr std::size_t MostBytesBefore = std::size_t(timebase::widestSpan() / 2 / 2);

const QRgb PointColour = qRgb(0, 0, 0);
const QRgb TraceColour = qRgb(255, 0, 0);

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
    // Rising, level 128, band 10: 115 sets beyondBand, 130 counts and clears it, and after 125 a
    // 131 crosses without counting, because the signal has not been back to 118.
    bool counts = false;
    if (crossesLevel(state, before, sample)) {
        counts = state.beyondBand;
        state.beyondBand = false;
    }
    // Tested after the crossing, so that with band 0 a byte of exactly the level can both use up
    // the flag and set it again.
    if (beyondTheBand(state, sample))
        state.beyondBand = true;
    return counts;
}

// prevByte alone decides: for a rising edge at 128 with band 10, a last byte of 110 lets a 130
// right after it count.
void forgetAllButTheLastByte(LiteralState &state)
{
    state.beyondBand = state.trigger != Sweep::Trigger::Free && state.prevByte >= 0
            && beyondTheBand(state, state.prevByte);
}

// The mode, level and edge without what a new mode does to a held sweep.
void chooseTriggerOnly(LiteralState &state, Sweep::Trigger trigger, int level)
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

// Waiting, the byte numbered count since the end, that counts as a crossing
// or not, would start a sweep: forced; a crossing past the holdoff with
// enough bytes before it for the positions before the trigger point; or,
// for auto, past the holdoff once the wait is over.
struct Start
{
    bool starts = false;
    bool byCrossing = false;
};

Start startOf(const LiteralState &state, int count, bool counts)
{
    const bool pastHoldoff = count > state.quiet;
    Start start;
    start.byCrossing = counts && pastHoldoff && count - 1 >= literalTriggerPoint(state) / 2;
    const bool timedOut = state.trigger == Sweep::Trigger::Auto && pastHoldoff
            && state.waited >= std::max(state.xSpan / 2, state.autoWait);
    start.starts = state.forced || start.byCrossing || timedOut;
    return start;
}

// A trigger's sweep started by sample: the plot cleared, the bytes kept from
// before it (as many as there are, to half the trigger point) stored and
// drawn up to the point, then the sample at the point.
void startTriggeredSweep(LiteralState &state, PlotSurface *surface, int sample)
{
    const int point = literalTriggerPoint(state);
    const int before = std::min(point / 2, state.sinceEnd - 1);
    std::vector<int> values(state.waitedBytes.end() - before, state.waitedBytes.end());
    values.push_back(sample);
    int position = point - 2 * before;
    state.sweepStart = position;
    state.firstWritten = position;
    if (surface)
        surface->clear();
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i == 0) {
            state.samples[std::size_t(position)] = quint8(values[i]);
            state.received[std::size_t(position)] = true;
            if (surface)
                surface->point(position, values[i], PointColour);
        } else {
            const int midSample = int(std::nearbyint((values[i] + values[i - 1]) / 2.0));
            state.samples[std::size_t(position - 1)] = quint8(midSample);
            state.samples[std::size_t(position)] = quint8(values[i]);
            state.received[std::size_t(position - 1)] = false;
            state.received[std::size_t(position)] = true;
            if (surface)
                surface->lineTo(position, values[i], TraceColour);
        }
        position += 2;
    }
    state.sweepPos = position;
    state.prevSample = sample;
    state.held = false;
    state.forced = false;
    state.waited = 0;
    state.waitedBytes.clear();
}

} // namespace

void literalRestart(LiteralState &state)
{
    state.sweepPos = 0;
    state.sweepStart = 0;
    state.firstWritten = 0;
    state.prevByte = -1;
    state.beyondBand = false;
    state.waited = 0;
    state.held = false;
    state.forced = false;
    literalForgetWait(state);
}

void literalForgetWait(LiteralState &state)
{
    state.sinceEnd = 0;
    state.quiet = 0;
    state.waitedBytes.clear();
}

void literalChooseTrigger(LiteralState &state, Sweep::Trigger trigger, int level)
{
    if (trigger != state.trigger)
        state.held = false;
    chooseTriggerOnly(state, trigger, level);
}

void literalChooseBand(LiteralState &state, int band)
{
    band = std::clamp(band, 0, 255);
    if (band == state.band)
        return;
    state.band = band;
    forgetAllButTheLastByte(state);
}

void literalChooseXSpan(LiteralState &state, int xSpan)
{
    if (xSpan != state.xSpan)
        state.held = false;
    state.xSpan = xSpan;
}

void literalChoosePosition(LiteralState &state, SweepSettings::TriggerPosition position)
{
    state.position = position;
}

void literalChooseHoldoff(LiteralState &state, int bytes)
{
    state.holdoff = std::max(bytes, 0);
}

void literalChooseTriggerOf(LiteralState &state, const Sweep &sweep)
{
    const Sweep::Trigger before = state.trigger;
    if (sweep.trigger() == Sweep::Trigger::Auto)
        chooseTriggerOnly(state, sweep.edge(), sweep.triggerLevel());
    chooseTriggerOnly(state, sweep.trigger(), sweep.triggerLevel());
    if (state.trigger != before)
        state.held = false;
    literalChooseBand(state, sweep.hysteresis());
    state.autoWait = sweep.autoWait();
    literalChoosePosition(state, sweep.triggerPosition());
    literalChooseHoldoff(state, sweep.holdoff());
}

void literalForceTrigger(LiteralState &state)
{
    if (state.trigger != Sweep::Trigger::Free)
        state.forced = true;
}

void literalClear(LiteralState &state)
{
    state.held = false;
}

int literalTriggerPoint(const LiteralState &state)
{
    int point = 0;
    if (state.trigger == Sweep::Trigger::Free)
        return point;
    if (state.position == SweepSettings::TriggerPosition::Quarter)
        point = state.xSpan / 4;
    else if (state.position == SweepSettings::TriggerPosition::Centre)
        point = state.xSpan / 2;
    return point - point % 2;
}

TraceRange literalWrittenPositions(const LiteralState &state)
{
    const bool waiting = state.trigger != Sweep::Trigger::Free && state.sweepPos == 0;
    if (waiting && state.held)
        return {state.firstWritten, std::min(state.heldEnd - 2, state.xSpan)};
    // Nothing stored by this sweep yet.
    if (waiting || state.sweepPos <= state.sweepStart)
        return {};
    return {state.firstWritten, std::min(state.sweepPos - 2, state.xSpan)};
}

TraceRange literalRedrawn(const LiteralState &state)
{
    if (state.trigger == Sweep::Trigger::Free)
        return {0, state.sweepPos};
    const bool waiting = state.sweepPos == 0;
    if (waiting && state.held)
        return {state.firstWritten, state.heldEnd};
    // Nothing of a sweep that stored nothing yet, nor what an earlier one left.
    if (waiting || state.sweepPos <= state.sweepStart)
        return {};
    return {state.firstWritten, state.sweepPos};
}

bool literalWouldStart(const LiteralState &state, int sample)
{
    if (state.trigger == Sweep::Trigger::Free || state.sweepPos != 0)
        return false;
    const bool counts = state.beyondBand && crossesLevel(state, state.prevByte, sample);
    return startOf(state, state.sinceEnd + 1, counts).starts;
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
                // Only the end: the full sweep stays, and the wait for the
                // next one begins with this byte.
                state.held = true;
                state.heldEnd = state.sweepPos;
                state.sweepPos = 0;
                state.sinceEnd = 1;
                state.quiet = state.holdoff;
                state.waitedBytes.assign(1, quint8(sample));
                continue;
            }
            if (state.sweepPos == 0) {
                ++state.sinceEnd;
                const Start start = startOf(state, state.sinceEnd, counts);
                if (!start.starts) {
                    if (state.trigger == Sweep::Trigger::Auto && state.sinceEnd > state.quiet)
                        ++state.waited;
                    state.waitedBytes.push_back(quint8(sample));
                    if (state.waitedBytes.size() > MostBytesBefore)
                        state.waitedBytes.erase(state.waitedBytes.begin());
                    continue;
                }
                state.untriggered = state.trigger == Sweep::Trigger::Auto && !start.byCrossing;
                startTriggeredSweep(state, surface, sample);
                continue;
            }
        } else if (state.sweepPos == 0) {
            state.untriggered = false;
            state.waited = 0;
        }
        if (state.sweepPos >= state.xSpan) {
            // The next sample goes to 2, below the one this byte drops.
            state.sweepPos = 0;
            state.sweepStart = 2;
            state.firstWritten = 1;
            if (surface)
                surface->clear();
        } else if (state.sweepPos == 0) {
            if (surface) {
                surface->clear();
                surface->point(0, sample, PointColour);
            }
            state.samples[0] = quint8(sample);
            state.received[0] = true;
            state.prevSample = sample;
            state.sweepStart = 0;
            state.firstWritten = 0;
        } else {
            // Written independently of the sweep: the library rounding mode
            // is round-half-to-even.
            const int midSample = int(std::nearbyint((sample + state.prevSample) / 2.0));
            state.samples[std::size_t(state.sweepPos - 1)] = quint8(midSample);
            state.samples[std::size_t(state.sweepPos)] = quint8(sample);
            state.received[std::size_t(state.sweepPos - 1)] = false;
            state.received[std::size_t(state.sweepPos)] = true;
            if (surface)
                surface->lineTo(state.sweepPos, state.samples[std::size_t(state.sweepPos)], TraceColour);
            state.prevSample = sample;
        }
        state.sweepPos += 2;
    }
}

bool sameRange(const TraceRange &a, const TraceRange &b)
{
    return a.isEmpty() ? b.isEmpty() : a.first == b.first && a.last == b.last;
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
    const bool waiting = literal.trigger != Sweep::Trigger::Free && literal.sweepPos == 0;
    const auto sameStarts = [&] {
        for (int sample = 0; sample <= 255; ++sample) {
            if (literalWouldStart(literal, sample) != sweep.wouldStart(sample))
                return false;
        }
        return true;
    };
    return literal.sweepPos == sweep.position() && literal.sweepStart == sweep.sweepStart()
            && literal.xSpan == sweep.xSpan() && literal.ySpan == sweep.ySpan()
            && literal.prevSample == sweep.previousSample() && literal.prevByte == sweep.previousByte()
            && literal.trigger == sweep.trigger()
            && (literal.trigger == Sweep::Trigger::Free
                || (literal.triggerLevel == sweep.triggerLevel() && edgeOf(literal) == sweep.edge()
                    && literal.band == sweep.hysteresis() && literal.beyondBand == sweep.armed()))
            && (literal.trigger != Sweep::Trigger::Auto || literal.autoWait == sweep.autoWait())
            && literal.waited == sweep.bytesWaited() && literal.untriggered == sweep.startedUntriggered()
            && literal.position == sweep.triggerPosition() && literal.holdoff == sweep.holdoff()
            && literalTriggerPoint(literal) == sweep.triggerPoint()
            && literal.held == sweep.isHeld() && (!literal.held || literal.heldEnd == sweep.redrawTo())
            && sameRange(literalWrittenPositions(literal), sweep.writtenPositions())
            && literal.forced == sweep.isForced()
            && (!waiting || (literal.sinceEnd == sweep.bytesSinceEnd() && sameStarts()))
            && std::equal(literal.samples.cbegin(), literal.samples.cend(), sweep.trace().cbegin());
}
