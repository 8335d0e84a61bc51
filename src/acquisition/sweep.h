#ifndef SWEEP_H
#define SWEEP_H

#include "common/fullscale.h"
#include "common/timebases.h"
#include "common/tracechange.h"
#include "common/tracerange.h"

#include <QByteArrayView>
#include <QtGlobal>

#include <algorithm>
#include <array>
#include <tuple>

// How a sweep runs: the spans, the trigger (mode, the edge auto looks for,
// the level and the hysteresis band in sample units, where the crossing is
// stored, the holdoff in bytes), auto's least wait in bytes and whether a
// full sweep holds. One value, so that it is copied, compared and indexed
// as a whole.
struct SweepSettings
{
    enum class Trigger { Free, Rising, Falling, Auto };
    // Where a trigger's crossing is stored: at 0, a quarter or half the span.
    enum class TriggerPosition { Left, Quarter, Centre };

    int xSpan = timebase::StartUp::xSpan;
    int ySpan = timebase::StartUp::ySpan;
    Trigger trigger = Trigger::Free;
    Trigger edge = Trigger::Rising; // Rising or Falling
    int level = 128;
    int band = 0;
    int autoWait = 0;
    TriggerPosition position = TriggerPosition::Left;
    int holdoff = 0;
    bool hold = false;

    bool operator==(const SweepSettings &other) const;
    bool operator!=(const SweepSettings &other) const { return !(*this == other); }
    // What decides where the screens of a run of bytes begin: the vertical
    // span and the hold do not.
    SweepSettings forScreens() const;
};

// A trigger's crossing, byte by byte, and its hysteresis: the rule the
// sweep follows, shared with whatever looks for the same crossings in
// stored bytes. edge is Rising or Falling; level and band in sample units.
namespace edgerule {

// previous to sample goes through the level (previous < 0: no byte before).
constexpr bool crosses(SweepSettings::Trigger edge, int level, int previous, int sample)
{
    if (previous < 0)
        return false;
    if (edge == SweepSettings::Trigger::Rising)
        return previous < level && sample >= level;
    return previous > level && sample <= level;
}

// The byte is a band beyond the level, on the side a crossing comes from.
constexpr bool arms(SweepSettings::Trigger edge, int level, int band, int sample)
{
    if (edge == SweepSettings::Trigger::Rising)
        return sample <= level - band;
    return sample >= level + band;
}

} // namespace edgerule

// The stored trace and the sweep that writes it, without any drawing.
//
// Every received byte is one sample. The sweep stores it at its position,
// with the point halfway to the previous sample at the odd position before
// it, and moves on by two. Free running, the byte that finds the sweep full
// clears the plot and is dropped; the next sweep starts at position 2
// (position 0 only after restart()).
//
// With an edge trigger the byte that finds the sweep full only ends it: the
// full sweep stays, held, until the next one starts, and the sweep waits at
// position 0 for a byte that crosses the level. A crossing counts only once
// the signal has been a band beyond the level, on the side it comes from,
// since the last crossing, so that noise around the level does not fire it
// again (hysteresis; with a band of 0 every crossing counts). The crossing is
// stored at triggerPoint() and the triggerPoint() / 2 bytes before it at 0
// to triggerPoint() - 2, so that what led up to it is seen; a crossing is
// taken only once that many bytes have come since the sweep before ended,
// and not within the holdoff: the holdoff() bytes from the one that ended
// it. The auto trigger waits as the edge does, but no longer than
// autoTimeout() bytes after the holdoff: the byte after those starts the
// sweep anyway, stored where a crossing would be. forceTrigger() has the
// next waiting byte start it so too, with what came before it since the
// end. Nothing but what this sweep took is stored or read as its own.
//
// take() says what a block of bytes changed, so that only the drawing that
// can still be seen afterwards is done: a clear wipes out everything before
// it in the same block.
class Sweep
{
public:
    static constexpr int Positions = timebase::widestSpan() + 1; // 0 to the widest time base
    static constexpr int MaxSample = fullscale::MaxSample;
    using Trace = std::array<quint8, Positions>;

    // Auto looks for the edge chosen last (rising until one is).
    using Trigger = SweepSettings::Trigger;

    Sweep() = default;
    // A sweep at position 0 that runs as settings says.
    explicit Sweep(const SweepSettings &settings);

    // What one block of bytes did to the sweep: what it asks to be drawn
    // (positions drawn are the even ones from drawFrom to drawTo, each a
    // segment from the one before, the first from wherever the pen is), and
    // what the window needs to know besides.
    struct Change : TraceChange
    {
        int taken = 0;          // bytes taken; 0 for an empty block
        int lastSample = -1;    // the block's last byte, -1 for an empty block
        bool started = false;   // a sweep began (for a trigger, the crossing came)
        bool completed = false; // holding: the sweep is full and takes no more bytes

        // This change followed by next, as one: what must be drawn afterwards.
        // An empty block changes nothing.
        void append(const Change &next);
    };

