/*
 * Decides whether two descriptions, or a description and a path, mean one device, by going from
 * the strongest evidence to the weakest.
 */
#include "devices/deviceevents.h"

#include <QFileInfo>

QByteArray DeviceIdentity::byIdPath() const
{
    for (const QByteArray &link : links) {
        if (link.startsWith("/dev/serial/by-id/"))
            return link;
    }
    return {};
}

bool DeviceIdentity::isAt(const QByteArray &path) const
{
    if (path.isEmpty() || devnode.isEmpty())
        return false;
    if (path == devnode || links.contains(path))
        return true;
    // A symlink udev did not make is in neither list, so it is followed now.
    const QString target = QFileInfo(QString::fromLocal8Bit(path)).canonicalFilePath();
    return !target.isEmpty() && target.toLocal8Bit() == devnode;
}

bool sameDevice(const DeviceIdentity &a, const DeviceIdentity &b)
{
    // Two full serials settle it either way, so another adapter at the same /dev/ttyUSB0 is a
    // different device.
    if (!a.serial.isEmpty() && !b.serial.isEmpty())
        return a.serial == b.serial;
    if (!a.serialShort.isEmpty() && !b.serialShort.isEmpty())
        return a.serialShort == b.serialShort;
    const QByteArray aById = a.byIdPath();
    const QByteArray bById = b.byIdPath();
    if (!aById.isEmpty() && !bById.isEmpty())
        return aById == bById;
    return !a.devnode.isEmpty() && a.devnode == b.devnode;
}
