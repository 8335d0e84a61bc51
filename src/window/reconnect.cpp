#include "window/reconnect.h"

#include "window/captions.h"
#include "app/settingskeys.h"
#include "app/settingsstore.h"

#include <QFileInfo>

Reconnect::Reconnect(SettingsStore &settings)
    : m_settings(settings), m_entry(text(caption::AutoReconnect))
{
    m_entry.setCheckable(true);
    m_entry.setChecked(m_settings.value(settingskeys::AutoReconnect, false).toBool());
    connect(&m_entry, &QAction::toggled, this, &Reconnect::entryToggled);
    connect(&m_watcher, &PathWatcher::present, this, &Reconnect::pathPresent);
}

void Reconnect::entryToggled(bool on)
{
    m_settings.save(settingskeys::AutoReconnect, on);
    if (!on && m_waiting) {
        stopWaiting();
        emit switchedOffWhileWaiting();
    }
}

void Reconnect::lineOpened(const QByteArray &path)
{
    m_path = path;
    m_openedEntry = entryAt(path);
    if (m_events) {
        m_lost = m_events->identify(path);
    } else {
        m_lost = DeviceIdentity{};
        m_lost.devnode = QFileInfo(QString::fromLocal8Bit(path)).canonicalFilePath().toLocal8Bit();
    }
}

bool Reconnect::knownByEvents() const
{
    return m_events && m_events->reportsDevices() && m_lost.isKnown();
}

bool Reconnect::startWaiting()
{
    if (!isOn() || m_path.isEmpty())
        return false;
    m_waiting = true;
    // A device udev reports comes back through its events, once its rules
    // have run; a path alone through its folder.
    if (!knownByEvents())
        m_watcher.watch(m_path, m_openedEntry);
    return true;
}

void Reconnect::stopWaiting()
{
    m_waiting = false;
    m_watcher.stop();
}

void Reconnect::deviceAppeared(const DeviceIdentity &device)
{
    if (!m_waiting || !knownByEvents())
        return;
    if (sameDevice(m_lost, device)) {
        // The operator's name for it where it still leads there.
        emit deviceBack(device.isAt(m_path) ? m_path : device.devnode);
    } else if (device.isAt(m_path) || device.devnode == m_lost.devnode) {
        emit differentDevice(device.isAt(m_path) ? m_path : device.devnode);
    }
}

void Reconnect::pathPresent(const QByteArray &path)
{
    if (!m_waiting)
        return;
    // Where the device can be told apart, another one at the path is not it.
    if (m_events) {
        const DeviceIdentity now = m_events->identify(path);
        if (m_lost.hasSerial() && now.hasSerial() && !sameDevice(m_lost, now)) {
            emit differentDevice(path);
            return;
        }
    }
    emit deviceBack(path);
}
