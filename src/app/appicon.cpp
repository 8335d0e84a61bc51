#include "app/appicon.h"

#include "app/settingskeys.h"
#include "app/startupcache.h"

#include <QDataStream>
#include <QIODevice>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace {

// The desktop entry's and the AppStream component's id, and the icon's name.
const QString IconName = QLatin1String(settingskeys::ApplicationId);
const QString IconCacheName = QStringLiteral("appicon");
// Kept instead of the theme's images when the theme has no icon of that name.
const QByteArray NotThemed = "built-in";

QIcon builtInIcon()
{
    QIcon builtIn;
    for (const int size : {16, 32, 48, 64, 128, 256})
        builtIn.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
    return builtIn;
}

// The theme's icon as images, one per size it has.
QByteArray imagesOf(const QIcon &icon)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    QList<QSize> sizes = icon.availableSizes();
    // A scalable icon, at the sizes the program's own comes in.
    if (sizes.isEmpty())
        sizes = {{16, 16}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}};
    out << qint32(sizes.size());
    for (const QSize &size : sizes)
        out << icon.pixmap(size).toImage();
    return bytes;
}

// The icon made from imagesOf()'s bytes; a null icon when they are not such.
QIcon iconFrom(const QByteArray &bytes)
{
    QDataStream in(bytes);
    qint32 count = 0;
    in >> count;
    QIcon icon;
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QImage image;
        in >> image;
        if (in.status() == QDataStream::Ok && !image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return in.status() == QDataStream::Ok && in.atEnd() && count > 0 ? icon : QIcon();
}

} // namespace

QIcon applicationIcon()
{
    // An installed icon follows the desktop's theme and its overrides.
    const QIcon themed = QIcon::fromTheme(IconName);
    if (!themed.isNull())
        return themed;
    return builtInIcon();
}

QByteArray iconThemesKey()
{
    QByteArray key = "Qt " QT_VERSION_STR "\n" + IconName.toUtf8() + '\n';
    QStringList themes{QIcon::themeName(), QIcon::fallbackThemeName(), QStringLiteral("hicolor")};
    themes.removeAll(QString());
    key += themes.join(QLatin1Char(' ')).toUtf8() + '\n';
    // A theme's folder, its index and icon cache, and its folders two
    // levels down (size and context, or context and size), where an icon
    // added or replaced changes the folder it is in.
    QStringList paths;
    for (const QString &root : QIcon::themeSearchPaths()) {
        for (const QString &theme : std::as_const(themes)) {
            const QString folder = root + QLatin1Char('/') + theme;
            paths << folder << folder + QStringLiteral("/index.theme") << folder + QStringLiteral("/icon-theme.cache");
            for (const QString &first : subfolders(folder)) {
                const QString down = folder + QLatin1Char('/') + first;
                paths << down;
                for (const QString &second : subfolders(down))
                    paths << down + QLatin1Char('/') + second;
            }
        }
    }
    return key + fileStamps(paths);
}

QIcon applicationIcon(const StartupCache &cache)
{
    const QByteArray key = iconThemesKey();
    if (const std::optional<QByteArray> kept = cache.value(IconCacheName, key)) {
        if (*kept == NotThemed)
            return builtInIcon();
        const QIcon themed = iconFrom(*kept);
        if (!themed.isNull())
            return themed;
    }
    const QIcon themed = QIcon::fromTheme(IconName);
    cache.keep(IconCacheName, key, themed.isNull() ? NotThemed : imagesOf(themed));
    return themed.isNull() ? builtInIcon() : themed;
}
