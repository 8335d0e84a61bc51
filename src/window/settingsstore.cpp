/*
 * Writes each value through to the settings file with sync(), since status() shows a failed write
 * only after that.
 */
#include "window/settingsstore.h"

#include <QSettings>

bool SettingsStore::save(const char *key, const QVariant &value)
{
    QSettings settings;
    settings.setValue(QLatin1String(key), value);
    settings.sync();
    if (settings.status() == QSettings::NoError)
        return true;
    if (!m_reported) {
        m_reported = true;
        emit unsaved(settings.fileName());
    }
    return false;
}
