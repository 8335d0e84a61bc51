#include "acquisition/serialline.h"

#include "acquisition/exitregistry.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace {

using Kind = Failure::Kind;

constexpr int ReadChunk = 64 * 1024;
constexpr qint64 DeliveryBudgetNs = 4'000'000;
constexpr int StallMs = 2000;

// The controlling terminal's device number, from /proc (0: none).
dev_t controllingTerminal()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // The command name may hold spaces and parentheses: fields follow the last ')'.
    const qsizetype end = text.lastIndexOf(')');
    if (end < 0)
        return 0;
    const QList<QByteArray> fields = text.mid(end + 2).split(' ');
    // state ppid pgrp session tty_nr
    if (fields.size() < 5)
        return 0;
    const unsigned ttyNr = fields[4].toUInt();
    if (ttyNr == 0)
        return 0;
    return ::makedev((ttyNr >> 8) & 0xfff, (ttyNr & 0xff) | ((ttyNr >> 12) & 0xfff00));
}

bool isOwnTerminal(dev_t device)
{
    // /dev/tty stands for whatever terminal the program has.
    if (::major(device) == 5 && ::minor(device) == 0)
        return true;
    if (device == controllingTerminal())
        return true;
    for (int fd = 0; fd <= 2; ++fd) {
        struct stat st{};
        if (::isatty(fd) && ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == device)
            return true;
    }
    return false;
}

bool isPtyMasterNode(dev_t device)
{
    // /dev/ptmx and every devpts "ptmx" (5, 2); the old BSD masters (major 2).
    return (::major(device) == 5 && ::minor(device) == 2) || ::major(device) == 2;
}

} // namespace

SerialLine::SerialLine(QObject *parent)
    : QObject(parent)
{
    // Precise: a coarse timer may fire a little early, before the owner's
    // next frame is due, and the bytes would wait a frame longer.
    m_gatherTimer.setSingleShot(true);
    m_gatherTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_gatherTimer, &QTimer::timeout, this, [this] {
        if (isOpen())
            lineReadable();
    });
    m_stallTimer.setSingleShot(true);
    m_stallTimer.setTimerType(Qt::PreciseTimer);
    m_stallTimer.setInterval(StallMs);
    connect(&m_stallTimer, &QTimer::timeout, this, [this] {
        if (!isOpen() || !sendPending() || m_stallReported)
            return;
        m_stallReported = true;
        emit sendStalled();
    });
}

SerialLine::~SerialLine()
{
    close();
}

void SerialLine::setDevicePath(const QByteArray &path)
{
    m_path = path;
}

QString SerialLine::displayName() const
{
    return QFile::decodeName(m_path);
}

void SerialLine::setRequestToSend(bool on)
{
    m_rts = on;
    applyModemLines();
}

void SerialLine::setDataTerminalReady(bool on)
{
    m_dtr = on;
    applyModemLines();
}

bool SerialLine::setLineSettings(const LineSettings &settings)
{
    if (!isLineSpeed(settings.baud)) {
        m_failure = Failure::of(Kind::InvalidSettings);
        return false;
    }
    m_settings = settings;
    if (isOpen()) {
        if (const int error = applyLineSettings(m_fd, m_settings)) {
            m_failure = Failure::system(error);
            return false;
        }
    }
    return true;
}

bool SerialLine::open()
{
    if (isOpen())
        return true;
    // A loss not yet reported belongs to the previous connection.
    m_lossPending = false;
    m_failure = Failure();
    if (openLine()) {
        LineAtExit left;
        left.fd = m_fd;
        left.lockPath = m_lock.path().toStdString();
        left.lastWords = m_lastWords.toStdString();
        left.exclusive = m_exclusive;
        left.restore = m_found.has_value();
        if (m_found)
            left.found = *m_found;
        exitregistry::enrol(this, std::move(left));
        return true;
    }
    closeLine();
    return false;
}

void SerialLine::setLastWords(const QByteArray &bytes)
{
    m_lastWords = bytes;
    exitregistry::setLastWords(this, bytes.toStdString());
}

