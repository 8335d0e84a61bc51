#ifndef SMALLDISK_H
#define SMALLDISK_H

#include <QString>
#include <QTemporaryDir>

// A tmpfs of a few kilobytes mounted on a temporary folder: a disk that
// really fills. Open to every user (mode 1777), so a program run as an
// ordinary user writes there too. Mounting needs root; where it fails,
// isMounted() is false and errorText() says why.
class SmallDisk
{
public:
    explicit SmallDisk(int kilobytes = 64);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool isMounted() const { return m_mounted; }
    QString errorText() const { return m_error; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    // Fills what is free with a file of its own, then frees about
    // leaveBytes of it (rounded to the disk's 4 KB pages).
    bool fill(qint64 leaveBytes = 0);

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_error;
};

#endif // SMALLDISK_H