    SweepSettings settings() const;
    // Each setting as its own setter takes it: a new edge, level or band
    // rearms, a new trigger restarts auto's count.
    void apply(const SweepSettings &settings);

    int xSpan() const { return m_xSpan; }
    // A sweep held under another span is not the signal now.
    void setXSpan(int span)
    {
        if (span != m_xSpan)
            m_held = false;
        m_xSpan = span;
    }
    int ySpan() const { return m_ySpan; }
    void setYSpan(int span) { m_ySpan = span; }

    // The next write position, always even, 0 to Positions - 1; 0 while a
    // trigger waits.
    int position() const { return m_position; }
    // Where the sweep under way stored its first sample: 0, 2 for a
    // free-running sweep after a full one, or a trigger's point less what
    // came before the crossing. While position() is not past it, nothing of
    // it is stored.
    int sweepStart() const { return m_sweepStart; }
    // The next byte (or crossing) starts a new sweep, at position 0 when
    // free running; nothing is held, and nothing before it counts.
    void restart();
    // The bytes taken before this point are not the signal's next ones (the
    // sampling stopped in between): a waiting trigger counts from here, as
    // after restart(), but a held sweep stays.
    void forgetWait();

    Trigger trigger() const { return m_trigger; }
    // The level is in sample units, 0 to 255. A new edge, level or band, or
    // an edge after free running, knows of the signal only the last byte.
    void setTrigger(Trigger trigger, int level);
    int triggerLevel() const { return m_triggerLevel; }
    // Rising or Falling: the edge an edge or auto trigger looks for.
    Trigger edge() const { return m_edge; }
    // The hysteresis band in sample units, 0 to 255.
    void setHysteresis(int band);
    int hysteresis() const { return m_hysteresis; }
    // The least number of bytes auto waits for a crossing; it waits at least
    // a sweep's worth (xSpan / 2).
    void setAutoWait(int bytes) { m_autoWait = std::max(bytes, 0); }
    int autoWait() const { return m_autoWait; }
    int autoTimeout() const { return std::max(m_xSpan / 2, m_autoWait); }
    // At position 0 with an edge or auto chosen, the crossing not yet seen.
    bool waitingForTrigger() const { return m_trigger != Trigger::Free && m_position == 0; }
    // Bytes auto has taken without a crossing while waiting, after the
    // holdoff.
    int bytesWaited() const { return m_waited; }
    // Where a trigger's crossing is stored: 0, or a quarter or half the span
    // rounded down to even; 0 when free running.
    SweepSettings::TriggerPosition triggerPosition() const { return m_triggerPosition; }
    void setTriggerPosition(SweepSettings::TriggerPosition position) { m_triggerPosition = position; }
    int triggerPoint() const;
    // Bytes after a sweep ends, counted from the one that ended it, in
    // which no crossing starts the next one (free running ignores it).
    void setHoldoff(int bytes) { m_holdoff = std::max(bytes, 0); }
    int holdoff() const { return m_holdoff; }
    // Bytes taken while waiting since the sweep before ended (the one that
    // ended it included) or since restart().
    int bytesSinceEnd() const { return m_sinceEnd; }
    // The next waiting byte starts a sweep, crossing or not; nothing while
    // free running.
    void forceTrigger()
    {
        if (m_trigger != Trigger::Free)
            m_forced = true;
    }
    bool isForced() const { return m_forced; }
    // Waiting, the next byte, sample, would start a sweep.
    bool wouldStart(int sample) const;
    // Takes the bytes a waiting trigger waits through, up to the one that
    // would start a sweep; returns how many. They draw nothing.
    qsizetype takeWaiting(QByteArrayView bytes);
    // A trigger waits with the last full sweep still stored and shown.
    bool isHeld() const { return m_held && waitingForTrigger(); }
    // The held sweep is no longer shown (the plot was cleared): nothing is
    // stored until the next sweep.
    void dropHeld() { m_held = false; }
    // The sweep under way (or the last one) was started by auto with no
    // crossing.
    bool startedUntriggered() const { return m_untriggered; }
    // A rising crossing would count now: the signal has been at or below
    // level - band since the last crossing (the reverse for falling).
    bool armed() const { return m_armed; }

    // Holding, a full sweep takes no more bytes instead of starting the next.
    void setHoldWhenFull(bool hold) { m_holdWhenFull = hold; }
    bool holdWhenFull() const { return m_holdWhenFull; }
    bool isFull() const { return m_position >= m_xSpan; }
    // Full, or held.
    bool isComplete() const { return isFull() || isHeld(); }
    // The most bytes that cannot carry the sweep past full (each moves it
    // on by two at most, a waiting one by none, but the one that starts a
    // trigger's sweep to past its trigger point): at least one, and for a
    // full sweep the one byte that ends it.
    int bytesUntilFull() const
    {
        if (isFull())
            return 1;
        const int from = m_position == 0 && m_trigger != Trigger::Free ? triggerPoint() : m_position;
        return std::max(1, (m_xSpan - from) / 2);
    }

