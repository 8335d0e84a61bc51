#include "history/recordingfile.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

RecordingFile::~RecordingFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool RecordingFile::fail(Fault fault, int error)
{
    m_fault = fault;
    m_errno = error;
    return false;
}

bool RecordingFile::open(const QString &path)
{
    return open(QFile::encodeName(path));
}

bool RecordingFile::open(const QByteArray &fileName)
{
    m_fileName = fileName;
    m_path = QFile::decodeName(fileName);
    const QByteArray &name = m_fileName;
    // A FIFO or a device is refused before it is opened: opening either may
    // wait for a writer or move a port's control lines.
    struct stat status = {};
    if (::stat(name.constData(), &status) != 0)
        return fail(Fault::Unreadable, errno);
    if (!S_ISREG(status.st_mode))
        return fail(Fault::NotRegular);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return fail(Fault::Unreadable, errno);
    // What was opened is looked at again: the name may have changed hands.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return fail(Fault::NotRegular);
    }
    if (status.st_size == 0) {
        ::close(fd);
        return fail(Fault::Empty);
    }
    // A file that cannot be read gives its reason now, not half-way.
    char first = 0;
    if (::pread(fd, &first, 1, 0) != 1) {
        const int readError = errno;
        ::close(fd);
        return fail(Fault::Unreadable, readError);
    }
    // Swept from its start to its end.
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    m_fd = fd;
    m_size = status.st_size;
    return true;
}

QString RecordingFile::errorText() const
{
    switch (m_fault) {
    case Fault::None:
        return {};
    case Fault::Unreadable:
        return qt_error_string(m_errno);
    case Fault::Empty:
        return QStringLiteral("Empty file");
    case Fault::NotRegular:
        return QStringLiteral("Not a regular file");
    }
    return {};
}

QByteArrayView RecordingFile::piece(qint64 offset, qint64 count) const
{
    if (m_fd < 0 || offset < 0 || offset >= m_size || count <= 0)
        return {};
    if (offset < m_pieceStart || offset >= m_pieceStart + m_piece.size()) {
        m_piece.resize(std::min(PieceBytes, m_size - offset));
        const ssize_t got = ::pread(m_fd, m_piece.data(), std::size_t(m_piece.size()), offset);
        // A file cut short (or failing) since it was opened ends here.
        m_piece.resize(got > 0 ? qsizetype(got) : 0);
        m_pieceStart = offset;
        if (m_piece.isEmpty())
            return {};
    }
    const qint64 at = offset - m_pieceStart;
    return QByteArrayView(m_piece).sliced(at, std::min(count, qint64(m_piece.size()) - at));
}

qint64 RecordingFile::copy(qint64 offset, qint64 count, quint8 *into) const
{
    if (m_fd < 0 || offset < 0 || offset >= m_size || count <= 0)
        return 0;
    // What the piece holds already costs no read.
    if (offset >= m_pieceStart && offset + count <= m_pieceStart + m_piece.size()) {
        std::memcpy(into, m_piece.constData() + (offset - m_pieceStart), std::size_t(count));
        return count;
    }
    const ssize_t got = ::pread(m_fd, into, std::size_t(std::min(count, m_size - offset)), offset);
    return got > 0 ? qint64(got) : 0;
}
