/*
 * Keeps the open lines in a map and, from an atexit handler, sends each one's last words, lets
 * them drain, hands the line back and closes it. An owner enrols a line before setting its last
 * words, which are ignored for an unknown key, and forgets it on closing, else the handler would
 * act on a descriptor number no longer its own. The timed helpers take a start time rather than a
 * duration, so successive steps can share one limit.
 */
#include "acquisition/exitregistry.h"

#include <cerrno>
#include <cstdlib>
#include <map>

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

std::map<const void *, LineAtExit> &linesAtExit();

void endLinesAtExit()
{
    for (const auto &[key, left] : linesAtExit()) {
        if (left.owner != ::getpid())
            continue;
        // The last words get the same bounded time as at a close.
        const timespec start = monotonicNow();
        writeWithin(left.fd, left.lastWords.data(), left.lastWords.size(), start, CloseDrainMs);
        // Counts from the same start as the write: if that took 150 ms, about 50 ms remain for
        // draining.
        waitForDrain(left.fd, start, CloseDrainMs);
        handBack(left.fd, left.exclusive, left.restore ? &left.found : nullptr);
        if (!left.lockPath.empty())
            ::unlink(left.lockPath.c_str());
        ::close(left.fd);
    }
    linesAtExit().clear();
}

std::map<const void *, LineAtExit> &linesAtExit()
{
    static std::map<const void *, LineAtExit> lines;
    // Registered after the map is made, so it runs before the map goes.
    [[maybe_unused]] static const int registered = std::atexit(endLinesAtExit);
    return lines;
}

} // namespace

namespace exitregistry {

void enrol(const void *key, LineAtExit line)
{
    // A second enrolment under the same key replaces the first entry without closing its
    // descriptor.
    linesAtExit()[key] = std::move(line);
}

void setLastWords(const void *key, const std::string &bytes)
{
    const auto open = linesAtExit().find(key);
    if (open != linesAtExit().end())
        open->second.lastWords = bytes;
}

void forget(const void *key)
{
    linesAtExit().erase(key);
}

} // namespace exitregistry

timespec monotonicNow()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

long long msSince(const timespec &start)
{
    const timespec now = monotonicNow();
    // The nanosecond part may be negative: from 1.9 s to 2.1 s gives 1000 - 800 = 200.
    return (long long)(now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1'000'000;
}

std::size_t writeWithin(int fd, const char *bytes, std::size_t size, const timespec &start, int withinMs)
{
    std::size_t sent = 0;
    while (sent < size) {
        const long long left = withinMs - msSince(start);
        if (left <= 0)
            break;
        pollfd p{fd, POLLOUT, 0};
        // After a timeout or an interrupting signal the loop looks at the clock again, so a signal
        // neither ends the write nor extends it.
        if (::poll(&p, 1, int(left)) <= 0)
            continue;
        if (p.revents & (POLLHUP | POLLERR | POLLNVAL))
            break;
        const ssize_t n = ::write(fd, bytes + sent, size - sent);
        if (n > 0)
            sent += std::size_t(n);
        else if (n < 0 && errno != EAGAIN && errno != EINTR)
            break;
    }
    return sent;
}

void handBack(int fd, bool exclusive, const termios *found)
{
    if (exclusive)
        ::ioctl(fd, TIOCNXCL);
    if (found)
        ::tcsetattr(fd, TCSANOW, found);
}

void waitForDrain(int fd, const timespec &start, int withinMs)
{
    int queued = 0;
    // A line that cannot tell its queue length ends the wait at once.
    while (::ioctl(fd, TIOCOUTQ, &queued) == 0 && queued > 0 && msSince(start) < withinMs) {
        const timespec pause{0, 1'000'000};
        ::nanosleep(&pause, nullptr);
    }
}
