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
    // remembered). True when it did. Reads the ports as last listed.
    bool takeFoundAdapter(const DeviceIdentity &device);

    // Whether device events tell of ports coming and going: then the ports
    // listed are kept for the tooltip and every opening of the menu until
    // the next event (portsChanged()); otherwise each opening lists anew.
    void setFollowsDevices(bool follows) { m_followsDevices = follows; }

    // Another room's entries, after the ports and before 其他串口…, each
    // section after a separator. The room owns them.
    void addSection(QList<QAction *> actions) { m_sections.append(std::move(actions)); }
    // The ports listed once the window has painted for the first time, so
    // that the listing (all of /sys/class/tty) does not delay it.
    void listAfterFirstPaint();
    // A device came or went: the ports are listed anew, and the menu, when
    // open, and the tooltip show them.
    void portsChanged();
    // The menu, when open, and the tooltip show the ports as last listed.
    void refresh();
    // A device as the menu names it: its path, then its description among
    // the ports last listed; its path alone before the first listing.
    QString deviceName(const QByteArray &path) const;

    // For a failed open: the ports found, and how to choose one.
    static QString portsFoundText();

private:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void listPorts();
    void showMenu(const QPoint &at);
    void fillMenu(QMenu &menu);
    void askForDevicePath();
    void updateTip();

    QPushButton &m_button;
    SettingsStore &m_settings;
    QByteArray m_devicePath;
    bool m_named = false;
    bool m_followsDevices = false;
    QList<FoundPort> m_ports; // as last listed
    bool m_listed = false;
    QList<QList<QAction *>> m_sections;
    QPointer<QMenu> m_open; // while the menu is shown
};

#endif // PORTMENU_H
