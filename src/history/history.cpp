#include "history/history.h"

#include <algorithm>
#include <cstring>

qint64 ByteSource::copy(qint64 offset, qint64 count, quint8 *into) const
{
    qint64 copied = 0;
    while (copied < count) {
        const QByteArrayView part = piece(offset + copied, count - copied);
        if (part.isEmpty())
            break;
        std::memcpy(into + copied, part.data(), std::size_t(part.size()));
        copied += part.size();
    }
    return copied;
}

History::History(qint64 capacity)
    : m_ring(std::size_t(std::max<qint64>(capacity, 1)))
{
}

QByteArrayView History::piece(qint64 offset, qint64 count) const
{
    if (offset < begin() || offset >= m_end || count <= 0)
        return {};
    const qint64 at = offset % capacity();
    // Up to the ring's end or the newest byte, whichever comes first.
    const qint64 together = std::min({count, capacity() - at, m_end - offset});
    return QByteArrayView(reinterpret_cast<const char *>(m_ring.data() + at), together);
}

void History::append(QByteArrayView bytes, qint64 msecsSinceEpoch)
{
    if (bytes.isEmpty())
        return;
    const qint64 firstOffset = m_end;
    // Only the last capacity() bytes of a block larger than the ring stay.
    const qint64 skipped = std::max<qint64>(bytes.size() - capacity(), 0);
    const auto *from = reinterpret_cast<const quint8 *>(bytes.data()) + skipped;
    qint64 left = bytes.size() - skipped;
    qint64 at = (m_end + skipped) % capacity();
    while (left > 0) {
        const qint64 run = std::min(left, capacity() - at);
        std::memcpy(m_ring.data() + at, from, std::size_t(run));
        from += run;
        left -= run;
        at = 0;
    }
    m_end += bytes.size();
    m_size = std::min(m_size + bytes.size(), capacity());

    // A block joins the one before when it came in the same millisecond or
    // that one is still short: at most one time for every MinBlockBytes
    // bytes held, whatever the blocks, and never a time later than a
    // byte's own.
    const bool joins = m_arrivals.size() > m_firstArrival
            && (m_arrivals.back().msecs == msecsSinceEpoch || firstOffset - m_arrivals.back().offset < MinBlockBytes);
    if (!joins)
        m_arrivals.push_back({firstOffset, msecsSinceEpoch});
    dropArrivalsBefore(begin());
}

void History::dropArrivalsBefore(qint64 offset)
{
    // A block stays while any of its bytes does: the one after it starts
    // past offset.
    while (m_arrivals.size() - m_firstArrival > 1 && m_arrivals[m_firstArrival + 1].offset <= offset)
        ++m_firstArrival;
    if (m_firstArrival > m_arrivals.size() / 2 && m_firstArrival > 1024) {
        // Trimmed now and then, not for every block.
        m_arrivals.erase(m_arrivals.begin(), m_arrivals.begin() + std::ptrdiff_t(m_firstArrival));
        m_firstArrival = 0;
    }
}

qint64 History::arrivalOf(qint64 offset) const
{
    if (offset < begin() || offset >= m_end || m_arrivals.size() == m_firstArrival)
        return -1;
    const auto first = m_arrivals.begin() + std::ptrdiff_t(m_firstArrival);
    // The last block that starts at or before the byte.
    auto after = std::upper_bound(first, m_arrivals.end(), offset,
                                  [](qint64 value, const Arrival &a) { return value < a.offset; });
    if (after == first)
        return first->msecs; // its own block's time was let go: the oldest known
    return std::prev(after)->msecs;
}
