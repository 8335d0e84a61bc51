#include "history/envelopeindex.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

static_assert(EnvelopeIndex::Fan == 4, "blockLength() shifts by two bits a level");

namespace {

constexpr qint64 MaxMemory = 64LL * 1024 * 1024;
// A small source's blocks are not worth squeezing below this.
constexpr qint64 LeastMemory = 4096;

EnvelopeIndex::Range rangeOf(const quint8 *p, qint64 n)
{
    EnvelopeIndex::Range r;
    qint64 i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time: a block of 64 is four loads.
    if (n >= 16) {
        __m128i lo = _mm_set1_epi8(char(0xff));
        __m128i hi = _mm_setzero_si128();
        for (; i + 16 <= n; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
            lo = _mm_min_epu8(lo, v);
            hi = _mm_max_epu8(hi, v);
        }
        lo = _mm_min_epu8(lo, _mm_srli_si128(lo, 8));
        hi = _mm_max_epu8(hi, _mm_srli_si128(hi, 8));
        lo = _mm_min_epu8(lo, _mm_srli_si128(lo, 4));
        hi = _mm_max_epu8(hi, _mm_srli_si128(hi, 4));
        lo = _mm_min_epu8(lo, _mm_srli_si128(lo, 2));
        hi = _mm_max_epu8(hi, _mm_srli_si128(hi, 2));
        lo = _mm_min_epu8(lo, _mm_srli_si128(lo, 1));
        hi = _mm_max_epu8(hi, _mm_srli_si128(hi, 1));
        r.min = quint8(_mm_cvtsi128_si32(lo) & 0xff);
        r.max = quint8(_mm_cvtsi128_si32(hi) & 0xff);
    }
#endif
    for (; i < n; ++i) {
        r.min = std::min(r.min, p[i]);
        r.max = std::max(r.max, p[i]);
    }
    return r;
}

// Blocks a level keeps room for: those of the bytes held, a quarter more
// so that letting go of the front is seldom, and the ends.
std::size_t roomFor(qint64 heldBytes, qint64 length)
{
    const qint64 blocks = heldBytes / length + 2;
    return std::size_t(blocks + blocks / 4 + 2);
}

int levelsFor(qint64 heldBytes, qint64 blockBytes)
{
    // Up to the level whose few blocks cover it all.
    int levels = 1;
    while ((blockBytes << (2 * levels)) <= heldBytes && levels < 30)
        ++levels;
    return levels;
}

qint64 plannedMemory(qint64 heldBytes, qint64 blockBytes)
{
    qint64 bytes = 0;
    const int levels = levelsFor(heldBytes, blockBytes);
    for (int k = 0; k < levels; ++k)
        bytes += qint64(roomFor(heldBytes, blockBytes << (2 * k)) * sizeof(EnvelopeIndex::Range));
    return bytes;
}

} // namespace

qint64 EnvelopeIndex::memoryBudget(qint64 heldBytes)
{
    return std::max(LeastMemory, std::min(MaxMemory, heldBytes / 100 * 8));
}

EnvelopeIndex::EnvelopeIndex(qint64 heldBytes)
    : m_heldBytes(std::max<qint64>(heldBytes, 1))
{
    // Longer blocks for a source too large for the budget.
    while (plannedMemory(m_heldBytes, m_blockBytes) > memoryBudget(m_heldBytes) && m_blockBytes < m_heldBytes)
        m_blockBytes *= 2;
    m_levels.resize(std::size_t(levelsFor(m_heldBytes, m_blockBytes)));
    for (std::size_t k = 0; k < m_levels.size(); ++k)
        m_levels[k].blocks.reserve(roomFor(m_heldBytes, blockLength(int(k))));
}

qint64 EnvelopeIndex::memoryBytes() const
{
    qint64 bytes = 0;
    for (const Level &level : m_levels)
        bytes += qint64(level.blocks.capacity() * sizeof(Range));
    return bytes;
}

void EnvelopeIndex::restartAt(qint64 offset)
{
    for (Level &level : m_levels) {
        level.blocks.clear();
        level.dropped = 0;
        level.first = 0;
    }
    // From the first whole block on; the bytes before it are read when asked for.
    m_next = (offset + m_blockBytes - 1) / m_blockBytes * m_blockBytes;
    m_partial = Range();
    m_started = true;
}

void EnvelopeIndex::dropBefore(qint64 offset)
{
    for (std::size_t k = 0; k < m_levels.size(); ++k) {
        Level &level = m_levels[k];
        const qint64 length = blockLength(int(k));
        const qint64 keep = (offset + length - 1) / length;
        while (level.first < keep && level.end() > level.first) {
            ++level.first;
            ++level.dropped;
        }
    }
}

