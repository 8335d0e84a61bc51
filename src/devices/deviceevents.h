#ifndef DEVICEEVENTS_H
#define DEVICEEVENTS_H

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

// What tells one serial device from another, as udev describes it.
struct DeviceIdentity
{
    QByteArray devnode;      // the node, /dev/ttyUSB0
    QList<QByteArray> links; // udev's other names for it: /dev/serial/by-id/..., by-path
    QByteArray serial;       // ID_SERIAL: vendor, model and serial number
    QByteArray serialShort;  // ID_SERIAL_SHORT, or the USB device's serial attribute
    QString vendor;
    QString model;
    bool usb = false;

    // The link under /dev/serial/by-id/, empty when udev made none.
    QByteArray byIdPath() const;
    // Something beyond the node's name tells this device from another.
    bool hasSerial() const { return !serial.isEmpty() || !serialShort.isEmpty(); }
    bool isKnown() const { return hasSerial() || !byIdPath().isEmpty(); }
    // Whether the device stands at path: its node, one of its links, or
    // what path leads to now.
    bool isAt(const QByteArray &path) const;
};

// The same device: the same serial number where both have one, else the
// same by-id link where both have one, else the same node.
bool sameDevice(const DeviceIdentity &a, const DeviceIdentity &b);

// Serial devices coming and going, and what is known of one by its path.
// appeared() and gone() come from the event loop.
class DeviceEvents : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Whether appeared() and gone() come at all: false where nothing
    // reports devices (no udev, or no udev daemon).
    virtual bool reportsDevices() const = 0;
    // What is known now of the device path leads to; an empty devnode when
    // it leads to no character device.
    virtual DeviceIdentity identify(const QByteArray &path) const = 0;

signals:
    void appeared(const DeviceIdentity &device);
    void gone(const DeviceIdentity &device);
};

#endif // DEVICEEVENTS_H
