#ifndef EXITREGISTRY_H
#define EXITREGISTRY_H

#include <cstddef>
#include <string>

#include <sys/types.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

// An open line, as the process's end must leave it should the process end
// without closing it: exit() from anywhere, such as Qt's when the X server
// goes away at the end of a desktop session. Plain data, so that nothing of
// Qt is needed then.
struct LineAtExit
{
    int fd = -1;
    std::string lockPath;
    std::string lastWords;
    bool exclusive = false; // TIOCEXCL to clear
    bool restore = false;   // found to put back
    termios found{};
    pid_t owner = ::getpid(); // a forked child that exits leaves the line alone
};

// What is still to send gets this long at a close and at the process's end.
constexpr int CloseDrainMs = 200;

namespace exitregistry {

// At the process's end, the last words go to the line (within CloseDrainMs),
// it is handed back as it was found, its lock file goes and it is closed. One entry per key.
void enrol(const void *key, LineAtExit line);
void setLastWords(const void *key, const std::string &bytes);
// Closed by its owner: nothing left to do at the end.
void forget(const void *key);

} // namespace exitregistry

// Hands the line back as it was found: exclusive mode off (else every later
// open by an ordinary user fails while another program keeps the device
// open), and the settings read at open put back when found is given.
void handBack(int fd, bool exclusive, const termios *found);
// Waits, until withinMs have passed since start, for what the line has
// queued to leave: closing or putting back the settings may cut it off.
void waitForDrain(int fd, const timespec &start, int withinMs);

// The monotonic clock; plain, so that it also serves at the process's end.
timespec monotonicNow();
long long msSince(const timespec &start);

// Writes bytes to a non-blocking line, waiting in poll() while it is full,
// until all are taken, the line hangs up or fails, or withinMs have passed
// since start; how many were written.
std::size_t writeWithin(int fd, const char *bytes, std::size_t size, const timespec &start, int withinMs);

#endif // EXITREGISTRY_H
