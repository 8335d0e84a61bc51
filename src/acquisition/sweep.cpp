/*
 * Turns received bytes into a trace: a byte at each even position and an interpolated value at the
 * odd position before it. take() keeps its position and last bytes between calls, so a block may
 * end anywhere in a sweep, and append() merges the reports of successive calls into one. At
 * position 0 a free sweep stores the next byte, while a triggered one first waits for a crossing.
 */
#include "acquisition/sweep.h"

#include <algorithm>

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
    // With -1 for no byte yet, the first byte after a restart cannot count as a crossing.
    m_previousByte = -1;
}

void Sweep::setTrigger(Trigger trigger, int level)
{
    m_trigger = trigger;
    m_triggerLevel = std::clamp(level, 0, MaxSample);
}

bool Sweep::crosses(int previous, int sample) const
{
    if (previous < 0)
        return false;
    if (m_trigger == Trigger::Rising)
        return previous < m_triggerLevel && sample >= m_triggerLevel;
    // One side is strict, so resting on the level does not fire again: falling at level 100, 101
    // to 100 crosses but 100 to 99 does not.
    return previous > m_triggerLevel && sample <= m_triggerLevel;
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
                // The byte is left untaken: while the sweep stays full and held, each further
                // block reports completed with taken 0.
                change.completed = true;
                break;
            }
            // The byte that finds the sweep full only ends it.
            previousByte = *byte++;
            change.cleared = true;
            change.firstPoint = false;
            drawFrom = -1;
            drawTo = -2;
            // A free sweep goes on at 2 and leaves slot 0 as it was. A triggered one waits at 0,
            // where the clearing byte, kept in previousByte, can still be the near side of a
            // crossing.
            position = free ? 2 : 0;
            m_sweepStart = position;
            continue;
        }
        if (position == 0) {
            const int sample = *byte++;
            const int before = previousByte;
            previousByte = sample;
            if (!free && !crosses(before, sample))
                continue;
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
        // Room rounds up and is at least 1 here: span 10 at position 2 gives (10 - 2 + 1) / 2 = 4
        // bytes, stored at 2, 4, 6 and 8, which leaves position 10, full.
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
        byte += run;
        previousByte = previous;
        drawTo = position - 2;
        if (m_holdWhenFull && position >= m_xSpan) {
            change.completed = true;
            break;
        }
    }

    // Bytes passed over while waiting or clearing count too, not only those stored.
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
    return m_xSpan == other.m_xSpan && m_ySpan == other.m_ySpan
            && m_position == other.m_position && m_sweepStart == other.m_sweepStart
            && m_previousSample == other.m_previousSample
            && m_previousByte == other.m_previousByte && m_trigger == other.m_trigger
            && m_triggerLevel == other.m_triggerLevel && m_holdWhenFull == other.m_holdWhenFull
            && m_trace == other.m_trace;
}
