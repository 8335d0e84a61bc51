#include "acquisition/recordingfile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

RecordingFile::~RecordingFile()
{
    if (m_map)
        ::munmap(const_cast<char *>(m_map), std::size_t(m_size));
}

bool RecordingFile::fail(Fault fault, int error)
{
    m_fault = fault;
    m_errno = error;
    return false;
}

bool RecordingFile::open(const QString &path)
{
    m_path = path;
    const QByteArray name = QFile::encodeName(path);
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
    void *map = ::mmap(nullptr, std::size_t(status.st_size), PROT_READ, MAP_SHARED, fd, 0);
    const int mapError = errno;
    ::close(fd);
    if (map == MAP_FAILED)
        return fail(Fault::Unreadable, mapError);
    // Swept from its start to its end, and only once each time.
    ::madvise(map, std::size_t(status.st_size), MADV_SEQUENTIAL);
    m_map = static_cast<const char *>(map);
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
    if (!m_map || offset < 0 || offset >= m_size || count <= 0)
        return {};
    return QByteArrayView(m_map + offset, std::min(count, m_size - offset));
}
