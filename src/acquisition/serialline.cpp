#include "acquisition/serialline.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace {

struct LineSettings
{
    speed_t speed = B9600;
    tcflag_t parity = 0; // PARENB, PARODD and CMSPAR bits
    tcflag_t dataBits = CS8;
    bool twoStopBits = false;
};

std::optional<speed_t> speedFor(int baud)
{
    static constexpr std::array<std::pair<int, speed_t>, 30> speeds{{
        {50, B50},         {75, B75},         {110, B110},       {134, B134},
        {150, B150},       {200, B200},       {300, B300},       {600, B600},
        {1200, B1200},     {1800, B1800},     {2400, B2400},     {4800, B4800},
        {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
        {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
        {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000},
        {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
        {3500000, B3500000}, {4000000, B4000000},
    }};
    for (const auto &[rate, speed] : speeds)
        if (rate == baud)
            return speed;
    return std::nullopt;
}

std::optional<LineSettings> parseSettings(const QString &text)
{
    const QStringList fields = text.split(QLatin1Char(','));
    if (fields.size() != 4)
        return std::nullopt;

    LineSettings line;
    bool ok = false;
    const std::optional<speed_t> speed = speedFor(fields[0].trimmed().toInt(&ok));
    if (!ok || !speed)
        return std::nullopt;
    line.speed = *speed;

    const QString parity = fields[1].trimmed().toLower();
    if (parity == QLatin1String("n"))
        line.parity = 0;
    else if (parity == QLatin1String("e"))
        line.parity = PARENB;
    else if (parity == QLatin1String("o"))
        line.parity = PARENB | PARODD;
    else if (parity == QLatin1String("m"))
        line.parity = PARENB | PARODD | CMSPAR;
    else if (parity == QLatin1String("s"))
        line.parity = PARENB | CMSPAR;
    else
        return std::nullopt;

    const int dataBits = fields[2].trimmed().toInt(&ok);
    static constexpr tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    if (!ok || dataBits < 5 || dataBits > 8)
        return std::nullopt;
    line.dataBits = sizes[dataBits - 5];

    const QString stopBits = fields[3].trimmed();
    if (stopBits == QLatin1String("1")) {
        line.twoStopBits = false;
    } else if (stopBits == QLatin1String("2")) {
        line.twoStopBits = true;
    } else if (stopBits == QLatin1String("1.5") && dataBits == 5) {
        // termios has no 1.5: a UART sends the "two stop bits" setting as one
        // and a half when the word is 5 bits long.
        line.twoStopBits = true;
    } else {
        return std::nullopt;
    }
    return line;
}

// Raw both ways, no flow control, reads that wait for one byte (so that a
// non-blocking read of nothing is EAGAIN, never a 0 that looks like a
// hang-up).
int applySettings(int fd, const LineSettings &line)
{
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        return errno;
    ::cfmakeraw(&tio);
    tio.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | PARMRK);
    tio.c_iflag |= IGNBRK;
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    tio.c_cflag |= CLOCAL | CREAD | line.dataBits | line.parity | (line.twoStopBits ? CSTOPB : 0);
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, line.speed);
    ::cfsetospeed(&tio, line.speed);
    return ::tcsetattr(fd, TCSANOW, &tio) == 0 ? 0 : errno;
}

QString systemText(int error)
{
    return QString::fromLocal8Bit(::strerror(error));
}

const QString invalidSettingsText = QStringLiteral("Invalid settings");
const QString inUseText = QStringLiteral("in use by another program");
const QString notSerialText = QStringLiteral("not a serial device");
const QString masterText = QStringLiteral("pseudo-terminal master, not a serial line");
const QString ownTerminalText = QStringLiteral("this program's own terminal");
const QString deviceGoneText = QStringLiteral("Device disappeared from the system");

constexpr int ReadChunk = 64 * 1024;
constexpr qint64 DeliveryBudgetNs = 4'000'000;
constexpr int StallMs = 2000;
constexpr int CloseDrainMs = 200;

// An open line, as the process's end must leave it should the process end
// without closing it: exit() from anywhere, such as Qt's when the X server
// goes away at the end of a desktop session. Plain data, so nothing of Qt
// is needed then.
struct LineAtExit
{
    int fd = -1;
    std::string lockPath;
    std::string lastWords;
    pid_t owner = ::getpid(); // a forked child that exits leaves the line alone
};

std::map<const SerialLine *, LineAtExit> &linesAtExit();

// The monotonic clock; plain, so that it also serves at the process's end.
timespec monotonicNow()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

qint64 msSince(const timespec &start)
{
    const timespec now = monotonicNow();
    return qint64(now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1'000'000;
}

// Writes bytes to a non-blocking line, waiting in poll() while it is full,
// until all are taken, the line hangs up or fails, or withinMs have passed
// since start; how many were written.
std::size_t writeWithin(int fd, const char *bytes, std::size_t size, const timespec &start, int withinMs)
{
    std::size_t sent = 0;
    while (sent < size) {
        const qint64 left = withinMs - msSince(start);
        if (left <= 0)
            break;
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, int(left)) <= 0)
            continue;
        if (p.revents & (POLLHUP | POLLERR | POLLNVAL))
            break;
        const ssize_t n = ::write(fd, bytes + sent, size - sent);
        if (n > 0)
            sent += std::size_t(n);
        else if (n < 0 && errno != EAGAIN && errno != EINTR)
            break;
    }
    return sent;
}

