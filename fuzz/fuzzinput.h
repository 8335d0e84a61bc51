#ifndef FUZZINPUT_H
#define FUZZINPUT_H

#include <QByteArrayView>

#include <algorithm>
#include <cstddef>
#include <cstdint>

// A fuzzer's input read from the front: bytes, little-endian words and
// runs of bytes, zeros once it is used up.
class FuzzInput
{
public:
    FuzzInput(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    bool atEnd() const { return m_pos >= m_size; }
    uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    int word() { return byte() | (byte() << 8); }
    QByteArrayView take(size_t n)
    {
        n = std::min(n, m_size - std::min(m_pos, m_size));
        const QByteArrayView view(reinterpret_cast<const char *>(m_data + m_pos), qsizetype(n));
        m_pos += n;
        return view;
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
};

#endif // FUZZINPUT_H
