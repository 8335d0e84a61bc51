#include "devices/pathwatcher.h"

#include <QFileInfo>
#include <QTimer>

#include <sys/stat.h>

PathEntry entryAt(const QByteArray &path)
{
    struct stat st{};
    if (::lstat(path.constData(), &st) != 0)
        return {};
    return {true, quint64(st.st_ino), qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

PathWatcher::PathWatcher(QObject *parent)
    : QObject(parent)
{
    connect(&m_folder, &QFileSystemWatcher::directoryChanged, this, &PathWatcher::look);
}

void PathWatcher::watch(const QByteArray &path, const PathEntry &opened)
{
    stop();
    m_path = path;
    m_seen = opened;
    m_folder.addPath(QFileInfo(QString::fromLocal8Bit(path)).absolutePath());
    // What came back before the watch began.
    QTimer::singleShot(0, this, &PathWatcher::look);
}

void PathWatcher::stop()
{
    m_path.clear();
    if (!m_folder.directories().isEmpty())
        m_folder.removePaths(m_folder.directories());
}

void PathWatcher::look()
{
    if (m_path.isEmpty())
        return;
    const PathEntry now = entryAt(m_path);
    if (now == m_seen)
        return;
    m_seen = now;
    // Through every symlink: a node of a character device, not yet a
    // dangling link or a file being written.
    struct stat st{};
    if (::stat(m_path.constData(), &st) == 0 && S_ISCHR(st.st_mode))
        emit present(m_path);
}
