#ifndef PORTMENU_H
#define PORTMENU_H

#include "acquisition/portlist.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QMenu;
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

    // For a failed open: the ports found, and how to choose one.
    static QString portsFoundText();

private:
    void showMenu(const QPoint &at);
    void askForDevicePath();
    void updateTip();

    QPushButton &m_button;
    SettingsStore &m_settings;
    QByteArray m_devicePath;
};

#endif // PORTMENU_H
