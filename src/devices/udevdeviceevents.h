#ifndef UDEVDEVICEEVENTS_H
#define UDEVDEVICEEVENTS_H

#include "devices/deviceevents.h"

#include <memory>

struct udev;
struct udev_device;
struct udev_monitor;
class QSocketNotifier;

// Serial devices as udev reports them: a monitor on udev's netlink socket,
// filtered to the tty subsystem, read when its descriptor is readable (no
// polling). Where udev cannot be reached, or no udev daemon runs to send
// events, nothing is reported and nothing is said.
class UdevDeviceEvents : public DeviceEvents
{
    Q_OBJECT

public:
    explicit UdevDeviceEvents(QObject *parent = nullptr);
    ~UdevDeviceEvents() override;

    bool reportsDevices() const override;
    DeviceIdentity identify(const QByteArray &path) const override;
    // The monitor's socket, -1 when it could not be set up.
    int descriptor() const;

private:
    void receive();

    struct UdevDeleter
    {
        void operator()(udev *u) const;
        void operator()(udev_monitor *m) const;
    };
    std::unique_ptr<udev, UdevDeleter> m_udev;
    std::unique_ptr<udev_monitor, UdevDeleter> m_monitor;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

// The identity of the device at a sysfs path (/sys/class/tty/ttyUSB0), as
// udev reads it; an empty devnode when udev knows no such device.
DeviceIdentity identityFromSysPath(const QByteArray &sysPath);

#endif // UDEVDEVICEEVENTS_H
