#ifndef PTYPAIR_H
#define PTYPAIR_H

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A pseudo-terminal pair from openpty(): the program under test opens the
// slave as its serial device, the test plays the device on the master.
// path() names the slave by a symlink of its own, so that no two devices
// ever share a name, even when the kernel reuses a pseudo-terminal number.
class PtyPair
{
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool isValid() const { return m_master >= 0 && !m_path.isEmpty(); }
    // The device's own name, /dev/pts/N.
    QString slavePath() const { return m_slavePath; }
    // A symlink to the slave, unique to this pair.
    QByteArray path() const { return m_path; }
    int masterFd() const { return m_master; }
    // The test's own descriptor of the slave: a second reader of the line.
    int slaveFd() const { return m_slave; }

    // Writes all of data to the master (blocking until the kernel took it).
    bool write(const QByteArray &data);
    // The same for a program in this thread: while the kernel takes no more
    // (the program reads only when the event loop turns, and may pause its
    // reading a frame long), the event loop turns until it takes the rest.
    bool writeWhileTurning(const QByteArray &data, int timeoutMs = 30000);
    // Reads what the program sent, waiting up to timeoutMs for at least
    // minBytes to arrive.
    QByteArray read(int minBytes = 1, int timeoutMs = 20000);
    // Everything readable right now, without waiting.
    QByteArray readAvailable();
    // Everything the program has sent up to now: a marker the test writes on
    // the line after it comes back behind it (bytes sent later are kept for
    // the next read). Without the test's own descriptor of the slave (after
    // closeMaster() or a hang-up), what is readable now.
    QByteArray readSentUntilNow(int timeoutMs = 20000);
    // Waits until the program has read every byte sent to it, the kernel's
    // pending input included (poll() on the slave flushes it first).
    bool waitUntilTaken(int timeoutMs = 20000);

    // Fills the line towards the device until the kernel takes no more, as
    // a device that stopped reading leaves it (through the test's own
    // descriptor of the slave). False on an error other than a full line.
    bool fillTowardsDevice();

    // Closes the device end, as when a USB adapter is unplugged. The slave
    // is closed too so that the program's open descriptor sees a hang-up.
    void closeMaster();
    // Hangs the line up (TIOCVHANGUP), as when a USB adapter's driver goes
    // away; needs CAP_SYS_ADMIN. False with errno set when refused.
    bool hangUp();

private:
    int m_master = -1;
    int m_slave = -1; // kept open so writes before the program opens are kept
    QString m_slavePath;
    QTemporaryDir m_dir;
    QByteArray m_path;
    QByteArray m_early; // read past a marker: the next read's first bytes
};

#endif // PTYPAIR_H
