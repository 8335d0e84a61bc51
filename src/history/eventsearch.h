#ifndef EVENTSEARCH_H
#define EVENTSEARCH_H

#include "history/history.h"

#include <QByteArrayView>
#include <QtGlobal>

#include <vector>

// What a search looks for in stored bytes, in sample units.
struct EventCondition
{
    enum class Kind { Above, Below, Rising, Falling, NarrowPulse };

    Kind kind = Kind::Above;
    int level = 128;
    // The trigger's hysteresis band, for the edges.
    int band = 0;
    // A narrow pulse is a run beyond the level shorter than this many bytes,
    // above it or (pulseBelow) below it.
    int width = 5;
    bool pulseBelow = false;

    bool operator==(const EventCondition &other) const;
    bool operator!=(const EventCondition &other) const { return !(*this == other); }
};

// Finds the events of a condition in bytes taken in order, a run at a time,
// so that a long search can stop between runs. A match is the offset of
// the first byte of each run strictly above (below) the level, the byte an
// edge crosses at (the sweep's trigger rule: it counts only once the signal
// has been a band beyond the level since the last crossing, and the first
// byte has none before it), or the first byte of a narrow pulse. A pulse
// must be seen whole: one that begins the bytes or runs to their end is
// not counted, for its length is not known.
class EventScanner
{
public:
    EventScanner(const EventCondition &condition, qint64 begin);

    // The next bytes, from position() on.
    void scan(QByteArrayView bytes);
    qint64 position() const { return m_position; }
    // The matches so far, in order.
    const std::vector<qint64> &matches() const { return m_matches; }
    std::vector<qint64> takeMatches() { return std::move(m_matches); }

private:
    void scanBeyond(const quint8 *bytes, qint64 count, bool above);
    void scanEdges(const quint8 *bytes, qint64 count);
    void scanPulses(const quint8 *bytes, qint64 count);

    EventCondition m_condition;
    qint64 m_position = 0;
    int m_previous = -1; // the byte before position(), -1 when none
    bool m_armed = false;
    qint64 m_runStart = -1;     // of the run beyond the level under way
    bool m_runBounded = false;  // a byte not beyond came before it
    std::vector<qint64> m_matches;
};

// Every match of the condition in the source, from begin() to end().
std::vector<qint64> findEvents(const ByteSource &source, const EventCondition &condition);

// Of sorted matches, the index of the first one after offset, wrapping
// round to the first; -1 when there is none.
int matchAfter(const std::vector<qint64> &matches, qint64 offset);
// The index of the last one before offset, wrapping round to the last.
int matchBefore(const std::vector<qint64> &matches, qint64 offset);

#endif // EVENTSEARCH_H
