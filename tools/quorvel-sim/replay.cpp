/*
 * Plays a regular file as a stream of bytes, either once or in an endless loop. Replay::open()
 * checks the file and fixes its size, and the object then owns the descriptor. append() copies
 * bytes out through a buffer holding one block, which fillBuffer() reloads whenever the position
 * leaves it. unread() only moves the position back, so bytes taken but not sent are delivered
 * again.
 */
#include "replay.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t BlockSize = 65536;

// The reason a file that is not a regular one cannot be played.
std::string notRegular(const struct stat &status)
{
    return S_ISDIR(status.st_mode) ? std::strerror(EISDIR) : "not a regular file";
}

} // namespace

// Returns nullopt with the reason in error. The size is taken once here, so bytes added to the
// file later are not played.
std::optional<Replay> Replay::open(const std::string &path, bool once, std::string &error)
{
    // Looked at before opening: opening a device can already act on it.
    struct stat status{};
    if (::stat(path.c_str(), &status) != 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    if (!S_ISREG(status.st_mode)) {
        error = notRegular(status);
        return std::nullopt;
    }
    // Without blocking, in case the path was swapped for a FIFO meanwhile;
    // what was opened is checked again.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    if (::fstat(fd, &status) != 0) {
        error = std::strerror(errno);
        ::close(fd);
        return std::nullopt;
    }
    if (!S_ISREG(status.st_mode)) {
        error = notRegular(status);
        ::close(fd);
        return std::nullopt;
    }
    // Nothing to play would loop for ever without sending.
    if (status.st_size == 0) {
        error = "file is empty";
        ::close(fd);
        return std::nullopt;
    }
    return Replay(fd, std::uint64_t(status.st_size), once);
}

Replay::Replay(int fd, std::uint64_t size, bool once)
    : m_fd(fd), m_size(size), m_once(once)
{
}

// The source is left with -1, so its destructor does not close the descriptor that now belongs
// here.
Replay::Replay(Replay &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_size(other.m_size), m_once(other.m_once),
      m_position(other.m_position), m_buffer(std::move(other.m_buffer)), m_bufferStart(other.m_bufferStart),
      m_error(std::move(other.m_error))
{
}

Replay &Replay::operator=(Replay &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_size = other.m_size;
        m_once = other.m_once;
        m_position = other.m_position;
        m_buffer = std::move(other.m_buffer);
        m_bufferStart = other.m_bufferStart;
        m_error = std::move(other.m_error);
    }
    return *this;
}

Replay::~Replay()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// Makes sure the buffer covers m_position, and returns false with m_error set if it cannot.
bool Replay::fillBuffer()
{
    if (m_position >= m_bufferStart && m_position < m_bufferStart + m_buffer.size())
        return true;
    // Blocks start at multiples of BlockSize. In a file of 100000 bytes, position 70000 loads from
    // 65536 and wants the remaining 34464.
    m_bufferStart = m_position - m_position % BlockSize;
    const auto wanted = std::size_t(std::min<std::uint64_t>(BlockSize, m_size - m_bufferStart));
    m_buffer.resize(wanted);
    std::size_t done = 0;
    while (done < wanted) {
        const ssize_t n = ::pread(m_fd, m_buffer.data() + done, wanted - done, off_t(m_bufferStart + done));
        if (n > 0) {
            done += std::size_t(n);
        } else if (n == 0) {
            m_error = "the file became shorter while playing";
            break;
        } else if (errno != EINTR) {
            m_error = std::strerror(errno);
            break;
        }
    }
    m_buffer.resize(done);
    return m_error.empty();
}

// Returns how many bytes were added, fewer than count at the end of a single play or after a read
// error. When looping it wraps as often as needed: with 100 bytes, position 90 and count 30, it
// takes 10, then 20 from the start.
std::size_t Replay::append(std::vector<std::uint8_t> &out, std::size_t count)
{
    std::size_t done = 0;
    while (done < count && !finished()) {
        if (!fillBuffer())
            break;
        const auto offset = std::size_t(m_position - m_bufferStart);
        const std::size_t n = std::min(count - done, m_buffer.size() - offset);
        out.insert(out.end(), m_buffer.begin() + std::ptrdiff_t(offset),
                   m_buffer.begin() + std::ptrdiff_t(offset + n));
        m_position += n;
        done += n;
        if (m_position == m_size && !m_once)
            m_position = 0;
    }
    return done;
}

// In a loop of 100 bytes, stepping back 30 from position 5 gives (5 + 100 - 30) % 100 = 75. Adding
// the size first keeps the unsigned result from going below zero.
void Replay::unread(std::size_t count)
{
    // A single play never takes more than its bytes, so only a looping one
    // can step back over the start.
    if (m_once)
        m_position -= std::min<std::uint64_t>(count, m_position);
    else
        m_position = (m_position + m_size - count % m_size) % m_size;
}
