/*
 * Builds the list of serial ports, each with a readable description and the pid of the live
 * process whose lock file claims it. availablePorts() fills the entries through descriptionOf()
 * and lockHolder(), and describePort() turns one into a line of text. The holder is found from the
 * lock file alone, without opening the device.
 */
#include "acquisition/portlist.h"

#include <QCoreApplication>
#include <QFile>
#include <QSerialPortInfo>

#include <cerrno>
#include <cstring>
#include <csignal>
#include <unistd.h>

namespace {

QString descriptionOf(const QSerialPortInfo &info)
{
    QStringList parts;
    if (!info.manufacturer().isEmpty())
        parts << info.manufacturer();
    // Left out when equal to the manufacturer, which would show the same name twice.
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
        port.heldBy = lockHolder(port.path);
        ports << port;
    }
    return ports;
}

QString describePort(const FoundPort &port)
{
    const QString path = QFile::decodeName(port.path);
    return port.description.isEmpty() ? path : path + QLatin1String("  ") + port.description;
}

qint64 lockHolder(const QByteArray &devicePath)
{
    // Serial programs name the lock after the device, /dev/ left out and
    // slashes turned into underscores: /dev/pts/4 is LCK..pts_4.
    QByteArray name = devicePath;
    if (name.startsWith("/dev/"))
        name.remove(0, 5);
    name.replace('/', '_');
    QFile lock(QStringLiteral("/var/lock/LCK..") + QFile::decodeName(name));
    if (!lock.open(QIODevice::ReadOnly))
        return 0;
    // Some write the process id as text, a few as a binary int.
    const QByteArray content = lock.read(64);
    bool ok = false;
    // Text is tried first, so four bytes holding 123 and a newline give 123 and are not taken for
    // a binary int.
    qint64 pid = content.simplified().split(' ').value(0).toLongLong(&ok);
    if (!ok && content.size() == int(sizeof(int))) {
        int binary = 0;
        memcpy(&binary, content.constData(), sizeof binary);
        pid = binary;
        ok = true;
    }
    // kill() would take 0 or a negative number as a process group, not as one process.
    if (!ok || pid <= 0 || pid == qint64(::getpid()))
        return 0;
    // Signal 0 only tests for existence; EPERM means the process lives but belongs to another
    // user.
    if (::kill(pid_t(pid), 0) == 0 || errno == EPERM)
        return pid;
    return 0;
}
