#ifndef PORTCHOICE_H
#define PORTCHOICE_H

#include <QByteArray>
#include <QList>
#include <QString>

// A serial port found on this machine.
struct PortCandidate
{
    QByteArray path;     // for example /dev/ttyUSB0, as the system names it
    QString description; // maker, product and serial number where known
    bool usbAdapter = false;
};

// Where the device of port 1 came from.
enum class PortSource { CommandLine, Environment, Remembered, OnlyUsbAdapter, Default };

struct PortChoice
{
    QByteArray path;
    PortSource source = PortSource::Default;
};

inline constexpr char DefaultPort[] = "/dev/ttyS0";

// The first that applies: the command line's --port; QUORVEL_PORT when not
// empty; the device last chosen in the window; the only USB serial adapter
// present, when there is exactly one; /dev/ttyS0.
PortChoice choosePort(const QByteArray &commandLine, const QByteArray &environment,
                      const QByteArray &remembered, const QList<PortCandidate> &present);

// A USB serial adapter: a ttyUSB or ttyACM device that reports a vendor.
bool isUsbSerialAdapter(const QString &portName, bool hasVendorIdentifier);

// Device paths in the order a person counts them: runs of digits compare
// as numbers, so ttyUSB2 comes before ttyUSB10.
bool naturalLess(const QByteArray &a, const QByteArray &b);

#endif // PORTCHOICE_H
