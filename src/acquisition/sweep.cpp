#include "acquisition/sweep.h"

#include <algorithm>

bool SweepSettings::operator==(const SweepSettings &other) const
{
    return xSpan == other.xSpan && ySpan == other.ySpan && trigger == other.trigger && edge == other.edge
            && level == other.level && band == other.band && autoWait == other.autoWait && position == other.position
            && holdoff == other.holdoff && hold == other.hold;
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
    s.position = m_triggerPosition;
    s.holdoff = m_holdoff;
    s.hold = m_holdWhenFull;
    return s;
}

void Sweep::apply(const SweepSettings &settings)
{
    // Held through the edge auto looks for, which may pass through another
    // mode below; not under another span or mode.
    const bool held = m_held && settings.xSpan == m_xSpan && settings.trigger == m_trigger;
    m_xSpan = settings.xSpan;
    m_ySpan = settings.ySpan;
    setHysteresis(settings.band);
    setAutoWait(settings.autoWait);
    // Auto looks for the edge chosen last; choosing the edge on its own
    // first would count auto's wait again.
    if (m_edge != settings.edge)
        setTrigger(settings.edge, settings.level);
    setTrigger(settings.trigger, settings.level);
    m_triggerPosition = settings.position;
    setHoldoff(settings.holdoff);
    m_holdWhenFull = settings.hold;
    m_held = held;
}

int Sweep::triggerPoint() const
{
    switch (m_trigger == Trigger::Free ? SweepSettings::TriggerPosition::Left : m_triggerPosition) {
    case SweepSettings::TriggerPosition::Left:
        break;
    case SweepSettings::TriggerPosition::Quarter:
        return (m_xSpan / 4) & ~1;
    case SweepSettings::TriggerPosition::Centre:
        return (m_xSpan / 2) & ~1;
    }
    return 0;
}

TraceRange Sweep::writtenPositions() const
{
    if (isHeld())
        return {m_firstWritten, std::min(m_heldPosition - 2, m_xSpan)};
    if (m_position <= m_sweepStart)
        return {};
    return {m_firstWritten, std::min(m_position - 2, m_xSpan)};
}

int Sweep::redrawFrom() const
{
    if (m_trigger == Trigger::Free)
        return 0;
    return isHeld() || m_position > m_sweepStart ? m_firstWritten : 0;
}

int Sweep::redrawTo() const
{
    if (isHeld())
        return m_heldPosition;
    // Waiting with nothing held, what the trace holds is an earlier sweep's.
    if (m_trigger != Trigger::Free && m_position <= m_sweepStart)
        return redrawFrom() - 1;
    return m_position;
}

void Sweep::Change::append(const Change &next)
{
    // A negative lastSample marks the report of an empty block, which adds nothing.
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
    m_firstWritten = 0;
    m_previousByte = -1;
    // Nothing is known of the signal on a new line.
    m_waited = 0;
    m_armed = false;
    m_held = false;
    m_forced = false;
    forgetWait();
}

void Sweep::forgetWait()
{
    m_sinceEnd = 0;
    m_quiet = 0;
}

void Sweep::setTrigger(Trigger trigger, int level)
{
    const Trigger edge = trigger == Trigger::Rising || trigger == Trigger::Falling ? trigger : m_edge;
    level = std::clamp(level, 0, MaxSample);
    const bool fresh = m_trigger == Trigger::Free || edge != m_edge || level != m_triggerLevel;
    // Auto's wait counts from when it was chosen; a sweep held under
    // another mode is not the signal now.
    if (trigger != m_trigger) {
        m_waited = 0;
        m_held = false;
    }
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
    return edgerule::crosses(m_edge, m_triggerLevel, previous, sample);
}

bool Sweep::arms(int sample) const
{
    return edgerule::arms(m_edge, m_triggerLevel, m_hysteresis, sample);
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
    if (m_sinceEnd < SinceEndLimit)
        ++m_sinceEnd;
    // The hysteresis follows the signal through the holdoff too.
    const bool fires = passTrigger(before, sample) && mayStart(m_sinceEnd);
    const bool autoWaits = m_trigger == Trigger::Auto && pastHoldoff(m_sinceEnd);
    const bool timedOut = autoWaits && m_waited >= autoTimeout();
    if (!fires && !timedOut && !m_forced) {
        // Only auto counts, so the count stays below its timeout.
        if (autoWaits)
            ++m_waited;
        return false;
    }
    // A forced start under an edge trigger is not auto's.
    m_untriggered = !fires && m_trigger == Trigger::Auto;
    m_waited = 0;
    m_forced = false;
    return true;
}

