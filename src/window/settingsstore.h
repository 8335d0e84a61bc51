#ifndef SETTINGSSTORE_H
#define SETTINGSSTORE_H

#include <QObject>
#include <QString>
#include <QVariant>

// Writes what the window remembers for the next run, at once, and says
// when the settings file could not be written (a read-only or full home):
// unsaved() once a run, the first time, so the operator knows a choice
// will not outlast the run. QSettings gives no reason, only the file.
class SettingsStore : public QObject
{
    Q_OBJECT

public:
    // True when the value reached the settings file.
    bool save(const char *key, const QVariant &value);

signals:
    void unsaved(const QString &file);

private:
    bool m_reported = false;
};

#endif // SETTINGSSTORE_H