bool SerialLine::openLine()
{
    if (m_path.isEmpty()) {
        m_failure = Failure::system(ENOENT);
        return false;
    }

    // The path is resolved once: the lock checked, the node opened and the
    // device compared are then one, even while a symlink changes.
    char resolved[PATH_MAX];
    if (!::realpath(m_path.constData(), resolved)) {
        m_failure = Failure::system(errno);
        return false;
    }
    const QByteArray realPath(resolved);
    // What the path is gets decided before anything opens it: opening a
    // terminal or a master has effects of its own.
    struct stat st{};
    if (::stat(realPath.constData(), &st) != 0) {
        m_failure = Failure::system(errno);
        return false;
    }
    if (!S_ISCHR(st.st_mode)) {
        m_failure = Failure::of(Kind::NotSerialDevice);
        return false;
    }
    if (isPtyMasterNode(st.st_rdev)) {
        m_failure = Failure::of(Kind::PtyMaster);
        return false;
    }
    if (isOwnTerminal(st.st_rdev)) {
        m_failure = Failure::of(Kind::OwnTerminal);
        return false;
    }
    // Another program's lock is honoured before the device is opened:
    // opening a serial port can already toggle its control lines.
    if (!PortLock::isFree(realPath, m_path, &m_failure))
        return false;

    m_fd = ::open(realPath.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        const int error = errno;
        m_failure = error == EBUSY ? Failure::inUse(0) : Failure::system(error);
        return false;
    }
    struct stat opened{};
    if (::fstat(m_fd, &opened) != 0 || !S_ISCHR(opened.st_mode)) {
        m_failure = Failure::of(Kind::NotSerialDevice);
        return false;
    }
    if (opened.st_rdev != st.st_rdev) {
        // Another node now stands at the name: its lock was never checked.
        m_failure = Failure::of(Kind::PathReplaced);
        return false;
    }
    m_device = opened.st_rdev;
    m_realPath = realPath;
    int ptyNumber = 0;
    if (::ioctl(m_fd, TIOCGPTN, &ptyNumber) == 0) {
        m_failure = Failure::of(Kind::PtyMaster);
        return false;
    }
    termios tio{};
    if (::tcgetattr(m_fd, &tio) != 0) {
        m_failure = Failure::of(Kind::NotSerialDevice);
        return false;
    }
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        const qint64 holder = flockHolder(opened);
        m_failure = Failure::inUse(holder == ::getpid() ? 0 : holder);
        return false;
    }
    if (!m_lock.take(realPath, &m_failure))
        return false;

    // Put back at every close, as the line was found.
    m_found = tio;
    if (const int error = applyLineSettings(m_fd, m_settings)) {
        m_failure = Failure::system(error);
        return false;
    }
    // What the device sent while no one listened is old news.
    ::tcflush(m_fd, TCIFLUSH);
    // Other non-root openers are refused while the line is in use.
    m_exclusive = ::ioctl(m_fd, TIOCEXCL) == 0;
    applyModemLines();

    m_readNotifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    connect(m_readNotifier.get(), &QSocketNotifier::activated, this, &SerialLine::lineReadable);
    m_writeNotifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Write);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier.get(), &QSocketNotifier::activated, this, &SerialLine::writeToLine);
    return true;
}

void SerialLine::close()
{
    if (!isOpen())
        return;
    m_lossPending = false;
    // What is still to send gets a bounded time; never an unbounded
    // tcdrain() on the event thread.
    const timespec start = monotonicNow();
    m_out.remove(0, qsizetype(writeWithin(m_fd, m_out.constData(), std::size_t(m_out.size()), start, CloseDrainMs)));
    // Putting the line's earlier settings back (and, on some drivers,
    // closing) would cut the last command off: it gets the rest of the time
    // to leave the UART.
    waitForDrain(m_fd, start, CloseDrainMs);
    m_failure = Failure();
    closeLine();
}

void SerialLine::closeLine()
{
    exitregistry::forget(this);
    m_readNotifier.reset();
    m_writeNotifier.reset();
    m_stallTimer.stop();
    m_gatherTimer.stop();
    m_readSinceGather = 0;
    m_in.clear();
    m_inHead = 0;
    m_out.clear();
    m_stallReported = false;
    // Handed back while the lock still stands, so that the program that
    // takes the port next does not get these settings over its own.
    if (m_fd >= 0)
        handBack(m_fd, m_exclusive, m_found ? &*m_found : nullptr);
    m_exclusive = false;
    m_found.reset();
    // The lock goes while the descriptor still holds the device: once it is
    // closed the kernel may hand the same pseudo-terminal number to another
    // program, which must not find this lock.
    m_lock.release();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_device = 0;
    m_realPath.clear();
}

void SerialLine::send(const QByteArray &bytes)
{
    if (!isOpen() || bytes.isEmpty())
        return;
    const bool wasWaiting = sendPending();
    m_out += bytes;
    if (!wasWaiting)
        writeToLine();
}

void SerialLine::writeToLine()
{
    while (isOpen() && !m_out.isEmpty()) {
        const ssize_t n = ::write(m_fd, m_out.constData(), size_t(m_out.size()));
        if (n > 0) {
            m_out.remove(0, n);
            m_stallTimer.stop();
            m_stallReported = false;
            continue;
        }
        const int error = n < 0 ? errno : EAGAIN;
        if (error == EINTR)
            continue;
        if (error == EAGAIN || !lineIsGone(error))
            break; // the device is not reading: wait for room
        loseLine(Failure::system(error));
        return;
    }
    if (!isOpen())
        return;
    m_writeNotifier->setEnabled(!m_out.isEmpty());
    if (m_out.isEmpty())
        m_stallTimer.stop();
    else if (!m_stallTimer.isActive())
        m_stallTimer.start();
}

