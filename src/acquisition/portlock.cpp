#include "acquisition/portlock.h"

#include <QFile>
#include <QList>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

QByteArray lockDirectory()
{
    return QByteArrayLiteral("/var/lock");
}

// The conventional lock name: the device path below /dev with '/' as '_'.
QByteArray lockFileFor(QByteArray path)
{
    if (path.startsWith("/dev/"))
        path = path.mid(5);
    path.replace('/', '_');
    return lockDirectory() + "/LCK.." + path;
}

// The pid a lock file's text holds; 0 when none. Other serial programs write
// it in ASCII; older ones wrote it as a 4-byte binary number, whose high
// byte is 0 for any pid the kernel hands out, so a NUL tells it from text.
long pidIn(const char *text, ssize_t size)
{
    if (size == 4 && std::memchr(text, 0, 4)) {
        qint32 pid = 0;
        std::memcpy(&pid, text, sizeof pid);
        return pid;
    }
    char *end = nullptr;
    const long pid = std::strtol(text, &end, 10);
    return end == text ? 0 : pid;
}

// The process a lock file names, when it is alive; 0 when it names none or
// a dead one.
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
    const long pid = pidIn(text, n);
    if (pid <= 0 || pid > INT_MAX)
        return 0;
    if (::kill(pid_t(pid), 0) == 0 || errno == EPERM)
        return pid_t(pid);
    return 0;
}

QString userName(uid_t uid)
{
    passwd entry{};
    passwd *found = nullptr;
    char buffer[1024];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

// Why a stale lock file stays: in the sticky lock directory only its owner
// (or root) may remove it.
Failure cannotRemove(const QByteArray &name, int error)
{
    struct stat st{};
    const QString owner = ::lstat(name.constData(), &st) == 0 ? userName(st.st_uid) : QStringLiteral("?");
    return Failure::staleLockKept(QFile::decodeName(name), owner, error);
}

// Something else stands where the lock file goes.
bool isOtherThanLockFile(const QByteArray &name, Failure *why)
{
    struct stat st{};
    if (::lstat(name.constData(), &st) != 0 || S_ISREG(st.st_mode))
        return false;
    *why = S_ISDIR(st.st_mode) ? Failure::lockPathIsFolder(QFile::decodeName(name))
                               : Failure::lockPathTaken(QFile::decodeName(name));
    return true;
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

bool PortLock::isFree(const QByteArray &realPath, const QByteArray &givenPath, Failure *why)
{
    QList<QByteArray> names{lockFileFor(realPath)};
    // A program that names its lock after the path it was given.
    const QByteArray byPath = lockFileFor(givenPath);
    if (byPath != names.first())
        names.append(byPath);
    if (isOtherThanLockFile(names.first(), why))
        return false;
    for (const QByteArray &name : std::as_const(names)) {
        const pid_t holder = liveLockHolder(name);
        // Our own pid in a lock whose device is not locked by flock (checked
        // after opening) is a left-over of this process.
        if (holder != 0 && holder != ::getpid()) {
            *why = Failure::inUse(holder);
            return false;
        }
    }
    return true;
}

bool PortLock::take(const QByteArray &realPath, Failure *why)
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
                *why = Failure::system(EIO);
                return false;
            }
            m_path = name;
            return true;
        }
        const int error = errno;
        if (error != EEXIST) {
            *why = Failure::system(error);
            return false;
        }
        if (isOtherThanLockFile(name, why))
            return false;
        const pid_t holder = liveLockHolder(name);
        if (holder != 0 && holder != ::getpid()) {
            *why = Failure::inUse(holder);
            return false;
        }
        // Stale: its process is gone, or it is a left-over of this one.
        if (::unlink(name.constData()) != 0 && errno != ENOENT) {
            *why = cannotRemove(name, errno);
            return false;
        }
    }
    *why = Failure::inUse(0);
    return false;
}

void PortLock::release()
{
    if (m_path.isEmpty())
        return;
    ::unlink(m_path.constData());
    m_path.clear();
}

qint64 flockHolder(const struct stat &node)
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
        holder = pid_t(flockHolder(node));
    return holder == ::getpid() ? 0 : holder;
}
