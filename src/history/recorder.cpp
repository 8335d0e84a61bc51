#include "history/recorder.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Worded as Qt words a file's errors, in Qt's own translation when one is
// installed.
Failure fileFailure(int error)
{
    Failure failure = Failure::system(error);
    failure.text = qt_error_string(error);
    return failure;
}

} // namespace

Recorder::~Recorder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool Recorder::open(const QString &path)
{
    return open(QFile::encodeName(path));
}

bool Recorder::open(const QByteArray &fileName)
{
    m_fileName = fileName;
    m_path = QFile::decodeName(fileName);
    const QByteArray &name = m_fileName;
    // Looked at first, so that a device given by mistake is never opened
    // (opening a serial port can already move its control lines).
    struct stat status = {};
    if (::stat(name.constData(), &status) == 0 && !S_ISREG(status.st_mode)) {
        m_failure = Failure::of(Failure::Kind::NotRegularFile);
        return false;
    }
    // Without blocking, so a FIFO put there since never waits for a reader;
    // what was opened is looked at again.
    const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        m_failure = errno == ENXIO ? Failure::of(Failure::Kind::NotRegularFile) : fileFailure(errno);
        return false;
    }
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        m_failure = Failure::of(Failure::Kind::NotRegularFile);
        return false;
    }
    m_fd = fd;
    return true;
}

bool Recorder::append(const QByteArray &bytes)
{
    if (m_failed)
        m_lost += bytes.size();
    if (m_fd < 0)
        return true;
    m_buffer += bytes;
    return m_buffer.size() < MaxHeld || flush();
}

bool Recorder::flush()
{
    if (m_fd < 0)
        return false;
    qsizetype written = 0;
    while (written < m_buffer.size()) {
        const ssize_t n = ::write(m_fd, m_buffer.constData() + written, size_t(m_buffer.size() - written));
        if (n > 0) {
            written += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // A write that would block fails too: the window must not wait.
            fail(n < 0 ? errno : ENOSPC, m_buffer.size() - written);
            return false;
        }
    }
    m_buffer.clear();
    return true;
}

void Recorder::fail(int error, qsizetype unwritten)
{
    m_failure = fileFailure(error);
    m_lost += unwritten;
    m_failed = true;
    m_buffer.clear();
    ::close(m_fd);
    m_fd = -1;
}