void endLinesAtExit()
{
    for (const auto &[line, left] : linesAtExit()) {
        if (left.owner != ::getpid())
            continue;
        // The last words get the same bounded time as at a close.
        writeWithin(left.fd, left.lastWords.data(), left.lastWords.size(), monotonicNow(), CloseDrainMs);
        if (!left.lockPath.empty())
            ::unlink(left.lockPath.c_str());
        ::close(left.fd);
    }
    linesAtExit().clear();
}

std::map<const SerialLine *, LineAtExit> &linesAtExit()
{
    static std::map<const SerialLine *, LineAtExit> lines;
    // Registered after the map is made, so it runs before the map goes.
    [[maybe_unused]] static const int registered = std::atexit(endLinesAtExit);
    return lines;
}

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

QByteArray lockDirectory()
{
    return QByteArrayLiteral("/var/lock");
}

// The conventional lock name: the device path below /dev with '/' as '_'
// (LCK..ttyUSB0, LCK..pts_4).
QByteArray lockFileFor(QByteArray path)
{
    if (path.startsWith("/dev/"))
        path = path.mid(5);
    path.replace('/', '_');
    return lockDirectory() + "/LCK.." + path;
}

// The process a lock file names, when it is alive; 0 when it names none or
// a dead one. Other serial programs write the pid alone, in ASCII.
pid_t liveLockHolder(const QByteArray &lockPath)
{
    const int fd = ::open(lockPath.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return 0;
    char text[64] = {};
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0)
        return 0;
    char *end = nullptr;
    const long pid = std::strtol(text, &end, 10);
    if (end == text || pid <= 0 || pid > INT_MAX)
        return 0;
    if (::kill(pid_t(pid), 0) == 0 || errno == EPERM)
        return pid_t(pid);
    return 0;
}

// The process holding an flock() on this device node, from the kernel's
// list of locks: reading it opens nothing, so the line itself is left
// alone. 0 when none holds one, -1 when the holder is not known.
pid_t flockHolder(const struct stat &node)
{
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return 0;
    // As the kernel writes it: major and minor in hex, the inode in decimal.
    char id[64] = {};
    std::snprintf(id, sizeof id, "%02x:%02x:%lu", major(node.st_dev), minor(node.st_dev),
                  static_cast<unsigned long>(node.st_ino));
    // "1: FLOCK  ADVISORY  WRITE 28282 00:1b:3 0 EOF"; a waiter has "->"
    // after the number.
    for (const QByteArray &line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 6 && fields[1] == "FLOCK" && fields[5] == id) {
            const qlonglong pid = fields[4].toLongLong();
            return pid > 0 && pid <= INT_MAX ? pid_t(pid) : -1;
        }
    }
    return 0;
}

QString inUseBy(pid_t holder)
{
    return holder > 0 ? inUseText + QStringLiteral(" (process %1)").arg(holder) : inUseText;
}

