#include "support/ptypair.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <cerrno>
#include <utility>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

PtyPair::PtyPair()
{
    char name[256] = {};
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0)
        return;
    // Raw on the device side too, so the test sees exactly the bytes sent.
    termios tio{};
    if (::tcgetattr(slave, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(slave, TCSANOW, &tio);
    }
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    m_master = master;
    m_slave = slave;
    m_slavePath = QString::fromLocal8Bit(name);
    // If the directory or the link fails, m_path stays empty and isValid() is false, although both
    // descriptors are open.
    if (m_dir.isValid()) {
        const QByteArray link = QFile::encodeName(m_dir.path()) + "/line";
        if (::symlink(name, link.constData()) == 0)
            m_path = link;
    }
}

PtyPair::~PtyPair()
{
    closeMaster();
}

bool PtyPair::write(const QByteArray &data)
{
    qsizetype done = 0;
    // The kernel may take part of the data, so done marks where the next write goes on.
    // Interrupted writes are simply repeated.
    while (m_master >= 0 && done < data.size()) {
        const ssize_t n = ::write(m_master, data.constData() + done, size_t(data.size() - done));
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{m_master, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else if (n < 0 && errno != EINTR) {
            return false;
        }
    }
    return done == data.size();
}

bool PtyPair::writeWhileTurning(const QByteArray &data, int timeoutMs)
{
    if (m_master < 0)
        return false;
    const int flags = ::fcntl(m_master, F_GETFL);
    ::fcntl(m_master, F_SETFL, flags | O_NONBLOCK);
    QElapsedTimer timer;
    timer.start();
    qsizetype done = 0;
    bool failed = false;
    while (done < data.size() && !failed) {
        const ssize_t n = ::write(m_master, data.constData() + done, size_t(data.size() - done));
        if (n > 0)
            done += n;
        else if ((n < 0 && errno != EAGAIN && errno != EINTR) || timer.elapsed() > timeoutMs)
            failed = true;
        else {
            // The event loop turns (once at least) until the program has
            // made room.
            QCoreApplication::processEvents();
            QTest::qWaitFor([this] {
                pollfd room{m_master, POLLOUT, 0};
                return ::poll(&room, 1, 0) > 0;
            }, int(std::max<qint64>(1, timeoutMs - timer.elapsed())));
        }
    }
    ::fcntl(m_master, F_SETFL, flags);
    if (failed)
        qWarning("PtyPair: %lld of %lld bytes taken", qint64(done), qint64(data.size()));
    return !failed;
}

QByteArray PtyPair::read(int minBytes, int timeoutMs)
{
    QByteArray result = std::exchange(m_early, QByteArray());
    QElapsedTimer timer;
    timer.start();
    while (m_master >= 0 && result.size() < minBytes) {
        const qint64 left = timeoutMs - timer.elapsed();
        if (left <= 0)
            break;
        pollfd p{m_master, POLLIN, 0};
        if (::poll(&p, 1, int(left)) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n > 0)
            result.append(buffer, n);
        else if (n < 0 && errno != EINTR && errno != EAGAIN)
            break;
    }
    return result;
}

QByteArray PtyPair::readAvailable()
{
    QByteArray result = std::exchange(m_early, QByteArray());
    while (m_master >= 0) {
        pollfd p{m_master, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0)
            break;
        char buffer[4096];
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n <= 0)
            break;
        result.append(buffer, n);
    }
    return result;
}

