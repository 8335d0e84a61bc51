/*
 * Each call makes its own QSettings; the only state kept here is whether a failed write has been
 * told.
 */
#include "app/settingsstore.h"

#include <QSettings>

QVariant SettingsStore::value(const char *key, const QVariant &fallback) const
{
    return QSettings().value(QLatin1String(key), fallback);
}

bool SettingsStore::save(const char *key, const QVariant &value)
{
    QSettings settings;
    settings.setValue(QLatin1String(key), value);
    // Writes now, so that status() covers this value.
    settings.sync();
    if (settings.status() == QSettings::NoError)
        return true;
    if (!m_reported) {
        m_reported = true;
        emit unsaved(settings.fileName());
    }
    return false;
}
