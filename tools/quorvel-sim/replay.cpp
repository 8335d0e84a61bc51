#include "replay.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

Replay::Replay(std::vector<std::uint8_t> bytes, bool once)
    : m_bytes(std::move(bytes)), m_once(once)
{
}

bool Replay::load(const std::string &path, std::vector<std::uint8_t> &bytes, std::string &error)
{
    bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    unsigned char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            bytes.insert(bytes.end(), buffer, buffer + n);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            // A directory opens but does not read.
            error = std::strerror(errno);
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    // Nothing to play would loop for ever without sending.
    if (bytes.empty()) {
        error = "file is empty";
        return false;
    }
    return true;
}

std::size_t Replay::append(std::vector<std::uint8_t> &out, std::size_t count)
{
    std::size_t done = 0;
    while (done < count && !finished()) {
        const std::size_t n = std::min(count - done, m_bytes.size() - m_position);
        out.insert(out.end(), m_bytes.begin() + std::ptrdiff_t(m_position),
                   m_bytes.begin() + std::ptrdiff_t(m_position + n));
        m_position += n;
        done += n;
        if (m_position == m_bytes.size() && !m_once)
            m_position = 0;
    }
    return done;
}

void Replay::unread(std::size_t count)
{
    // A single play never takes more than its bytes, so only a looping one
    // can step back over the start.
    const std::size_t size = m_bytes.size();
    if (m_once)
        m_position -= std::min(count, m_position);
    else
        m_position = (m_position + size - count % size) % size;
}
