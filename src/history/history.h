#ifndef HISTORY_H
#define HISTORY_H

#include <QByteArrayView>
#include <QtGlobal>

#include <algorithm>
#include <vector>

// Bytes to sweep over again, by their offset in the stream they came in:
// the history kept while sampling, or a recording on disk. Only the offsets
// from begin() to end() are held.
class ByteSource
{
public:
    virtual ~ByteSource() = default;
    virtual qint64 begin() const = 0;
    virtual qint64 end() const = 0;
    // Bytes from offset on, as many as lie together, at most count: at
    // least one while offset is held. Valid until the source changes.
    virtual QByteArrayView piece(qint64 offset, qint64 count) const = 0;
    // Bytes from offset on copied into into, at most count: how many. For a
    // few bytes here and there; what piece() gave stays valid.
    virtual qint64 copy(qint64 offset, qint64 count, quint8 *into) const;
};

// The last bytes received while sampling, in a ring of a fixed size, with
// the time each block of them arrived. Offsets count every byte ever kept,
// so an offset names the same byte after the ring has wrapped past others.
class History : public ByteSource
{
public:
    // Ten minutes at the line rate (1920 bytes a second).
    static constexpr qint64 DefaultCapacity = 1152000;

    explicit History(qint64 capacity = DefaultCapacity);

    qint64 capacity() const { return qint64(m_ring.size()); }
    qint64 begin() const override { return m_end - m_size; }
    qint64 end() const override { return m_end; }
    QByteArrayView piece(qint64 offset, qint64 count) const override;

    // A block received at msecsSinceEpoch; the oldest bytes give way.
    void append(QByteArrayView bytes, qint64 msecsSinceEpoch);
    // When the block holding this byte arrived; -1 when it is not held.
    qint64 arrivalOf(qint64 offset) const;

private:
    struct Arrival
    {
        qint64 offset; // of the block's first byte
        qint64 msecs;
    };
    // Bytes a block's time stands for at least; at the line rate that is
    // about 8 ms, and the times kept stay within the ring's size / 16.
    static constexpr qint64 MinBlockBytes = 16;
    void dropArrivalsBefore(qint64 offset);

    std::vector<quint8> m_ring;
    qint64 m_end = 0;
    qint64 m_size = 0;
    // Oldest first, from m_firstArrival on; the front is trimmed lazily.
    std::vector<Arrival> m_arrivals;
    std::size_t m_firstArrival = 0;
};

#endif // HISTORY_H
