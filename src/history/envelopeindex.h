#ifndef ENVELOPEINDEX_H
#define ENVELOPEINDEX_H

#include "history/history.h"

#include <QtGlobal>

#include <optional>
#include <vector>

// The least and greatest byte of any run of a source's bytes, found without
// reading them all: a pyramid of blocks, each level's blocks Fan times as
// long as the level's below, the lowest blockBytes() long, each block's
// offset a multiple of its length (so a block names the same bytes after
// the history has wrapped). A run's ends that no block covers are read from
// the source itself. Built a piece at a time by update(), so that the
// caller can spread the work; the history's new bytes are added and its
// lost ones let go the same way.
class EnvelopeIndex
{
public:
    struct Range
    {
        quint8 min = 255;
        quint8 max = 0;
        void take(const Range &other)
        {
            min = std::min(min, other.min);
            max = std::max(max, other.max);
        }
        bool operator==(const Range &other) const { return min == other.min && max == other.max; }
    };

    static constexpr int Fan = 4;
    static constexpr qint64 LeastBlockBytes = 64;
    // The blocks' memory: at most 8 bytes for every 100 held, and 64 MB.
    static qint64 memoryBudget(qint64 heldBytes);

    // For a source that holds at most this many bytes at once (the
    // history's capacity, a recording's size).
    explicit EnvelopeIndex(qint64 heldBytes);

    qint64 blockBytes() const { return m_blockBytes; }
    // Takes at most maxBytes more of the source's bytes; true once every
    // whole block of the bytes it holds is in.
    bool update(const ByteSource &source, qint64 maxBytes);
    bool isComplete(const ByteSource &source) const;
    // Where the bytes it knows end: past this the blocks are not built yet
    // (the source's end once complete).
    qint64 knownEnd(const ByteSource &source) const;
    // The least and greatest of the bytes from first to before last, of
    // those held; none when none of them is held or known yet.
    std::optional<Range> envelope(const ByteSource &source, qint64 first, qint64 last) const;
    // What its blocks take.
    qint64 memoryBytes() const;

private:
    struct Level
    {
        qint64 first = 0;          // the number of the block at m_blocks[m_dropped]
        std::vector<Range> blocks; // from m_dropped on
        std::size_t dropped = 0;   // let go at the front, trimmed now and then
        qint64 end() const { return first + qint64(blocks.size() - dropped); }
        const Range &at(qint64 number) const { return blocks[dropped + std::size_t(number - first)]; }
    };

    void restartAt(qint64 offset);
    void dropBefore(qint64 offset);
    void addBlock(int level, const Range &range);
    qint64 blockLength(int level) const { return m_blockBytes << (2 * level); }
    static std::optional<Range> readRange(const ByteSource &source, qint64 first, qint64 last);

    qint64 m_heldBytes = 0;
    qint64 m_blockBytes = LeastBlockBytes;
    std::vector<Level> m_levels;
    // The next byte to take; bytes from here to the block's end wait for it.
    qint64 m_next = 0;
    Range m_partial;
    bool m_started = false;
};

#endif // ENVELOPEINDEX_H
