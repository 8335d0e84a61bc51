#ifndef SWEEP_H
#define SWEEP_H

#include "common/fullscale.h"
#include "common/timebases.h"
#include "common/tracechange.h"

#include <QByteArrayView>
#include <QtGlobal>

#include <array>

// The stored trace and the sweep that writes it, without any drawing.
//
// Every received byte is one sample. The sweep stores it at its position,
// with the point halfway to the previous sample at the odd position before
// it, and moves on by two. The byte that finds the sweep full clears the
// plot and is dropped; the next sweep starts at position 2 (position 0 only
// after restart()). With an edge trigger the sweep instead waits at position
// 0 for the first byte that crosses the level, which starts the sweep as a
// first byte after restart() would.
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

    enum class Trigger { Free, Rising, Falling };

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
    // The level is in sample units, 0 to 255.
    void setTrigger(Trigger trigger, int level);
    int triggerLevel() const { return m_triggerLevel; }
    // At position 0 with an edge chosen, the crossing not yet seen.
    bool waitingForTrigger() const { return m_trigger != Trigger::Free && m_position == 0; }

    // Holding, a full sweep takes no more bytes instead of starting the next.
    void setHoldWhenFull(bool hold) { m_holdWhenFull = hold; }
    bool holdWhenFull() const { return m_holdWhenFull; }
    bool isFull() const { return m_position >= m_xSpan; }

    const Trace &trace() const { return m_trace; }
    int valueAt(int position) const { return m_trace[std::size_t(position)]; }
    int previousSample() const { return m_previousSample; }
    // The byte received before the next one, -1 when none since restart().
    int previousByte() const { return m_previousByte; }

    Change take(QByteArrayView bytes);

    bool operator==(const Sweep &other) const;

private:
    bool crosses(int previous, int sample) const;

    int m_xSpan = timebase::StartUp::xSpan;
    int m_ySpan = timebase::StartUp::ySpan;
    int m_position = 0;
    int m_sweepStart = 0;
    int m_previousSample = 0;
    int m_previousByte = -1;
    Trigger m_trigger = Trigger::Free;
    int m_triggerLevel = 128;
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