bool Sweep::wouldStart(int sample) const
{
    if (!waitingForTrigger())
        return false;
    const int count = std::min(m_sinceEnd + 1, SinceEndLimit);
    const bool fires = mayStart(count) && m_armed && crosses(m_previousByte, sample);
    const bool timedOut = m_trigger == Trigger::Auto && pastHoldoff(count) && m_waited >= autoTimeout();
    return fires || timedOut || m_forced;
}

qsizetype Sweep::takeWaiting(QByteArrayView bytes)
{
    const auto *const first = reinterpret_cast<const quint8 *>(bytes.data());
    qsizetype taken = 0;
    while (taken < bytes.size() && waitingForTrigger() && !wouldStart(first[taken])) {
        const int sample = first[taken++];
        startsWaitingSweep(m_previousByte, sample);
        keepWaiting(quint8(sample));
        m_previousByte = sample;
    }
    return taken;
}

void Sweep::keepWaiting(quint8 sample)
{
    m_waitKept[std::size_t(m_waitNext)] = sample;
    m_waitNext = m_waitNext + 1 == WaitKept ? 0 : m_waitNext + 1;
}

void Sweep::startTriggeredSweep(int sample, Change &change)
{
    const int point = triggerPoint();
    // What came before it since the end, as much as fits before the point.
    const int before = std::min(point / 2, m_sinceEnd - 1);
    int position = point - 2 * before;
    m_sweepStart = position;
    m_firstWritten = position;
    m_held = false;
    change.cleared = true;
    change.firstPoint = true;
    change.pointAt = position;
    change.started = true;
    int kept = m_waitNext - before;
    if (kept < 0)
        kept += WaitKept;
    int previous = -1;
    for (int i = 0; i <= before; ++i) {
        const int value = i < before ? m_waitKept[std::size_t(kept)] : sample;
        if (previous >= 0)
            m_trace[std::size_t(position - 1)] = quint8(midpointTiesToEven(value, previous));
        m_trace[std::size_t(position)] = quint8(value);
        previous = value;
        position += 2;
        kept = kept + 1 == WaitKept ? 0 : kept + 1;
    }
    if (before > 0) {
        change.drawFrom = point - 2 * before + 2;
        change.drawTo = point;
    } else {
        change.drawFrom = 0;
        change.drawTo = -2;
    }
    m_position = position;
    m_previousSample = sample;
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
            if (free) {
                previousByte = *byte++;
                change.cleared = true;
                change.firstPoint = false;
                change.pointAt = 0;
                drawFrom = -1;
                drawTo = -2;
                position = 2;
                m_sweepStart = 2;
                m_firstWritten = 1;
                continue;
            }
            // A trigger's sweep stays on screen until the next one starts;
            // the holdoff counts from this byte.
            passTrigger(previousByte, *byte);
            m_held = true;
            m_heldPosition = position;
            m_sinceEnd = 1;
            m_quiet = m_holdoff;
            m_waited = 0;
            keepWaiting(*byte);
            previousByte = *byte++;
            position = 0;
            continue;
        }
        if (position == 0) {
            const int sample = *byte++;
            const int before = previousByte;
            previousByte = sample;
            if (free) {
                m_untriggered = false;
                m_waited = 0;
                m_trace[0] = quint8(sample);
                m_sweepStart = 0;
                m_firstWritten = 0;
                previous = sample;
                change.cleared = true;
                change.firstPoint = true;
                change.pointAt = 0;
                change.started = true;
                drawFrom = -1;
                drawTo = -2;
                position = 2;
            } else if (startsWaitingSweep(before, sample)) {
                m_position = position;
                startTriggeredSweep(sample, change);
                position = m_position;
                previous = sample;
                drawFrom = change.drawFrom <= change.drawTo ? change.drawFrom : -1;
                drawTo = change.drawTo;
            } else {
                keepWaiting(quint8(sample));
                continue;
            }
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
    } else if (change.cleared) {
        change.drawFrom = 0;
        change.drawTo = -2;
    }
    return change;
}

bool Sweep::operator==(const Sweep &other) const
{
    return tied(*this) == tied(other) && m_trace == other.m_trace && m_waitKept == other.m_waitKept;
}

void Sweep::assignWithinSpan(const Sweep &other)
{
    tied(*this) = tied(other);
    const int end = std::clamp(other.m_xSpan + 1, 0, Positions);
    std::copy_n(other.m_trace.cbegin(), end, m_trace.begin());
    // A trigger's waiting bytes may be read once it waits.
    if (other.m_trigger != Trigger::Free)
        m_waitKept = other.m_waitKept;
}
