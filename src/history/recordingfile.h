#ifndef RECORDINGFILE_H
#define RECORDINGFILE_H

#include "history/history.h"

#include <QString>

// A raw recording (one byte a sample, as --record writes it) read from disk
// in pieces as it is browsed, never in whole: a large one costs the memory
// of one piece, and a file cut short while open only ends the sweep early.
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
    // (which is looked at first and never opened for reading). The name is
    // the file's own bytes (as the command line gives it); a path as text is
    // encoded as the system encodes file names.
    bool open(const QByteArray &fileName);
    bool open(const QString &path);
    // The name as shown, and as opened.
    QString path() const { return m_path; }
    QByteArray fileName() const { return m_fileName; }
    Fault fault() const { return m_fault; }
    // The system's words for an unreadable file (its errno).
    int errorNumber() const { return m_errno; }
    QString errorText() const;

    qint64 begin() const override { return 0; }
    qint64 end() const override { return m_size; }
    QByteArrayView piece(qint64 offset, qint64 count) const override;
    // Read from the disk as asked, not as a piece.
    qint64 copy(qint64 offset, qint64 count, quint8 *into) const override;

private:
    bool fail(Fault fault, int error = 0);

    // Read at once from the disk: sweeps take a screen at a time, and the
    // screens of a browse lie together.
    static constexpr qint64 PieceBytes = 256 * 1024;

    QByteArray m_fileName;
    QString m_path;
    Fault m_fault = Fault::None;
    int m_errno = 0;
    int m_fd = -1;
    qint64 m_size = 0;
    mutable QByteArray m_piece;
    mutable qint64 m_pieceStart = 0;
};

#endif // RECORDINGFILE_H
