#ifndef PORTLOCK_H
#define PORTLOCK_H

#include <QByteArray>
#include <QString>

#include "acquisition/failure.h"

struct stat;

// A port's lock against other serial programs: a lock file in the system's
// lock directory, named after the device below /dev (LCK..ttyUSB0,
// LCK..pts_4) and holding the owner's pid, as other serial programs write
// and honour it.
class PortLock
{
public:
    PortLock() = default;
    ~PortLock() { release(); }
    PortLock(const PortLock &) = delete;
    PortLock &operator=(const PortLock &) = delete;

    // Whether no live process of another program holds the device (realPath)
    // through a lock file named after it or after the path it was given;
    // false and why.
    static bool isFree(const QByteArray &realPath, const QByteArray &givenPath, Failure *why);
    // Makes this process's lock file for the device, replacing a stale one;
    // true without a file when there is no lock directory to write to. False
    // and why.
    bool take(const QByteArray &realPath, Failure *why);
    // Removes the lock file this object made, if any.
    void release();
    QByteArray path() const { return m_path; }

private:
    QByteArray m_path;
};

// The process holding an flock() on this device node, from the kernel's
// list of locks: reading it opens nothing, so the line itself is left
// alone. 0 when none holds one, -1 when the holder is not known.
qint64 flockHolder(const struct stat &node);

// The live process that holds this device through another serial
// program's lock file or an flock() on it; -1 when it is held by a process
// not known, 0 when it is free.
qint64 portHolder(const QByteArray &devicePath);

#endif // PORTLOCK_H
