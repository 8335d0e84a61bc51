#include "app/appicon.h"

#include "app/settingskeys.h"

#include <QSize>
#include <QString>

namespace {

// The desktop entry's and the AppStream component's id, and the icon's name.
const QString IconName = QLatin1String(settingskeys::ApplicationId);

} // namespace

QIcon applicationIcon()
{
    // An installed icon follows the desktop's theme and its overrides.
    const QIcon themed = QIcon::fromTheme(IconName);
    if (!themed.isNull())
        return themed;
    QIcon builtIn;
    for (const int size : {16, 32, 48, 64, 128, 256})
        builtIn.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
    return builtIn;
}
