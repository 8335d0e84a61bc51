/*
 * Finds serial ports in two ways, both giving lists sorted with naturalLess(). One reads a folder
 * and goes by node names and file types alone; the other goes through QSerialPortInfo and adds a
 * description and the holder of each port. A port's description is put together once, when it is
 * found, and describePort() only joins it to the path.
 */
#include "devices/portlist.h"

#include "acquisition/portlock.h"

#include <QFile>
#include <QSerialPortInfo>

#include <algorithm>

#include <dirent.h>
#include <sys/stat.h>

namespace {

QString descriptionOf(const QSerialPortInfo &info)
{
    QStringList parts;
    if (!info.manufacturer().isEmpty())
        parts << info.manufacturer();
    // Some devices report the same text for both, which would otherwise show twice.
    if (!info.description().isEmpty() && info.description() != info.manufacturer())
        parts << info.description();
    if (!info.serialNumber().isEmpty())
        parts << info.serialNumber();
    return parts.join(QLatin1Char(' '));
}

// ttyUSB or ttyACM followed by its number only.
bool isAdapterNodeName(const char *name)
{
    // Both prefixes are 6 characters long. The size test asks for at least one more, since
    // all_of() is true for an empty range and would accept a bare "ttyUSB".
    const QByteArray text(name);
    for (const char *prefix : {"ttyUSB", "ttyACM"}) {
        if (text.size() > 6 && text.startsWith(prefix))
            return std::all_of(text.cbegin() + 6, text.cend(), [](char c) { return c >= '0' && c <= '9'; });
    }
    return false;
}

} // namespace

QList<PortCandidate> usbAdapterNodes(const QByteArray &folder)
{
    QList<PortCandidate> found;
    // A folder that cannot be opened gives an empty list, the same as one without adapters.
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return found;
    while (const dirent *entry = ::readdir(dir)) {
        if (!isAdapterNodeName(entry->d_name))
            continue;
        PortCandidate port;
        port.path = folder + '/' + entry->d_name;
        // A leftover file or a dangling link is no device.
        struct stat node {};
        if (::stat(port.path.constData(), &node) != 0 || !S_ISCHR(node.st_mode))
            continue;
        port.usbAdapter = true;
        found << port;
    }
    ::closedir(dir);
    // readdir() returns entries in no particular order.
    std::sort(found.begin(), found.end(),
              [](const PortCandidate &a, const PortCandidate &b) { return naturalLess(a.path, b.path); });
    return found;
}

QList<FoundPort> availablePorts()
{
    QList<FoundPort> ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        FoundPort port;
        port.path = QFile::encodeName(info.systemLocation());
        port.description = descriptionOf(info);
        port.usbAdapter = isUsbSerialAdapter(info.portName(), info.hasVendorIdentifier());
        // The holder as of this moment; it can change before the port is opened.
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
