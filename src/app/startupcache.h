#ifndef STARTUPCACHE_H
#define STARTUPCACHE_H

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// What start-up works out that stays the same while what it was worked out
// from does (the fonts, the screen, the texts): one file per result in a
// folder, each holding the key it was kept for. A folder that cannot be
// read or written, or a damaged file, only means working it out again.
class StartupCache
{
public:
    // $XDG_CACHE_HOME/Quorvel, ~/.cache/Quorvel when it is not set.
    static QString defaultFolder();

    explicit StartupCache(const QString &folder = defaultFolder()) : m_folder(folder) {}

    QString folder() const { return m_folder; }
    // The value kept under name for this key; nothing when none is, it was
    // kept for another key or the file is damaged.
    std::optional<QByteArray> value(const QString &name, const QByteArray &key) const;
    // False when it could not be kept.
    bool keep(const QString &name, const QByteArray &key, const QByteArray &value) const;

private:
    QString m_folder;
};

// A line per path, its modification time and size, or "-" where there is
// nothing: a key that changes when a file or folder does.
QByteArray fileStamps(const QStringList &paths);

// The folders in folder, by name; none when it cannot be read.
QStringList subfolders(const QString &folder);

#endif // STARTUPCACHE_H
