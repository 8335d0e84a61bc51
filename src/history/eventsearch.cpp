/*
 * Finds the offsets where a condition on the sample bytes begins to hold, in ascending order, and
 * steps through them. findEvents() feeds the source to scan() piece by piece; scan() picks a
 * scanner by kind. The previous sample, the arming and the open run are carried between calls, so
 * an event may straddle two pieces. matchAfter() and matchBefore() search by halves and need the
 * ascending order.
 */
#include "history/eventsearch.h"

#include "acquisition/sweep.h"

#include <algorithm>

bool EventCondition::operator==(const EventCondition &other) const
{
    return kind == other.kind && level == other.level && band == other.band && width == other.width
            && pulseBelow == other.pulseBelow;
}

EventScanner::EventScanner(const EventCondition &condition, qint64 begin)
    : m_condition(condition), m_position(begin)
{
}

void EventScanner::scan(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    const auto *data = reinterpret_cast<const quint8 *>(bytes.data());
    const qint64 count = bytes.size();
    switch (m_condition.kind) {
    case EventCondition::Kind::Above:
        scanBeyond(data, count, true);
        break;
    case EventCondition::Kind::Below:
        scanBeyond(data, count, false);
        break;
    case EventCondition::Kind::Rising:
    case EventCondition::Kind::Falling:
        scanEdges(data, count);
        break;
    case EventCondition::Kind::NarrowPulse:
        scanPulses(data, count);
        break;
    }
    // Moved on only after the scanners have run: they take m_position as the offset of bytes[0]
    // and m_previous as the sample before it.
    m_position += count;
    m_previous = data[count - 1];
}

void EventScanner::scanBeyond(const quint8 *bytes, qint64 count, bool above)
{
    const int level = m_condition.level;
    const auto beyond = [above, level](int sample) { return above ? sample > level : sample < level; };
    // With no sample before it, a first byte beyond the level counts as an entry. Above level 100,
    // the samples 90, 120, 130, 100, 101 match at 120 and 101.
    bool was = m_previous >= 0 && beyond(m_previous);
    for (qint64 i = 0; i < count; ++i) {
        const bool is = beyond(bytes[i]);
        if (is && !was)
            m_matches.push_back(m_position + i);
        was = is;
    }
}

void EventScanner::scanEdges(const quint8 *bytes, qint64 count)
{
    const auto edge = m_condition.kind == EventCondition::Kind::Rising ? SweepSettings::Trigger::Rising
                                                                       : SweepSettings::Trigger::Falling;
    const int level = m_condition.level;
    const int band = m_condition.band;
    int previous = m_previous;
    bool armed = m_armed;
    for (qint64 i = 0; i < count; ++i) {
        const int sample = bytes[i];
        // As the sweep's trigger passes each byte.
        const bool crossing = edgerule::crosses(edge, level, previous, sample);
        if (crossing && armed)
            m_matches.push_back(m_position + i);
        // A crossing uses up the arming unless the same sample arms again. Set after the match
        // test, so no sample arms its own crossing.
        armed = (armed && !crossing) || edgerule::arms(edge, level, band, sample);
        previous = sample;
    }
    m_armed = armed;
}

void EventScanner::scanPulses(const quint8 *bytes, qint64 count)
{
    const int level = m_condition.level;
    const bool below = m_condition.pulseBelow;
    const qint64 width = m_condition.width;
    for (qint64 i = 0; i < count; ++i) {
        const int sample = bytes[i];
        const bool beyond = below ? sample < level : sample > level;
        const qint64 at = m_position + i;
        if (beyond) {
            if (m_runStart < 0) {
                m_runStart = at;
                // A run already open at the first byte scanned has an unknown start, so its width
                // cannot be judged.
                m_runBounded = i > 0 || m_previous >= 0;
            }
        } else {
            // The width is known at the first sample back: a run from 10 to 12, back at 13, is 3
            // wide and matches a limit of 4 but not 3.
            if (m_runStart >= 0 && m_runBounded && at - m_runStart < width)
                m_matches.push_back(m_runStart);
            m_runStart = -1;
        }
    }
}

std::vector<qint64> findEvents(const ByteSource &source, const EventCondition &condition)
{
    EventScanner scanner(condition, source.begin());
    while (scanner.position() < source.end()) {
        const QByteArrayView piece = source.piece(scanner.position(), source.end() - scanner.position());
        if (piece.isEmpty())
            break;
        scanner.scan(piece);
    }
    return scanner.takeMatches();
}

int matchAfter(const std::vector<qint64> &matches, qint64 offset)
{
    if (matches.empty())
        return -1;
    const auto after = std::upper_bound(matches.begin(), matches.end(), offset);
    // Strictly after, wrapping to the first: in 10, 20, 30, offset 20 gives index 2 and offset 30
    // gives 0.
    return after == matches.end() ? 0 : int(after - matches.begin());
}

int matchBefore(const std::vector<qint64> &matches, qint64 offset)
{
    if (matches.empty())
        return -1;
    const auto at = std::lower_bound(matches.begin(), matches.end(), offset);
    // Strictly before, wrapping to the last: in 10, 20, 30, offset 20 gives index 0 and offset 10
    // gives 2.
    return at == matches.begin() ? int(matches.size()) - 1 : int(at - matches.begin()) - 1;
}
