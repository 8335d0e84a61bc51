/*
 * Mounts a size-limited tmpfs over a temporary folder, fills it on request and detaches it at the
 * end. A failed mount only records its error and leaves path() naming the plain folder, so
 * isMounted() must be checked before fill(), which would otherwise write to the ordinary disk.
 */
#include "support/smalldisk.h"

#include <QByteArray>
#include <QFile>

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>

SmallDisk::SmallDisk(int kilobytes)
{
    const QByteArray where = QFile::encodeName(m_dir.path());
    const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=1777";
    if (::mount("tmpfs", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) == 0)
        m_mounted = true;
    else
        m_error = QStringLiteral("mount -t tmpfs -o %1: %2")
                          .arg(QString::fromLatin1(options), QString::fromLocal8Bit(std::strerror(errno)));
}

SmallDisk::~SmallDisk()
{
    // MNT_DETACH succeeds even with files still open there; m_dir is destroyed afterwards.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

bool SmallDisk::fill(qint64 leaveBytes)
{
    const QByteArray filler = QFile::encodeName(filePath(QStringLiteral(".filler")));
    const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const QByteArray block(4096, 'f');
    qint64 written = 0;
    for (;;) {
        const ssize_t n = ::write(fd, block.constData(), std::size_t(block.size()));
        if (n <= 0)
            break;
        written += n;
    }
    // errno is read here because ftruncate() and close() may overwrite it.
    const bool full = errno == ENOSPC;
    const qint64 kept = qMax<qint64>(0, written - leaveBytes);
    const bool freed = ::ftruncate(fd, kept) == 0;
    ::close(fd);
    return full && freed;
}
