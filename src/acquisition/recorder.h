#ifndef RECORDER_H
#define RECORDER_H

#include <QByteArray>
#include <QFile>
#include <QString>

// Appends every received byte to a file, raw and in order. Bytes are
// gathered in memory and written when flush() is called (the owner does so
// at least once a second, at disconnect and at exit), so the event loop
// never waits on the disk for each notification.
class Recorder
{
public:
    // Opens the file for appending; false and errorText() when it cannot.
    bool open(const QString &path);
    bool isOpen() const { return m_file.isOpen(); }
    QString path() const { return m_file.fileName(); }
    QString errorText() const { return m_errorText; }

    // Gathers the bytes; past MaxHeld they are written at once, and false
    // means that write failed (the file closed, errorText() saying why).
    bool append(const QByteArray &bytes);
    // Writes what was gathered; false (and the file closed) when the write
    // fails, errorText() saying why.
    bool flush();
    bool hasUnwritten() const { return !m_buffer.isEmpty(); }

private:
    // Past this much, append() writes at once rather than holding more.
    static constexpr qsizetype MaxHeld = 1 << 20;

    QFile m_file;
    QByteArray m_buffer;
    QString m_errorText;
};

#endif // RECORDER_H