QByteArray PtyPair::readSentUntilNow(int timeoutMs)
{
    // Bytes no program sends; written through the test's own descriptor of
    // the slave, they reach the master after everything written before.
    static const QByteArray marker("\0quorvel-marker\xff", 17);
    if (m_slave < 0 || m_master < 0)
        return readAvailable();
    QByteArray result = std::exchange(m_early, QByteArray());
    const int flags = ::fcntl(m_slave, F_GETFL);
    ::fcntl(m_slave, F_SETFL, flags | O_NONBLOCK);
    QElapsedTimer timer;
    timer.start();
    qsizetype written = 0;
    qsizetype at = -1;
    bool failed = false;
    while (at < 0 && !failed && timer.elapsed() < timeoutMs) {
        if (written < marker.size()) {
            const ssize_t n = ::write(m_slave, marker.constData() + written, size_t(marker.size() - written));
            if (n > 0)
                written += n;
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                failed = true; // hung up: only what is there now
        }
        // Read meanwhile: a full line towards the device takes no marker.
        pollfd p{m_master, POLLIN, 0};
        if (::poll(&p, 1, 10) > 0) {
            char buffer[4096];
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n > 0)
                result.append(buffer, n);
            else if (n < 0 && errno != EINTR && errno != EAGAIN)
                failed = true;
        }
        if (written == marker.size())
            at = result.indexOf(marker);
    }
    ::fcntl(m_slave, F_SETFL, flags);
    if (at < 0) {
        qWarning("PtyPair: the marker written on the line did not come back within %d ms", timeoutMs);
        return result;
    }
    m_early = result.mid(at + marker.size());
    return result.left(at);
}

bool PtyPair::waitUntilTaken(int timeoutMs)
{
    if (m_slave < 0)
        return false;
    // The event loop turns meanwhile, for a program in this process.
    const int slave = m_slave;
    const bool taken = QTest::qWaitFor([slave] {
        pollfd p{slave, POLLIN, 0};
        return ::poll(&p, 1, 0) == 0;
    }, timeoutMs);
    if (!taken)
        qWarning("PtyPair: the program did not read what was sent within %d ms", timeoutMs);
    return taken;
}

void PtyPair::closeMaster()
{
    if (m_slave >= 0) {
        ::close(m_slave);
        // Lets the destructor call this again after a test has, without closing a number that has
        // since been given to another file.
        m_slave = -1;
    }
    if (m_master >= 0) {
        ::close(m_master);
        m_master = -1;
    }
}

bool PtyPair::hangUp()
{
    if (m_slave < 0) {
        errno = EBADF;
        return false;
    }
    return ::ioctl(m_slave, TIOCVHANGUP) == 0;
}

bool PtyPair::fillTowardsDevice()
{
    // What the device end's line discipline holds at most (N_TTY_BUF_SIZE,
    // one byte kept free): once it holds that, nothing on its way there
    // moves on any more, and no room comes back.
    constexpr int DeviceEndHolds = 4095;
    const int flags = ::fcntl(m_slave, F_GETFL);
    ::fcntl(m_slave, F_SETFL, flags | O_NONBLOCK);
    const QByteArray filler(4096, 'f');
    // Writes until the kernel takes no more; false on another error.
    const auto fill = [&] {
        qsizetype chunk = filler.size();
        for (;;) {
            const ssize_t n = ::write(m_slave, filler.constData(), size_t(chunk));
            if (n > 0)
                continue;
            if (n < 0 && errno != EAGAIN)
                return false;
            // Room for a few bytes may remain where a whole chunk did not fit.
            if (chunk == 1)
                return true;
            chunk = 1;
        }
    };
    bool ok = fill();
    // The kernel moves what is on its way into the device end's buffer in a
    // worker of its own, late on a busy machine, which then makes room: the
    // line is full for good once that buffer is, and what it made room for
    // is written too.
    QElapsedTimer timer;
    timer.start();
    int held = 0;
    while (ok && (::ioctl(m_master, FIONREAD, &held) != 0 || held < DeviceEndHolds)) {
        if (timer.elapsed() > 30000) {
            qWarning("PtyPair: the device end holds %d bytes, not %d", held, DeviceEndHolds);
            ok = false;
            break;
        }
        pollfd p{m_master, POLLIN, 0};
        ::poll(&p, 1, 1);
    }
    ok = ok && fill();
    ::fcntl(m_slave, F_SETFL, flags);
    return ok;
}
