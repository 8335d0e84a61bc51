#ifndef RECONNECT_H
#define RECONNECT_H

#include "devices/deviceevents.h"
#include "devices/pathwatcher.h"

#include <QAction>
#include <QByteArray>
#include <QList>
#include <QObject>

class SettingsStore;

// "自动重连" in Command2's menu, off unless chosen, remembered: when the
// open port is lost, waiting for the same device to come back. A device
// the events report is known again by its serial number or by-id link;
// one they do not (a pseudo-terminal) by its path, whose folder is watched.
// The window opens what comes back; a different device where the lost one
// was is only named.
class Reconnect : public QObject
{
    Q_OBJECT

public:
    explicit Reconnect(SettingsStore &settings);

    // The entry, for Command2's menu.
    QList<QAction *> actions() { return {&m_entry}; }
    bool isOn() const { return m_entry.isChecked(); }

    // Where devices are reported from; none: only paths are watched.
    void setDeviceEvents(DeviceEvents *events) { m_events = events; }
    // The port opened at path: what the device is, for its return.
    void lineOpened(const QByteArray &path);
    // The open port went away: true when waiting for it begins (the entry
    // is on).
    bool startWaiting();
    bool isWaiting() const { return m_waiting; }
    void stopWaiting();

    // A device udev reported.
    void deviceAppeared(const DeviceIdentity &device);

signals:
    // The device lost is back at path: to be opened as a connect does.
    void deviceBack(const QByteArray &path);
    // Another device stands where the lost one was: it is not taken.
    void differentDevice(const QByteArray &path);
    // The entry was switched off while waiting: the waiting ends.
    void switchedOffWhileWaiting();

private:
    void entryToggled(bool on);
    void pathPresent(const QByteArray &path);
    bool knownByEvents() const;

    SettingsStore &m_settings;
    QAction m_entry;
    DeviceEvents *m_events = nullptr;
    PathWatcher m_watcher;
    QByteArray m_path;      // as the port was opened
    PathEntry m_openedEntry; // what stood at the path then
    DeviceIdentity m_lost;
    bool m_waiting = false;
};

#endif // RECONNECT_H
