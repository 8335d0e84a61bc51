#include "acquisition/sweep.h"

#include <algorithm>

bool SweepSettings::operator==(const SweepSettings &other) const
{
    return xSpan == other.xSpan && ySpan == other.ySpan && trigger == other.trigger && edge == other.edge
            && level == other.level && band == other.band && autoWait == other.autoWait && hold == other.hold;
}

SweepSettings SweepSettings::forScreens() const
{
    SweepSettings screens = *this;
    screens.ySpan = 0;
    screens.hold = false;
    return screens;
}

Sweep::Sweep(const SweepSettings &settings)
{
    apply(settings);
    restart();
}

SweepSettings Sweep::settings() const
{
    SweepSettings s;
    s.xSpan = m_xSpan;
    s.ySpan = m_ySpan;
    s.trigger = m_trigger;
    s.edge = m_edge;
    s.level = m_triggerLevel;
    s.band = m_hysteresis;
    s.autoWait = m_autoWait;
    s.hold = m_holdWhenFull;
    return s;
}

void Sweep::apply(const SweepSettings &settings)
{
    m_xSpan = settings.xSpan;
    m_ySpan = settings.ySpan;
    setHysteresis(settings.band);
    setAutoWait(settings.autoWait);
    // Auto looks for the edge chosen last; choosing the edge on its own
    // first would count auto's wait again.
    if (m_edge != settings.edge)
        setTrigger(settings.edge, settings.level);
    setTrigger(settings.trigger, settings.level);
    m_holdWhenFull = settings.hold;
}

TraceRange Sweep::writtenPositions() const
{
    if (m_position <= m_sweepStart)
        return {};
    return {std::max(0, m_sweepStart - 1), std::min(m_position - 2, m_xSpan)};
}

void Sweep::Change::append(const Change &next)
{
    if (next.lastSample < 0)
        return;
    TraceChange::append(next);
    // After a clear only what came with it counts; a start before it still
    // happened.
    taken = next.cleared ? next.taken : taken + next.taken;
    completed = next.cleared ? next.completed : completed || next.completed;
    lastSample = next.lastSample;
    started = started || next.started;
}

void Sweep::restart()
{
    m_position = 0;
    m_sweepStart = 0;
    m_previousByte = -1;
    // Nothing is known of the signal on a new line.
    m_waited = 0;
    m_armed = false;
}

void Sweep::setTrigger(Trigger trigger, int level)
{
    const Trigger edge = trigger == Trigger::Rising || trigger == Trigger::Falling ? trigger : m_edge;
    level = std::clamp(level, 0, MaxSample);
    const bool fresh = m_trigger == Trigger::Free || edge != m_edge || level != m_triggerLevel;
    // Auto's wait counts from when it was chosen.
    if (trigger != m_trigger)
        m_waited = 0;
    m_trigger = trigger;
    m_edge = edge;
    m_triggerLevel = level;
    if (fresh)
        rearm();
}

void Sweep::setHysteresis(int band)
{
    band = std::clamp(band, 0, MaxSample);
    if (band == m_hysteresis)
        return;
    m_hysteresis = band;
    rearm();
}

void Sweep::rearm()
{
    // Free running follows no crossings; an edge chosen later rearms.
    m_armed = m_trigger != Trigger::Free && m_previousByte >= 0 && arms(m_previousByte);
}

bool Sweep::crosses(int previous, int sample) const
{
    if (previous < 0)
        return false;
    if (m_edge == Trigger::Rising)
        return previous < m_triggerLevel && sample >= m_triggerLevel;
    return previous > m_triggerLevel && sample <= m_triggerLevel;
}

bool Sweep::arms(int sample) const
{
    if (m_edge == Trigger::Rising)
        return sample <= m_triggerLevel - m_hysteresis;
    return sample >= m_triggerLevel + m_hysteresis;
}

bool Sweep::passTrigger(int previous, int sample)
{
    const bool crossing = crosses(previous, sample);
    const bool fires = crossing && m_armed;
    // A crossing, counted or not, disarms until the signal is back beyond
    // the band; the byte itself may be.
    m_armed = (m_armed && !crossing) || arms(sample);
    return fires;
}

