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
// the level and the hysteresis band in sample units), auto's least wait in
// bytes and whether a full sweep holds. One value, so that it is copied,
// compared and indexed as a whole.
struct SweepSettings
{
    enum class Trigger { Free, Rising, Falling, Auto };

    int xSpan = timebase::StartUp::xSpan;
    int ySpan = timebase::StartUp::ySpan;
    Trigger trigger = Trigger::Free;
    Trigger edge = Trigger::Rising; // Rising or Falling
    int level = 128;
    int band = 0;
    int autoWait = 0;
    bool hold = false;

    bool operator==(const SweepSettings &other) const;
    bool operator!=(const SweepSettings &other) const { return !(*this == other); }
    // What decides where the screens of a run of bytes begin: the vertical
    // span and the hold do not.
    SweepSettings forScreens() const;
};

// The stored trace and the sweep that writes it, without any drawing.
//
// Every received byte is one sample. The sweep stores it at its position,
// with the point halfway to the previous sample at the odd position before
// it, and moves on by two. The byte that finds the sweep full clears the
// plot and is dropped; the next sweep starts at position 2 (position 0 only
// after restart()). With an edge trigger the sweep instead waits at position
// 0 for the first byte that crosses the level, which starts the sweep as a
// first byte after restart() would. A crossing counts only once the signal
// has been a band beyond the level, on the side it comes from, since the
// last crossing, so that noise around the level does not fire it again
// (hysteresis; with a band of 0 every crossing counts). The auto trigger
// waits as the edge does, but no longer than autoTimeout() bytes: the byte
// after those starts the sweep anyway.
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
        bool started = false;   // a sweep began at position 0 (for a trigger, the crossing came)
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
    void setXSpan(int span) { m_xSpan = span; }
    int ySpan() const { return m_ySpan; }
    void setYSpan(int span) { m_ySpan = span; }

    // The next write position, always even, 0 to Positions - 1.
    int position() const { return m_position; }
    // Where the sweep under way stores its first sample: 0, or 2 for a
    // free-running sweep after a full one. While position() is still there,
    // nothing of it is stored.
    int sweepStart() const { return m_sweepStart; }
    // The next byte (or crossing) starts a new sweep at position 0.
    void restart();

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
    // Bytes auto has taken without a crossing while waiting.
    int bytesWaited() const { return m_waited; }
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
    // The most bytes that cannot carry the sweep past full (each moves it
    // on by two at most; a waiting one by none): at least one, and for a
    // full sweep the one byte that ends it.
    int bytesUntilFull() const { return isFull() ? 1 : std::max(1, (m_xSpan - m_position) / 2); }

    // The positions the sweep under way wrote, odd ones included: from 0 for
    // a sweep that stored from 0, from 1 for one that stored from 2 (its
    // first sample also wrote the midpoint before it), to the last position
    // written or the span's end, whichever comes first. Empty while it has
    // stored nothing: what an earlier sweep left is not on screen.
    TraceRange writtenPositions() const;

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
        return std::tie(s.m_xSpan, s.m_ySpan, s.m_position, s.m_sweepStart, s.m_previousSample, s.m_previousByte,
                        s.m_trigger, s.m_edge, s.m_triggerLevel, s.m_hysteresis, s.m_autoWait, s.m_waited, s.m_armed,
                        s.m_untriggered, s.m_holdWhenFull);
    }

    bool crosses(int previous, int sample) const;
    // The byte is a band beyond the level, on the side a crossing comes from.
    bool arms(int sample) const;
    void rearm();
    // One byte through the hysteresis: true when it fires the trigger.
    bool passTrigger(int previous, int sample);
    // What a run of bytes left of the hysteresis, read from its end.
    void passTriggerRun(const quint8 *first, const quint8 *end, int before);
    // A waiting sweep's next byte: true when it starts the sweep.
    bool startsWaitingSweep(int before, int sample);

    int m_xSpan = timebase::StartUp::xSpan;
    int m_ySpan = timebase::StartUp::ySpan;
    int m_position = 0;
    int m_sweepStart = 0;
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
