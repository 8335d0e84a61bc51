#ifndef REPLAY_H
#define REPLAY_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A recorded byte stream played back as the device's samples: from the
// first byte, resuming where it paused, over and over or (once) a single time.
class Replay
{
public:
    Replay(std::vector<std::uint8_t> bytes, bool once);

    // The whole file; on failure the reason, as one line of text, in error.
    static bool load(const std::string &path, std::vector<std::uint8_t> &bytes, std::string &error);

    // Appends up to count bytes and returns how many; fewer only at the end
    // of a single play.
    std::size_t append(std::vector<std::uint8_t> &out, std::size_t count);
    // Takes back the last count bytes appended (taken but never sent), so
    // they come again next time.
    void unread(std::size_t count);

    bool finished() const { return m_once && m_position == m_bytes.size(); }
    std::size_t size() const { return m_bytes.size(); }

private:
    std::vector<std::uint8_t> m_bytes;
    bool m_once = false;
    std::size_t m_position = 0;
};

#endif // REPLAY_H