QByteArray processName()
{
    char exe[PATH_MAX] = {};
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return QByteArrayLiteral("quorvel");
    const QByteArray path(exe, n);
    return path.mid(path.lastIndexOf('/') + 1);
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

bool SerialLine::setLineSettings(const QString &text)
{
    const std::optional<LineSettings> line = parseSettings(text);
    if (!line) {
        m_errorText = invalidSettingsText;
        return false;
    }
    m_settings = text;
    if (isOpen()) {
        if (const int error = applySettings(m_fd, *line)) {
            m_errorText = systemText(error);
            return false;
        }
    }
    return true;
}

void SerialLine::setReceiveThreshold(int bytes)
{
    m_receiveThreshold = qMax(0, bytes);
    scheduleDelivery();
}

void SerialLine::setInBufferSize(int bytes)
{
    m_inBufferSize = qMax(0, bytes);
    updateReadNotifier();
}

bool SerialLine::open()
{
    if (isOpen())
        return true;
    // A loss not yet reported belongs to the previous connection.
    m_lossPending = false;
    m_errorText.clear();
    if (openLine()) {
        linesAtExit()[this] = {m_fd, m_lockPath.toStdString(), m_lastWords.toStdString()};
        return true;
    }
    closeLine();
    return false;
}

void SerialLine::setLastWords(const QByteArray &bytes)
{
    m_lastWords = bytes;
    const auto open = linesAtExit().find(this);
    if (open != linesAtExit().end())
        open->second.lastWords = bytes.toStdString();
}

bool SerialLine::openLine()
{
    const std::optional<LineSettings> line = parseSettings(m_settings);
    if (!line) {
        m_errorText = invalidSettingsText;
        return false;
    }
    if (m_path.isEmpty()) {
        m_errorText = systemText(ENOENT);
        return false;
    }

    // What the path is gets decided before anything opens it: opening a
    // terminal or a master has effects of its own.
    struct stat st{};
    if (::stat(m_path.constData(), &st) != 0) {
        m_errorText = systemText(errno);
        return false;
    }
    if (!S_ISCHR(st.st_mode)) {
        m_errorText = notSerialText;
        return false;
    }
    if (isPtyMasterNode(st.st_rdev)) {
        m_errorText = masterText;
        return false;
    }
    if (isOwnTerminal(st.st_rdev)) {
        m_errorText = ownTerminalText;
        return false;
    }
    char resolved[PATH_MAX];
    if (!::realpath(m_path.constData(), resolved)) {
        m_errorText = systemText(errno);
        return false;
    }
    const QByteArray realPath(resolved);
    // Another program's lock is honoured before the device is opened:
    // opening a serial port can already toggle its control lines.
    if (!checkLockFiles(realPath))
        return false;

    m_fd = ::open(m_path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        const int error = errno;
        m_errorText = error == EBUSY ? inUseText : systemText(error);
        return false;
    }
    struct stat opened{};
    if (::fstat(m_fd, &opened) != 0 || !S_ISCHR(opened.st_mode) || opened.st_rdev != st.st_rdev) {
        m_errorText = notSerialText;
        return false;
    }
    m_device = opened.st_rdev;
    int ptyNumber = 0;
    if (::ioctl(m_fd, TIOCGPTN, &ptyNumber) == 0) {
        m_errorText = masterText;
        return false;
    }
    termios tio{};
    if (::tcgetattr(m_fd, &tio) != 0) {
        m_errorText = notSerialText;
        return false;
    }
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        const pid_t holder = flockHolder(opened);
        m_errorText = inUseBy(holder == ::getpid() ? 0 : holder);
        return false;
    }
    if (!createLockFile(realPath))
        return false;

    if (const int error = applySettings(m_fd, *line)) {
        m_errorText = systemText(error);
        return false;
    }
    // Other non-root openers are refused while the line is in use.
    ::ioctl(m_fd, TIOCEXCL);
    applyModemLines();

    m_readNotifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    connect(m_readNotifier.get(), &QSocketNotifier::activated, this, &SerialLine::lineReadable);
    m_writeNotifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Write);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier.get(), &QSocketNotifier::activated, this, &SerialLine::writeToLine);
    return true;
}

bool SerialLine::checkLockFiles(const QByteArray &realPath)
{
    QList<QByteArray> names{lockFileFor(realPath)};
    // A program that names its lock after the path it was given.
    const QByteArray byPath = lockFileFor(m_path);
    if (byPath != names.first())
        names.append(byPath);
    for (const QByteArray &name : std::as_const(names)) {
        const pid_t holder = liveLockHolder(name);
        // Our own pid in a lock whose device is not locked by flock (checked
        // after opening) is a left-over of this process.
        if (holder != 0 && holder != ::getpid()) {
            m_errorText = inUseText + QStringLiteral(" (process %1)").arg(holder);
            return false;
        }
    }
    return true;
}

