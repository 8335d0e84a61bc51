#ifndef RECORDER_H
#define RECORDER_H

#include <QByteArray>
#include <QString>

#include "acquisition/failure.h"

// Appends every received byte to a file, raw and in order. Bytes are
// gathered in memory and written when flush() is called (the owner does so
// at least once a second, at disconnect and at exit), so the event loop
// never waits on the disk for each notification. The file is written
// without blocking: a write the file cannot take at once fails like a full
// disk, and what it could not take is counted as lost.
class Recorder
{
public:
    Recorder() = default;
    ~Recorder();
    Recorder(const Recorder &) = delete;
    Recorder &operator=(const Recorder &) = delete;

    // Opens the file for appending, creating it; false and errorText() when
    // it cannot. Only a regular file is taken: a FIFO, a device or a folder
    // is refused without waiting for a reader or touching the device. The
    // name is the file's own bytes (as the command line gives it); a path
    // as text is encoded as the system encodes file names.
    bool open(const QByteArray &fileName);
    bool open(const QString &path);
    bool isOpen() const { return m_fd >= 0; }
    // The name as shown, and as opened.
    QString path() const { return m_path; }
    QByteArray fileName() const { return m_fileName; }
    QString errorText() const { return m_failure.text; }
    // What errorText() says, for the window to word in its own language.
    Failure failure() const { return m_failure; }

    // Gathers the bytes; past MaxHeld they are written at once, and false
    // means that write failed (the file closed, errorText() saying why).
    // Once a write has failed, the bytes given are only counted as lost.
    bool append(const QByteArray &bytes);
    // Writes what was gathered; false (and the file closed) when the write
    // fails, errorText() saying why.
    bool flush();
    bool hasUnwritten() const { return !m_buffer.isEmpty(); }
    // Bytes given that never reached the file: those held when a write
    // failed, and every one given after it.
    qint64 lostBytes() const { return m_lost; }

private:
    // Past this much, append() writes at once rather than holding more; it
    // also bounds what is ever held.
    static constexpr qsizetype MaxHeld = 1 << 20;

    void fail(int error, qsizetype unwritten);

    int m_fd = -1;
    QByteArray m_fileName;
    QString m_path;
    QByteArray m_buffer;
    Failure m_failure;
    bool m_failed = false;
    qint64 m_lost = 0;
};

#endif // RECORDER_H