void EnvelopeIndex::addBlock(int k, const Range &range)
{
    // The block that begins where the one before ends, or the first.
    Level &level = m_levels[std::size_t(k)];
    const qint64 number = m_next / blockLength(k) - 1;
    if (level.end() == level.first) {
        level.blocks.clear();
        level.dropped = 0;
        level.first = number;
    }
    if (level.blocks.size() == level.blocks.capacity() && level.dropped > 0) {
        level.blocks.erase(level.blocks.begin(), level.blocks.begin() + std::ptrdiff_t(level.dropped));
        level.dropped = 0;
    }
    level.blocks.push_back(range);
    // The block above, once its Fan blocks are all here.
    if (std::size_t(k + 1) < m_levels.size() && (number + 1) % Fan == 0 && number + 1 - Fan >= level.first) {
        Range above = level.at(number);
        for (qint64 n = number - Fan + 1; n < number; ++n)
            above.take(level.at(n));
        addBlock(k + 1, above);
    }
}

bool EnvelopeIndex::update(const ByteSource &source, qint64 maxBytes)
{
    // Bytes lost before they were taken (or another, shorter source): anew.
    if (!m_started || source.begin() > m_next || source.end() < m_next)
        restartAt(source.begin());
    dropBefore(source.begin());
    const qint64 stop = std::min(source.end(), m_next + std::max<qint64>(maxBytes, 1));
    while (m_next < stop) {
        const QByteArrayView piece = source.piece(m_next, stop - m_next);
        if (piece.isEmpty())
            break;
        const auto *p = reinterpret_cast<const quint8 *>(piece.data());
        qint64 left = piece.size();
        // The block begun before, then whole blocks, then the start of the next.
        const qint64 intoBlock = m_next % m_blockBytes;
        if (intoBlock != 0) {
            const qint64 n = std::min(left, m_blockBytes - intoBlock);
            m_partial.take(rangeOf(p, n));
            p += n;
            left -= n;
            m_next += n;
            if (m_next % m_blockBytes == 0) {
                addBlock(0, m_partial);
                m_partial = Range();
            }
        }
        while (left >= m_blockBytes) {
            m_next += m_blockBytes;
            addBlock(0, rangeOf(p, m_blockBytes));
            p += m_blockBytes;
            left -= m_blockBytes;
        }
        if (left > 0) {
            m_partial = rangeOf(p, left);
            m_next += left;
        }
    }
    return isComplete(source);
}

bool EnvelopeIndex::isComplete(const ByteSource &source) const
{
    return m_started && m_next == source.end() && source.begin() <= m_next;
}

qint64 EnvelopeIndex::knownEnd(const ByteSource &source) const
{
    if (!m_started || source.begin() > m_next)
        return source.begin();
    return std::min(m_next, source.end());
}

std::optional<EnvelopeIndex::Range> EnvelopeIndex::readRange(const ByteSource &source, qint64 first, qint64 last)
{
    // Copied, not taken as a piece: a recording's piece is a long read,
    // and these are a block's worth here and there.
    std::optional<Range> found;
    quint8 buffer[4096];
    while (first < last) {
        const qint64 got = source.copy(first, std::min<qint64>(last - first, sizeof buffer), buffer);
        if (got <= 0)
            break;
        const Range r = rangeOf(buffer, got);
        if (found)
            found->take(r);
        else
            found = r;
        first += got;
    }
    return found;
}

std::optional<EnvelopeIndex::Range> EnvelopeIndex::envelope(const ByteSource &source, qint64 first, qint64 last) const
{
    first = std::max(first, source.begin());
    last = std::min(last, knownEnd(source));
    if (first >= last)
        return std::nullopt;
    const Level &bottom = m_levels.front();
    qint64 j0 = std::max((first + m_blockBytes - 1) / m_blockBytes, bottom.first);
    qint64 j1 = std::min(last / m_blockBytes, bottom.end());
    if (j0 >= j1)
        return readRange(source, first, last);
    std::optional<Range> found = readRange(source, first, j0 * m_blockBytes);
    if (const std::optional<Range> tail = readRange(source, j1 * m_blockBytes, last)) {
        if (found)
            found->take(*tail);
        else
            found = tail;
    }
    Range r = found.value_or(Range());
    // Up the levels: the blocks at either end that no block above covers
    // whole, then the same one level up.
    for (std::size_t k = 0; j0 < j1; ++k) {
        const Level &level = m_levels[k];
        if (k + 1 == m_levels.size()) {
            for (qint64 j = j0; j < j1; ++j)
                r.take(level.at(j));
            break;
        }
        const Level &above = m_levels[k + 1];
        while (j0 < j1 && (j0 % Fan != 0 || j0 / Fan < above.first))
            r.take(level.at(j0++));
        while (j1 > j0 && (j1 % Fan != 0 || j1 / Fan > above.end()))
            r.take(level.at(--j1));
        j0 /= Fan;
        j1 /= Fan;
    }
    return r;
}
