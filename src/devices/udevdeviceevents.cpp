/*
 * Turns udev's devices into DeviceIdentity values, from three sources: events on the monitor's
 * socket, a path, or a sysfs path. All three go through identityOf(), so their results can be
 * compared with sameDevice(). The constructor sets up context, monitor and notifier in that order
 * and stops at the first failure; a null m_monitor then stands for "no events", while identify()
 * still works as far as it can.
 */
#include "devices/udevdeviceevents.h"

#include <QFile>
#include <QSocketNotifier>

#include <libudev.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>

namespace {

// udev returns null for a property that is not set, which becomes an empty QByteArray here.
QByteArray property(udev_device *device, const char *name)
{
    return QByteArray(udev_device_get_property_value(device, name));
}

// Trimmed so that stray white space does not make equal serial numbers differ.
QByteArray attribute(udev_device *device, const char *name)
{
    return QByteArray(udev_device_get_sysattr_value(device, name)).trimmed();
}

// The properties udev's rules put in its database, and where no daemon
// wrote one, the USB device's own attributes from sysfs.
DeviceIdentity identityOf(udev_device *device)
{
    // Everything is copied out of the device, so the identity stays valid after the caller
    // releases it.
    DeviceIdentity id;
    id.devnode = QByteArray(udev_device_get_devnode(device));
    for (udev_list_entry *link = udev_device_get_devlinks_list_entry(device); link;
         link = udev_list_entry_get_next(link))
        id.links << QByteArray(udev_list_entry_get_name(link));
    id.serial = property(device, "ID_SERIAL");
    id.serialShort = property(device, "ID_SERIAL_SHORT");
    // The hardware database's names are preferred to those the device reports itself.
    QByteArray vendor = property(device, "ID_VENDOR_FROM_DATABASE");
    if (vendor.isEmpty())
        vendor = property(device, "ID_VENDOR");
    QByteArray model = property(device, "ID_MODEL_FROM_DATABASE");
    if (model.isEmpty())
        model = property(device, "ID_MODEL");
    id.usb = property(device, "ID_BUS") == "usb";
    // Owned by the tty device; not to be released.
    if (udev_device *usb = udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_device")) {
        id.usb = true;
        if (id.serialShort.isEmpty())
            id.serialShort = attribute(usb, "serial");
        if (vendor.isEmpty())
            vendor = attribute(usb, "manufacturer");
        if (model.isEmpty())
            model = attribute(usb, "product");
    }
    id.vendor = QString::fromUtf8(vendor);
    id.model = QString::fromUtf8(model);
    return id;
}

} // namespace

void UdevDeviceEvents::UdevDeleter::operator()(udev *u) const { udev_unref(u); }
void UdevDeviceEvents::UdevDeleter::operator()(udev_monitor *m) const { udev_monitor_unref(m); }

UdevDeviceEvents::UdevDeviceEvents(QObject *parent)
    : DeviceEvents(parent), m_udev(udev_new())
{
    if (!m_udev)
        return;
    m_monitor.reset(udev_monitor_new_from_netlink(m_udev.get(), "udev"));
    if (!m_monitor)
        return;
    // The filter has to be in place before receiving is enabled, or events of other subsystems
    // could be queued already.
    if (udev_monitor_filter_add_match_subsystem_devtype(m_monitor.get(), "tty", nullptr) < 0
        || udev_monitor_enable_receiving(m_monitor.get()) < 0) {
        // Dropped, so that reportsDevices() and descriptor() do not take a monitor that receives
        // nothing for a working one.
        m_monitor.reset();
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(udev_monitor_get_fd(m_monitor.get()), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &UdevDeviceEvents::receive);
}

// Members go in reverse order: the notifier before the monitor that owns its descriptor, and the
// monitor before the context.
UdevDeviceEvents::~UdevDeviceEvents() = default;

bool UdevDeviceEvents::reportsDevices() const
{
    if (!m_monitor)
        return false;
    // Events on udev's socket come from its daemon, after its rules ran.
    udev_queue *queue = udev_queue_new(m_udev.get());
    // Asked anew at each call, so a daemon that starts or stops later changes the answer.
    const bool active = queue && udev_queue_get_udev_is_active(queue) == 1;
    udev_queue_unref(queue);
    return active;
}

int UdevDeviceEvents::descriptor() const
{
    return m_monitor ? udev_monitor_get_fd(m_monitor.get()) : -1;
}

DeviceIdentity UdevDeviceEvents::identify(const QByteArray &path) const
{
    DeviceIdentity id;
    char resolved[PATH_MAX];
    struct stat st{};
    if (!::realpath(path.constData(), resolved) || ::stat(resolved, &st) != 0 || !S_ISCHR(st.st_mode))
        return id;
    id.devnode = QByteArray(resolved);
    // A pseudo-terminal has no device in sysfs: its node is all there is.
    if (!m_udev)
        return id;
    // Looked up by device number, so it does not matter which name or link led to the node.
    udev_device *device = udev_device_new_from_devnum(m_udev.get(), 'c', st.st_rdev);
    if (!device)
        return id;
    DeviceIdentity known = identityOf(device);
    udev_device_unref(device);
    // Keeps the promise that a path leading to a character device gets a devnode.
    if (known.devnode.isEmpty())
        known.devnode = id.devnode;
    return known;
}

void UdevDeviceEvents::receive()
{
    // The socket does not block: everything waiting, then back to the loop.
    while (udev_device *device = udev_monitor_receive_device(m_monitor.get())) {
        const QByteArray action(udev_device_get_action(device));
        const DeviceIdentity id = identityOf(device);
        udev_device_unref(device);
        if (id.devnode.isEmpty())
            continue;
        // Other actions, such as "change", are read off the socket and dropped.
        if (action == "add")
            emit appeared(id);
        else if (action == "remove")
            emit gone(id);
    }
}

DeviceIdentity identityFromSysPath(const QByteArray &sysPath)
{
    // Has a context of its own, so it needs no UdevDeviceEvents; the device is released before the
    // context goes.
    std::unique_ptr<udev, void (*)(udev *)> context(udev_new(), [](udev *u) { udev_unref(u); });
    if (!context)
        return {};
    udev_device *device = udev_device_new_from_syspath(context.get(), sysPath.constData());
    if (!device)
        return {};
    DeviceIdentity id = identityOf(device);
    udev_device_unref(device);
    return id;
}
