#include "devices/portlist.h"

#include "acquisition/portlock.h"

#include <QFile>
#include <QSerialPortInfo>

#include <algorithm>

namespace {

QString descriptionOf(const QSerialPortInfo &info)
{
    QStringList parts;
    if (!info.manufacturer().isEmpty())
        parts << info.manufacturer();
    if (!info.description().isEmpty() && info.description() != info.manufacturer())
        parts << info.description();
    if (!info.serialNumber().isEmpty())
        parts << info.serialNumber();
    return parts.join(QLatin1Char(' '));
}

} // namespace

QList<FoundPort> availablePorts()
{
    QList<FoundPort> ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        FoundPort port;
        port.path = QFile::encodeName(info.systemLocation());
        port.description = descriptionOf(info);
        port.usbAdapter = isUsbSerialAdapter(info.portName(), info.hasVendorIdentifier());
        port.heldBy = portHolder(port.path);
        ports << port;
    }
    std::sort(ports.begin(), ports.end(),
              [](const FoundPort &a, const FoundPort &b) { return naturalLess(a.path, b.path); });
    return ports;
}

QString describePort(const FoundPort &port)
{
    const QString path = QFile::decodeName(port.path);
    return port.description.isEmpty() ? path : path + QLatin1String("  ") + port.description;
}
