/*
 * Results are kept between runs in one file each, checked by digests. value() gives a result back
 * only when the magic line, the key's digest and the value's own digest all match what keep()
 * wrote. fileStamps() and subfolders() turn the state of files and folders into bytes and lists
 * that a key can be made from.
 */
#include "app/startupcache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <algorithm>

#include <dirent.h>
#include <sys/stat.h>

namespace {

constexpr char Magic[] = "Quorvel start-up cache 1\n";
// A result is a few numbers or a few icons; anything larger is not one.
constexpr qint64 LargestFile = 8 << 20;

QByteArray digest(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

} // namespace

QString StartupCache::defaultFolder()
{
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    // XDG base directories: a relative path is not one, and is ignored.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.cache");
    return base + QStringLiteral("/Quorvel");
}

std::optional<QByteArray> StartupCache::value(const QString &name, const QByteArray &key) const
{
    QFile file(m_folder + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly) || file.size() > LargestFile)
        return std::nullopt;
    const QByteArray content = file.readAll();
    // The magic line, the key's digest, the value's digest, the value.
    const QByteArray magic(Magic);
    // Each digest is 64 hex digits and a newline, 65 bytes. With the 25 bytes of the magic line
    // the value starts at byte 155.
    const qsizetype head = magic.size() + 2 * 65;
    // The length is tested first, as the indexing below relies on it. A file of exactly 155 bytes
    // holds an empty value and can still pass.
    if (content.size() < head || !content.startsWith(magic))
        return std::nullopt;
    const QByteArray keyDigest = content.mid(magic.size(), 64);
    const QByteArray valueDigest = content.mid(magic.size() + 65, 64);
    if (content[magic.size() + 64] != '\n' || content[head - 1] != '\n' || keyDigest != digest(key))
        return std::nullopt;
    QByteArray kept = content.mid(head);
    if (valueDigest != digest(kept))
        return std::nullopt;
    return kept;
}

bool StartupCache::keep(const QString &name, const QByteArray &key, const QByteArray &value) const
{
    if (!QDir().mkpath(m_folder))
        return false;
    // QSaveFile writes to a temporary file and puts it in place at commit(), which also fails if
    // an earlier write did. The writes below therefore need no checks, and a failure leaves the
    // previous file as it was.
    QSaveFile file(m_folder + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(Magic);
    file.write(digest(key) + '\n');
    file.write(digest(value) + '\n');
    file.write(value);
    return file.commit();
}

QByteArray fileStamps(const QStringList &paths)
{
    QByteArray stamps;
    for (const QString &path : paths) {
        const QByteArray name = QFile::encodeName(path);
        struct stat info {};
        // A 42-byte file at /a with inode 7, changed at 100 s and 5 ns, gives "/a 100.5 42 7"; a
        // path that stat fails on gives "/a -". The inode shows a file replaced by another of the
        // same size and time.
        stamps += name + ' ';
        if (::stat(name.constData(), &info) == 0)
            stamps += QByteArray::number(qint64(info.st_mtim.tv_sec)) + '.' + QByteArray::number(qint64(info.st_mtim.tv_nsec))
                    + ' ' + QByteArray::number(qint64(info.st_size)) + ' ' + QByteArray::number(quint64(info.st_ino));
        else
            stamps += '-';
        stamps += '\n';
    }
    return stamps;
}

QStringList subfolders(const QString &folder)
{
    // readdir's types, without a QFileInfo per entry: this runs before the
    // window is up, over every folder of the icon themes.
    QStringList names;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        // Some file systems give no type, and a link's type is only that it is a link. stat()
        // follows the link, so a link to a folder counts and a dangling one does not.
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat info {};
            isFolder = ::stat(QFile::encodeName(folder + QLatin1Char('/')).append(name).constData(), &info) == 0
                    && S_ISDIR(info.st_mode);
        }
        if (isFolder)
            names << QFile::decodeName(name);
    }
    ::closedir(dir);
    // readdir() promises no order; sorting gives the same list for the same folders.
    std::sort(names.begin(), names.end());
    return names;
}
