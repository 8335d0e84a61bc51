#ifndef PORTLIST_H
#define PORTLIST_H

#include "devices/portchoice.h"

#include <QList>

// A port found on this machine and whether another program holds it.
struct FoundPort : PortCandidate
{
    qint64 heldBy = 0; // the process id of the holder, 0 when free, -1 when held by one not known
};

// The serial ports of this machine, as QSerialPortInfo finds them.
QList<FoundPort> availablePorts();

// The USB serial adapters' nodes in folder (ttyUSBn and ttyACMn that are
// character devices), in naturalLess order, read from the folder itself:
// what the only-adapter rule needs at start-up, without asking the system
// about every serial device it has as availablePorts() does.
QList<PortCandidate> usbAdapterNodes(const QByteArray &folder = QByteArrayLiteral("/dev"));

// One line for a port: its path, then its description where known.
QString describePort(const FoundPort &port);

#endif // PORTLIST_H
