#include "window/portmenu.h"

#include "acquisition/portlock.h"
#include "devices/portlist.h"
#include "window/accessiblemenu.h"
#include "window/captions.h"
#include "window/messagebox.h"
#include "app/settingskeys.h"
#include "app/settingsstore.h"

#include <QEvent>
#include <QFile>
#include <QInputDialog>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

PortMenu::PortMenu(QPushButton &button, SettingsStore &settings)
    : m_button(button), m_settings(settings)
{
    m_button.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&m_button, &QWidget::customContextMenuRequested, this, &PortMenu::showMenu);
}

void PortMenu::setDevicePath(const QByteArray &path)
{
    m_devicePath = path;
    updateTip();
}

void PortMenu::chooseDevice(const QByteArray &path)
{
    setDevicePath(path);
    // From here on takeFoundAdapter() leaves the choice alone.
    m_named = true;
    m_settings.save(settingskeys::Port, path);
}

bool PortMenu::takeFoundAdapter(const DeviceIdentity &device)
{
    if (m_named || !device.usb)
        return false;
    // Port 1 as at start-up, with this adapter among those present.
    QList<PortCandidate> present;
    for (const FoundPort &port : std::as_const(m_ports)) {
        if (port.path != device.devnode)
            present << port;
    }
    PortCandidate appeared;
    appeared.path = device.devnode;
    appeared.usbAdapter = true;
    present << appeared;
    if (choosePort({}, {}, {}, present).source != PortSource::OnlyUsbAdapter)
        return false;
    // A link to it that is port 1 already stays.
    if (!device.isAt(m_devicePath))
        setDevicePath(device.devnode);
    return true;
}

QString PortMenu::deviceName(const QByteArray &path) const
{
    QString shown = QFile::decodeName(path);
    for (const FoundPort &port : m_ports) {
        if (port.path == path)
            shown = describePort(port);
    }
    return shown;
}

void PortMenu::listAfterFirstPaint()
{
    m_button.window()->installEventFilter(this);
}

bool PortMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint) {
        watched->removeEventFilter(this);
        // After the paint has been flushed; a listing made meanwhile (a
        // device event, the menu) makes this one needless.
        QTimer::singleShot(0, this, [this] {
            if (!m_listed)
                portsChanged();
        });
    }
    return false;
}

void PortMenu::listPorts()
{
    m_ports = availablePorts();
    m_listed = true;
}

void PortMenu::portsChanged()
{
    listPorts();
    refresh();
}

void PortMenu::updateTip()
{
    m_button.setToolTip(text(caption::NextConnectTip).arg(deviceName(m_devicePath)));
}

void PortMenu::refresh()
{
    updateTip();
    if (!m_open)
        return;
    // The rooms' entries are theirs; clear() deletes only the menu's own.
    m_open->clear();
    fillMenu(*m_open);
}

void addPortEntries(QMenu &menu, const QList<FoundPort> &ports, const QByteArray &current,
                    const std::function<void(const QByteArray &)> &choose)
{
    QMenu *into = &menu;
    for (qsizetype i = 0; i < ports.size(); ++i) {
        // Each further submenu hangs in the one before it: with 40 ports, entries 0 to 15 stand in
        // the menu, 16 to 31 in its submenu and 32 to 39 in a submenu of that.
        if (i > 0 && i % MaxPortsShown == 0)
            into = into->addMenu(text(caption::MorePorts));
        const FoundPort &port = ports[i];
        QString label = describePort(port);
        // A positive heldBy is the number of the holding process, a negative one means held
        // without a number to show, and zero adds nothing.
        if (port.heldBy > 0)
            label += text(caption::PortHeldByProcess).arg(port.heldBy);
        else if (port.heldBy < 0)
            label += text(caption::PortHeld);
        QAction *action = into->addAction(label);
        action->setCheckable(true);
        action->setChecked(port.path == current);
        // The path is copied for the lambda because fillMenu() passes a temporary list, which is
        // gone by the time an entry is chosen.
        const QByteArray path = port.path;
        QObject::connect(action, &QAction::triggered, &menu, [choose, path] { choose(path); });
    }
}

void PortMenu::showMenu(const QPoint &at)
{
    QMenu menu(m_button.window());
    fillMenu(menu);
    renewAccessibleItems(menu);
    m_open = &menu;
    menu.exec(m_button.mapToGlobal(at));
}

void PortMenu::fillMenu(QMenu &menu)
{
    if (!m_followsDevices || !m_listed) {
        listPorts();
        updateTip();
    } else {
        // Another program may have taken or left a port since the listing.
        for (FoundPort &port : m_ports)
            port.heldBy = portHolder(port.path);
    }
    QList<FoundPort> ports = m_ports;
    // The port in use stands first when the system does not list it: a
    // pseudo-terminal, a link, any path named or typed.
    const bool found = std::any_of(ports.cbegin(), ports.cend(),
                                   [this](const FoundPort &port) { return port.path == m_devicePath; });
    if (!found && !m_devicePath.isEmpty()) {
        FoundPort inUse;
        inUse.path = m_devicePath;
        inUse.heldBy = portHolder(m_devicePath);
        ports.prepend(inUse);
    }
    addPortEntries(menu, ports, m_devicePath, [this](const QByteArray &path) { chooseDevice(path); });
    for (const QList<QAction *> &section : std::as_const(m_sections)) {
        menu.addSeparator();
        menu.addActions(section);
    }
    menu.addSeparator();
    connect(menu.addAction(text(caption::OtherPort)), &QAction::triggered, this, &PortMenu::askForDevicePath);
}

void PortMenu::askForDevicePath()
{
    const FocusReturn focusBack(&m_button);
    bool ok = false;
    const QString path = QInputDialog::getText(m_button.window(), text(caption::ApplicationTitle),
                                               text(caption::DevicePathPrompt), QLineEdit::Normal,
                                               QFile::decodeName(m_devicePath), &ok);
    if (ok && !path.trimmed().isEmpty())
        chooseDevice(QFile::encodeName(path.trimmed()));
}

QString PortMenu::portsFoundText()
{
    QStringList found;
    for (const FoundPort &port : availablePorts())
        found << QFile::decodeName(port.path);
    return found.isEmpty() ? text(message::NoPortsFound)
                           : text(message::PortsFound).arg(found.join(QLatin1String(", ")));
}
