#ifndef RECORDINGFILE_H
#define RECORDINGFILE_H

#include "acquisition/history.h"

#include <QString>

// A raw recording (one byte a sample, as --record writes it) read from disk
// as it is browsed: the file is mapped, never read in whole, so a large one
// opens at once and only the pages swept over are read.
class RecordingFile : public ByteSource
{
public:
    enum class Fault { None, Unreadable, Empty, NotRegular };

    RecordingFile() = default;
    ~RecordingFile() override;
    RecordingFile(const RecordingFile &) = delete;
    RecordingFile &operator=(const RecordingFile &) = delete;

    // False, with fault() and errorText(), when the file cannot be browsed:
    // it cannot be read, it is empty, or it is a folder, a device or a FIFO
    // (which is looked at first and never opened for reading).
    bool open(const QString &path);
    QString path() const { return m_path; }
    Fault fault() const { return m_fault; }
    // The system's words for an unreadable file (its errno).
    int errorNumber() const { return m_errno; }
    QString errorText() const;

    qint64 begin() const override { return 0; }
    qint64 end() const override { return m_size; }
    QByteArrayView piece(qint64 offset, qint64 count) const override;

private:
    bool fail(Fault fault, int error = 0);

    QString m_path;
    Fault m_fault = Fault::None;
    int m_errno = 0;
    const char *m_map = nullptr;
    qint64 m_size = 0;
};

#endif // RECORDINGFILE_H