    // The positions the sweep under way (or held) wrote, odd ones included:
    // from where it stored its first sample, or from 1 for a free-running
    // one that stored from 2 (its first sample also wrote the midpoint
    // before it), to the last position written or the span's end, whichever
    // comes first. Empty while it has stored nothing: what an earlier sweep
    // left is not on screen.
    TraceRange writtenPositions() const;
    // Where a redraw of the stored trace begins and ends (the cursor's):
    // from 0 while free running, from the first stored position for a
    // trigger's sweep; to position(), or the held sweep's. A trigger's sweep
    // that has stored nothing, held nothing, draws nothing: redrawTo() is
    // then below redrawFrom().
    int redrawFrom() const;
    int redrawTo() const;

    const Trace &trace() const { return m_trace; }
    int valueAt(int position) const { return m_trace[std::size_t(position)]; }
    int previousSample() const { return m_previousSample; }
    // The byte received before the next one, -1 when none since restart().
    int previousByte() const { return m_previousByte; }

    Change take(QByteArrayView bytes);

    bool operator==(const Sweep &other) const;
    // Becomes other, of whose trace only the positions up to its span are
    // copied: past them nothing of its sweep is read.
    void assignWithinSpan(const Sweep &other);

private:
    // Everything but the trace, listed once for comparing and copying.
    template <typename S>
    static auto tied(S &s)
    {
        return std::tie(s.m_xSpan, s.m_ySpan, s.m_position, s.m_sweepStart, s.m_firstWritten, s.m_previousSample,
                        s.m_previousByte, s.m_trigger, s.m_edge, s.m_triggerLevel, s.m_hysteresis, s.m_autoWait,
                        s.m_waited, s.m_armed, s.m_untriggered, s.m_holdWhenFull, s.m_triggerPosition, s.m_holdoff,
                        s.m_held, s.m_heldPosition, s.m_sinceEnd, s.m_quiet, s.m_forced, s.m_waitNext);
    }

    bool crosses(int previous, int sample) const;
    // The byte is a band beyond the level, on the side a crossing comes from.
    bool arms(int sample) const;
    void rearm();
    // One byte through the hysteresis: true when it fires the trigger.
    bool passTrigger(int previous, int sample);
    // What a run of bytes left of the hysteresis, read from its end.
    void passTriggerRun(const quint8 *first, const quint8 *end, int before);
    // The count-th byte since the end is past the holdoff, and may start a
    // sweep there: it has enough before it for the positions before the
    // trigger point.
    bool pastHoldoff(int count) const { return count > m_quiet; }
    bool mayStart(int count) const { return pastHoldoff(count) && count - 1 >= triggerPoint() / 2; }
    // A waiting sweep's next byte: true when it starts the sweep.
    bool startsWaitingSweep(int before, int sample);
    // A trigger's sweep started by sample: what came before it since the
    // end is stored before the trigger point.
    void startTriggeredSweep(int sample, Change &change);
    void keepWaiting(quint8 sample);
    // Of what came before the crossing, what a sweep may store: the bytes
    // waited through since the last end, up to half the trigger point.
    static constexpr int WaitKept = Positions / 4 + 1;
    static constexpr int SinceEndLimit = 1 << 30;

    int m_xSpan = timebase::StartUp::xSpan;
    int m_ySpan = timebase::StartUp::ySpan;
    int m_position = 0;
    int m_sweepStart = 0;
    int m_firstWritten = 0;
    int m_previousSample = 0;
    int m_previousByte = -1;
    Trigger m_trigger = Trigger::Free;
    Trigger m_edge = Trigger::Rising;
    int m_triggerLevel = 128;
    int m_hysteresis = 0;
    int m_autoWait = 0;
    int m_waited = 0;
    bool m_armed = false;
    bool m_untriggered = false;
    bool m_holdWhenFull = false;
    SweepSettings::TriggerPosition m_triggerPosition = SweepSettings::TriggerPosition::Left;
    int m_holdoff = 0;
    bool m_held = false;
    int m_heldPosition = 0; // where the held sweep ended
    int m_sinceEnd = 0;
    int m_quiet = 0;        // of those, how many may not start a sweep: the holdoff after an end
    bool m_forced = false;
    // The bytes waited through, the latest before m_waitNext.
    int m_waitNext = 0;
    std::array<quint8, WaitKept> m_waitKept{};
    Trace m_trace{};
};

// Rounds (a + b) / 2 to the nearest integer, ties to the even one.
constexpr int midpointTiesToEven(int a, int b)
{
    const int sum = a + b;
    const int half = sum >> 1;
    return half + ((sum & 1) & (half & 1));
}

// A level in volts (0 to full scale) in sample units, rounded to nearest.
inline int triggerLevelFromVolts(double volts)
{
    return fullscale::sampleFromVolts(volts);
}

#endif // SWEEP_H
