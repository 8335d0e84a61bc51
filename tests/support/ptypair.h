#ifndef PTYPAIR_H
#define PTYPAIR_H

#include <QByteArray>
#include <QString>

// A pseudo-terminal pair from openpty(): the program under test opens the
// slave path as its serial device, the test plays the device on the master.
class PtyPair
{
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool isValid() const { return m_master >= 0; }
    QString slavePath() const { return m_slavePath; }
    int masterFd() const { return m_master; }

    // Writes all of data to the master (blocking until the kernel took it).
    bool write(const QByteArray &data);
    // Reads what the program sent, waiting up to timeoutMs for at least
    // minBytes to arrive.
    QByteArray read(int minBytes = 1, int timeoutMs = 2000);
    // Everything readable right now, without waiting.
    QByteArray readAvailable();

    // Closes the device end, as when a USB adapter is unplugged. The slave
    // is closed too so that the program's open descriptor sees a hang-up.
    void closeMaster();

private:
    int m_master = -1;
    int m_slave = -1; // kept open so writes before the program opens are kept
    QString m_slavePath;
};

#endif // PTYPAIR_H
