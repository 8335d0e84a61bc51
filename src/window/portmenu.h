#ifndef PORTMENU_H
#define PORTMENU_H

#include "devices/deviceevents.h"
#include "devices/portlist.h"

#include <QByteArray>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QAction;
class QPoint;
class QPushButton;
class SettingsStore;

// The ports as menu entries, in the order given, the one at current
// checked; choosing one calls choose with its path. At most MaxPortsShown
// stand in one menu, the rest in a submenu of the same kind, so a machine
// with hundreds of ports still gives a menu that fits on the screen.
void addPortEntries(QMenu &menu, const QList<FoundPort> &ports, const QByteArray &current,
                    const std::function<void(const QByteArray &)> &choose);
inline constexpr int MaxPortsShown = 16;

// Which device the next connect opens, and Command2's context menu that
// chooses it: the ports found, the one in use checked and those another
// program holds marked, then any device by its path. A choice made in the
// menu is remembered for the next run; the button's tooltip names the
// device.
class PortMenu : public QObject
{
    Q_OBJECT

public:
    PortMenu(QPushButton &button, SettingsStore &settings);

    void setDevicePath(const QByteArray &path);
    QByteArray devicePath() const { return m_devicePath; }
    // As setDevicePath(), and remembered for the next run.
    void chooseDevice(const QByteArray &path);
    // Whether port 1 was named (the command line, QUORVEL_PORT, a choice
    // remembered or made in the window) rather than found.
    void setNamed(bool named) { m_named = named; }
    bool isNamed() const { return m_named; }
    // A device appeared: when port 1 was not named and the device is a USB
    // adapter, the only one now present, it becomes port 1 (not
    // remembered). True when it did.
    bool takeFoundAdapter(const DeviceIdentity &device);

    // Another room's entries, after the ports and before 其他串口…, each
    // section after a separator. The room owns them.
    void addSection(QList<QAction *> actions) { m_sections.append(std::move(actions)); }
    // The ports changed: the menu, when open, and the tooltip show them now.
    void refresh();
    // A device as the menu names it: its path, then its description.
    static QString deviceName(const QByteArray &path);

    // For a failed open: the ports found, and how to choose one.
    static QString portsFoundText();

private:
    void showMenu(const QPoint &at);
    void fillMenu(QMenu &menu);
    void askForDevicePath();
    void updateTip();

    QPushButton &m_button;
    SettingsStore &m_settings;
    QByteArray m_devicePath;
    bool m_named = false;
    QList<QList<QAction *>> m_sections;
    QPointer<QMenu> m_open; // while the menu is shown
};

#endif // PORTMENU_H
