#ifndef PATHWATCHER_H
#define PATHWATCHER_H

#include <QByteArray>
#include <QFileSystemWatcher>
#include <QObject>

// Which file stands at a path itself (a symlink is not followed): a new one
// differs even where it has the same name.
struct PathEntry
{
    bool exists = false;
    quint64 inode = 0;
    qint64 changedNs = 0;

    bool operator==(const PathEntry &other) const
    {
        return exists == other.exists && inode == other.inode && changedNs == other.changedNs;
    }
    bool operator!=(const PathEntry &other) const { return !(*this == other); }
};

PathEntry entryAt(const QByteArray &path);

// Says when a device is back at a path for a device nothing reports (a
// pseudo-terminal behind a symlink): the path's folder is watched, not
// polled, and each change there that leaves a new entry at the path, one
// that leads to a character device, is a return.
class PathWatcher : public QObject
{
    Q_OBJECT

public:
    explicit PathWatcher(QObject *parent = nullptr);

    // Watches from now on; the entry that stood at the path when the device
    // was opened is no return, though one that replaced it meanwhile is
    // (said from the event loop).
    void watch(const QByteArray &path, const PathEntry &opened);
    void stop();
    bool isWatching() const { return !m_path.isEmpty(); }

signals:
    void present(const QByteArray &path);

private:
    void look();

    QFileSystemWatcher m_folder;
    QByteArray m_path;
    PathEntry m_seen;
};

#endif // PATHWATCHER_H