bool SerialLine::createLockFile(const QByteArray &realPath)
{
    if (::access(lockDirectory().constData(), W_OK) != 0)
        return true; // no lock directory to take part in; flock still holds
    const QByteArray name = lockFileFor(realPath);
    QByteArray text = QByteArray::number(::getpid()) + '\n' + processName() + '\n';
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) == 0)
        text += QByteArray(host) + '\n';

    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd >= 0) {
            const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size();
            ::close(fd);
            if (!written) {
                ::unlink(name.constData());
                m_errorText = systemText(EIO);
                return false;
            }
            m_lockPath = name;
            return true;
        }
        const int error = errno;
        if (error != EEXIST) {
            m_errorText = systemText(error);
            return false;
        }
        const pid_t holder = liveLockHolder(name);
        if (holder != 0 && holder != ::getpid()) {
            m_errorText = inUseText + QStringLiteral(" (process %1)").arg(holder);
            return false;
        }
        // Stale: its process is gone, or it is a left-over of this one.
        ::unlink(name.constData());
    }
    m_errorText = inUseText;
    return false;
}

void SerialLine::removeLockFile()
{
    if (m_lockPath.isEmpty())
        return;
    ::unlink(m_lockPath.constData());
    m_lockPath.clear();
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
    // Closing may put back the line's earlier settings on some drivers, so
    // the last command gets the rest of the time to leave the UART.
    int queued = 0;
    while (::ioctl(m_fd, TIOCOUTQ, &queued) == 0 && queued > 0 && msSince(start) < CloseDrainMs) {
        const timespec pause{0, 1'000'000};
        ::nanosleep(&pause, nullptr);
    }
    m_errorText.clear();
    closeLine();
}

void SerialLine::closeLine()
{
    linesAtExit().erase(this);
    m_readNotifier.reset();
    m_writeNotifier.reset();
    m_stallTimer.stop();
    m_gatherTimer.stop();
    m_readSinceGather = 0;
    m_in.clear();
    m_inHead = 0;
    m_out.clear();
    m_stallReported = false;
    // The lock goes while the descriptor still holds the device: once it is
    // closed the kernel may hand the same pseudo-terminal number to another
    // program, which must not find this lock.
    removeLockFile();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_device = 0;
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
        loseLine(systemText(error));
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
        if (m_inBufferSize > 0)
            room = qMin<qsizetype>(room, m_inBufferSize - bytesWaiting());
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
        loseLine(n == 0 || error == EIO ? deviceGoneText : systemText(error));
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
    if (!m_delivering && !m_deliveryPosted && isOpen() && m_receiveThreshold > 0
        && bytesWaiting() >= m_receiveThreshold)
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
    return ::stat(m_path.constData(), &st) != 0 || !S_ISCHR(st.st_mode) || st.st_rdev != m_device;
}

void SerialLine::updateReadNotifier()
{
    if (m_readNotifier)
        m_readNotifier->setEnabled(!m_gatherTimer.isActive()
                                   && (m_inBufferSize <= 0 || bytesWaiting() < m_inBufferSize));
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
    if (m_deliveryPosted || m_delivering || m_receiveThreshold <= 0 || !isOpen()
        || bytesWaiting() < m_receiveThreshold)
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
    while (isOpen() && m_receiveThreshold > 0 && clock.nsecsElapsed() < DeliveryBudgetNs) {
        if (bytesWaiting() < m_receiveThreshold) {
            // Take what the line has now rather than wait for the next turn,
            // when the last read suggests more is there.
            if (!m_moreMayWait)
                break;
            const qint64 before = bytesWaiting();
            readFromLine();
            if (!alive || bytesWaiting() == before || bytesWaiting() < m_receiveThreshold)
                break;
        }
        const qsizetype size = m_maxReadSize > 0 ? qMin<qsizetype>(bytesWaiting(), m_maxReadSize)
                                                 : bytesWaiting();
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

void SerialLine::loseLine(const QString &reason)
{
    if (!isOpen())
        return;
    closeLine();
    m_errorText = reason;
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

qint64 portHolder(const QByteArray &devicePath)
{
    // Lock files are named after the device itself and, by some programs,
    // after the path they were given.
    char resolved[PATH_MAX];
    const QByteArray realPath = ::realpath(devicePath.constData(), resolved) ? QByteArray(resolved) : devicePath;
    pid_t holder = liveLockHolder(lockFileFor(realPath));
    if (holder == 0 && realPath != devicePath)
        holder = liveLockHolder(lockFileFor(devicePath));
    struct stat node {};
    if (holder == 0 && ::stat(devicePath.constData(), &node) == 0 && S_ISCHR(node.st_mode))
        holder = flockHolder(node);
    return holder == ::getpid() ? 0 : holder;
}
