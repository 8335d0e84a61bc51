#ifndef SMALLDISK_H
#define SMALLDISK_H

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

// A tmpfs of a few kilobytes on a temporary folder: a disk that really
// fills. Open to every user (mode 1777), so a program run as an ordinary
// user writes there too. Mounting needs root; error() says why it failed.
class SmallDisk
{
public:
    explicit SmallDisk(int kilobytes = 64)
    {
        if (!m_dir.isValid()) {
            m_error = QStringLiteral("no temporary folder");
            return;
        }
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=1777";
        if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    options.constData()) != 0) {
            m_error = QStringLiteral("mount -t tmpfs -o %1: %2")
                              .arg(QString::fromLatin1(options), QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        m_mounted = true;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool isValid() const { return m_mounted; }
    QString error() const { return m_error; }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    // Takes every byte still free with a file of its own; true once the
    // disk refuses more (ENOSPC).
    bool fill()
    {
        const int fd = ::open(QFile::encodeName(filePath(QStringLiteral("filler"))).constData(),
                              O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const QByteArray block(4096, 'f');
        for (;;) {
            const ssize_t n = ::write(fd, block.constData(), size_t(block.size()));
            if (n > 0)
                continue;
            const bool full = n < 0 && errno == ENOSPC;
            if (n < 0 && errno == EINTR)
                continue;
            // Smaller pieces for the last page.
            if (full && ::write(fd, "f", 1) == 1)
                continue;
            ::close(fd);
            return full;
        }
    }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_error;
};

#endif // SMALLDISK_H