void SerialLine::readFromLine()
{
    while (isOpen()) {
        qsizetype room = ReadChunk;
        room = qMin<qsizetype>(room, InBufferSize - bytesWaiting());
        if (room <= 0)
            break;
        if (m_inHead > 0 && m_inHead >= m_in.size() / 2) {
            m_in.remove(0, m_inHead);
            m_inHead = 0;
        }
        const qsizetype old = m_in.size();
        m_in.resize(old + room);
        const ssize_t n = ::read(m_fd, m_in.data() + old, size_t(room));
        const ssize_t got = qMax<ssize_t>(n, 0);
        m_in.resize(old + got);
        m_readSinceGather += got;
        m_moreMayWait = n == room;
        if (n == room)
            continue; // more may be waiting
        if (n > 0)
            break;
        const int error = n < 0 ? errno : 0;
        if (error == EINTR)
            continue;
        // Nothing to read: another reader took the bytes, or someone flushed
        // the line. Only a hang-up or a vanished device is a loss.
        if (error == EAGAIN || !lineIsGone(error))
            break;
        loseLine(n == 0 || error == EIO ? Failure::of(Kind::DeviceGone) : Failure::system(error));
        return;
    }
    updateReadNotifier();
}

void SerialLine::lineReadable()
{
    readFromLine();
    // Called from the event loop itself, so the bytes can go out at once
    // rather than one more turn later; a delivery under way (its handler
    // spinning a loop of its own) takes them when it goes on.
    if (!m_delivering && !m_deliveryPosted && isOpen() && bytesWaiting() > 0)
        deliver();
    else
        scheduleDelivery();
}

bool SerialLine::lineIsGone(int error) const
{
    if (!isOpen() || error == EIO || error == ENXIO || error == ENODEV)
        return true;
    pollfd p{m_fd, POLLIN | POLLOUT, 0};
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLNVAL)))
        return true;
    struct stat st{};
    return ::stat(m_realPath.constData(), &st) != 0 || !S_ISCHR(st.st_mode) || st.st_rdev != m_device;
}

void SerialLine::updateReadNotifier()
{
    if (m_readNotifier)
        m_readNotifier->setEnabled(!m_gatherTimer.isActive()
                                   && bytesWaiting() < InBufferSize);
}

void SerialLine::gatherFor(int ms)
{
    const bool slow = m_readSinceGather <= GatherLimit && !m_moreMayWait;
    m_readSinceGather = 0;
    if (!m_readNotifier || !slow || ms <= 0)
        return;
    m_gatherTimer.start(ms);
    updateReadNotifier();
}

void SerialLine::applyModemLines()
{
    if (!isOpen())
        return;
    // A pseudo-terminal refuses both (ENOTTY); the line stays usable.
    const int rts = TIOCM_RTS;
    const int dtr = TIOCM_DTR;
    ::ioctl(m_fd, m_rts ? TIOCMBIS : TIOCMBIC, &rts);
    ::ioctl(m_fd, m_dtr ? TIOCMBIS : TIOCMBIC, &dtr);
}

void SerialLine::scheduleDelivery()
{
    // While a handler runs (it may spin an event loop of its own) nothing is
    // posted: the running delivery looks again once the handler returns.
    if (m_deliveryPosted || m_delivering || !isOpen() || bytesWaiting() == 0)
        return;
    m_deliveryPosted = true;
    QMetaObject::invokeMethod(this, &SerialLine::deliver, Qt::QueuedConnection);
}

void SerialLine::deliver()
{
    m_deliveryPosted = false;
    if (m_delivering)
        return;
    // Several chunks per turn while bytes wait, but only for a few
    // milliseconds, so that a click is still answered under a flood.
    QElapsedTimer clock;
    clock.start();
    const QPointer<SerialLine> alive(this);
    while (isOpen() && clock.nsecsElapsed() < DeliveryBudgetNs) {
        if (bytesWaiting() == 0) {
            // Take what the line has now rather than wait for the next turn,
            // when the last read suggests more is there.
            if (!m_moreMayWait)
                break;
            const qint64 before = bytesWaiting();
            readFromLine();
            if (!alive || bytesWaiting() == before)
                break;
        }
        const qsizetype size = qMin<qsizetype>(bytesWaiting(), MaxChunk);
        const QByteArray chunk = m_in.mid(m_inHead, size);
        m_inHead += size;
        if (m_inHead == m_in.size()) {
            m_in.resize(0); // keeps the allocation for the next read
            m_inHead = 0;
        }
        updateReadNotifier();
        m_delivering = true;
        emit received(chunk);
        if (!alive)
            return;
        m_delivering = false;
    }
    if (!alive)
        return;
    scheduleDelivery();
}

void SerialLine::loseLine(const Failure &reason)
{
    if (!isOpen())
        return;
    closeLine();
    m_failure = reason;
    if (m_lossPending)
        return;
    m_lossPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_lossPending)
                return;
            m_lossPending = false;
            emit deviceLost();
        },
        Qt::QueuedConnection);
}
