#ifndef SETTINGSSTORE_H
#define SETTINGSSTORE_H

#include <QObject>
#include <QString>
#include <QVariant>

// What the program remembers between runs, read and written in one place.
// Writes at once, and says
// when the settings file could not be written (a read-only or full home):
// unsaved() once a run, the first time, so the operator knows a choice
// will not outlast the run. QSettings gives no reason, only the file.
class SettingsStore : public QObject
{
    Q_OBJECT

public:
    // The value kept under key, or fallback when none is.
    QVariant value(const char *key, const QVariant &fallback = {}) const;
    // True when the value reached the settings file.
    bool save(const char *key, const QVariant &value);

signals:
    void unsaved(const QString &file);

private:
    bool m_reported = false;
};

#endif // SETTINGSSTORE_H
