#ifndef FAKEDEVICEEVENTS_H
#define FAKEDEVICEEVENTS_H

#include "devices/deviceevents.h"

#include <QFileInfo>
#include <QHash>

// udev as the test plays it: whether it reports devices at all, what it
// knows of each node, and the events, sent when the test says.
class FakeDeviceEvents : public DeviceEvents
{
public:
    explicit FakeDeviceEvents(bool reports) : m_reports(reports) {}

    bool reportsDevices() const override { return m_reports; }

    DeviceIdentity identify(const QByteArray &path) const override
    {
        const QByteArray node = QFileInfo(QString::fromLocal8Bit(path)).canonicalFilePath().toLocal8Bit();
        DeviceIdentity id = m_known.value(node);
        id.devnode = node;
        return id;
    }

    // From now on the node is this device (serial numbers and links).
    void know(const QByteArray &node, const DeviceIdentity &id) { m_known.insert(node, id); }

    void plugIn(const QByteArray &node)
    {
        DeviceIdentity id = m_known.value(node);
        id.devnode = node;
        emit appeared(id);
    }
    void unplug(const QByteArray &node)
    {
        DeviceIdentity id = m_known.value(node);
        id.devnode = node;
        emit gone(id);
    }

private:
    bool m_reports = false;
    QHash<QByteArray, DeviceIdentity> m_known;
};

// An adapter as udev describes it.
inline DeviceIdentity usbAdapter(const QByteArray &serial, const QByteArray &link = {})
{
    DeviceIdentity id;
    id.serial = "FTDI_FT232R_USB_UART_" + serial;
    id.serialShort = serial;
    id.vendor = QStringLiteral("FTDI");
    id.model = QStringLiteral("FT232R USB UART");
    id.usb = true;
    id.links << "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_" + serial + "-if00-port0";
    if (!link.isEmpty())
        id.links << link;
    return id;
}

#endif // FAKEDEVICEEVENTS_H
