#ifndef PORTMENU_H
#define PORTMENU_H

#include <QByteArray>
#include <QObject>
#include <QString>

class QPoint;
class QPushButton;

// Which device the next connect opens, and Command2's context menu that
// chooses it: the ports found, the one in use checked and those another
// program holds marked, then any device by its path. A choice made in the
// menu is remembered for the next run; the button's tooltip names the
// device.
class PortMenu : public QObject
{
    Q_OBJECT

public:
    explicit PortMenu(QPushButton &button);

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
    QByteArray m_devicePath;
};

#endif // PORTMENU_H
