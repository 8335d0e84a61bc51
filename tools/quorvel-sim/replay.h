#ifndef REPLAY_H
#define REPLAY_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A recorded byte stream played back as the device's samples: from the
// first byte, resuming where it paused, over and over or (once) a single time.
// The file is read as it plays, a block at a time, so a file of any size
// starts at once and takes little memory.
class Replay
{
public:
    // Only a regular, non-empty file plays: a device or a FIFO would never
    // end (or never start). On failure the reason, as one line, in error.
    static std::optional<Replay> open(const std::string &path, bool once, std::string &error);

    Replay(Replay &&other) noexcept;
    Replay &operator=(Replay &&other) noexcept;
    Replay(const Replay &) = delete;
    Replay &operator=(const Replay &) = delete;
    ~Replay();

    // Appends up to count bytes and returns how many; fewer only at the end
    // of a single play, or when the file can no longer be read (see error()).
    std::size_t append(std::vector<std::uint8_t> &out, std::size_t count);
    // Takes back the last count bytes appended (taken but never sent), so
    // they come again next time.
    void unread(std::size_t count);

    bool finished() const { return (m_once && m_position == m_size) || !m_error.empty(); }
    std::uint64_t size() const { return m_size; }
    // Why the file stopped playing early (it shrank or a read failed).
    const std::string &error() const { return m_error; }

private:
    Replay(int fd, std::uint64_t size, bool once);
    // Makes the block that holds m_position the buffered one.
    bool fillBuffer();

    int m_fd = -1;
    std::uint64_t m_size = 0;
    bool m_once = false;
    std::uint64_t m_position = 0;
    std::vector<std::uint8_t> m_buffer;
    std::uint64_t m_bufferStart = 0; // file offset of m_buffer's first byte
    std::string m_error;
};

#endif // REPLAY_H
