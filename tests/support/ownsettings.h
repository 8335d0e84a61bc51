#ifndef OWNSETTINGS_H
#define OWNSETTINGS_H

#include "app/settingskeys.h"

#include <QCoreApplication>
#include <QSettings>
#include <QString>

// The program's settings under the names it goes by, kept in a folder of
// the test's own instead of the user's configuration folder.
inline void useSettingsIn(const QString &folder)
{
    QCoreApplication::setOrganizationName(QLatin1String(settingskeys::Organization));
    QCoreApplication::setApplicationName(QLatin1String(settingskeys::Application));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
}

#endif // OWNSETTINGS_H