void Sweep::passTriggerRun(const quint8 *first, const quint8 *end, int before)
{
    // Byte by byte, the last byte that arms leaves the trigger armed unless
    // a crossing follows it, and the last crossing leaves it disarmed unless
    // a byte that arms follows: only the run's end needs reading.
    for (const quint8 *at = end; at != first;) {
        --at;
        if (arms(*at)) {
            m_armed = true;
            return;
        }
        if (crosses(at == first ? before : at[-1], *at)) {
            m_armed = false;
            return;
        }
    }
}

bool Sweep::startsWaitingSweep(int before, int sample)
{
    const bool fires = passTrigger(before, sample);
    const bool autoWaits = m_trigger == Trigger::Auto;
    const bool timedOut = autoWaits && m_waited >= autoTimeout();
    if (!fires && !timedOut) {
        // Only auto counts, so the count stays below its timeout.
        if (autoWaits)
            ++m_waited;
        return false;
    }
    m_untriggered = !fires;
    m_waited = 0;
    return true;
}

Sweep::Change Sweep::take(QByteArrayView bytes)
{
    Change change;
    if (bytes.isEmpty())
        return change;
    change.lastSample = quint8(bytes.back());

    const auto *byte = reinterpret_cast<const quint8 *>(bytes.data());
    const auto *const end = byte + bytes.size();
    int position = m_position;
    int previous = m_previousSample;
    int previousByte = m_previousByte;
    int drawFrom = -1;
    int drawTo = -2;
    const bool free = m_trigger == Trigger::Free;

    while (byte != end) {
        if (position >= m_xSpan) {
            if (m_holdWhenFull) {
                change.completed = true;
                break;
            }
            // The byte that finds the sweep full only ends it.
            if (!free)
                passTrigger(previousByte, *byte);
            previousByte = *byte++;
            change.cleared = true;
            change.firstPoint = false;
            drawFrom = -1;
            drawTo = -2;
            position = free ? 2 : 0;
            m_sweepStart = position;
            continue;
        }
        if (position == 0) {
            const int sample = *byte++;
            const int before = previousByte;
            previousByte = sample;
            if (free) {
                m_untriggered = false;
                m_waited = 0;
            } else if (!startsWaitingSweep(before, sample)) {
                continue;
            }
            m_trace[0] = quint8(sample);
            previous = sample;
            change.cleared = true;
            change.firstPoint = true;
            change.started = true;
            drawFrom = -1;
            drawTo = -2;
            position = 2;
            if (m_holdWhenFull && position >= m_xSpan) {
                change.completed = true;
                break;
            }
            continue;
        }
        // The common case: a run of bytes stored one after another until the
        // sweep is full or the block ends.
        const qsizetype room = (m_xSpan - position + 1) / 2;
        const qsizetype run = std::min<qsizetype>(room, end - byte);
        if (drawFrom < 0)
            drawFrom = position;
        for (qsizetype i = 0; i < run; ++i) {
            const int sample = byte[i];
            m_trace[std::size_t(position - 1)] = quint8(midpointTiesToEven(sample, previous));
            m_trace[std::size_t(position)] = quint8(sample);
            previous = sample;
            position += 2;
        }
        if (!free)
            passTriggerRun(byte, byte + run, previousByte);
        byte += run;
        previousByte = previous;
        drawTo = position - 2;
        if (m_holdWhenFull && position >= m_xSpan) {
            change.completed = true;
            break;
        }
    }

    change.taken = int(byte - reinterpret_cast<const quint8 *>(bytes.data()));
    m_position = position;
    m_previousSample = previous;
    m_previousByte = previousByte;
    if (drawFrom >= 0) {
        change.drawFrom = drawFrom;
        change.drawTo = drawTo;
    }
    return change;
}

bool Sweep::operator==(const Sweep &other) const
{
    return tied(*this) == tied(other) && m_trace == other.m_trace;
}

void Sweep::assignWithinSpan(const Sweep &other)
{
    tied(*this) = tied(other);
    const int end = std::clamp(other.m_xSpan + 1, 0, Positions);
    std::copy_n(other.m_trace.cbegin(), end, m_trace.begin());
}
