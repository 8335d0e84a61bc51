// What tells devices apart, udev's monitor and identities as this machine
// has them, and the folder watch for a device nothing reports.
#include "devices/deviceevents.h"
#include "devices/pathwatcher.h"
#include "devices/udevdeviceevents.h"
#include "support/ptypair.h"
#include "support/waits.h"

#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

DeviceIdentity device(const char *node, const char *serial, const char *serialShort, const char *byId)
{
    DeviceIdentity id;
    id.devnode = node;
    id.serial = serial;
    id.serialShort = serialShort;
    if (*byId)
        id.links << QByteArray(byId) << QByteArray("/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0");
    return id;
}

// The name udev's device at a sysfs path has, read from the kernel's own
// description of it.
QByteArray kernelName(const QString &sysPath)
{
    QFile uevent(sysPath + QStringLiteral("/uevent"));
    if (!uevent.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : uevent.readAll().split('\n')) {
        if (line.startsWith("DEVNAME="))
            return line.mid(8);
    }
    return {};
}

} // namespace

class TestDeviceEvents : public QObject
{
    Q_OBJECT

private slots:
    void sameDevice_data();
    void sameDevice();
    void identityFromSysfs_data();
    void identityFromSysfs();
    void monitorListensToTtyEvents();
    void identifyByPath();
    void folderWatchSeesAReturn_data();
    void folderWatchSeesAReturn();
};

void TestDeviceEvents::sameDevice_data()
{
    QTest::addColumn<DeviceIdentity>("a");
    QTest::addColumn<DeviceIdentity>("b");
    QTest::addColumn<bool>("same");

    const char *byIdA = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    const char *byIdB = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_B11111XY-if00-port0";
    QTest::newRow("same serial, another node") << device("/dev/ttyUSB0", "FTDI_A50285BI", "A50285BI", byIdA)
                                               << device("/dev/ttyUSB1", "FTDI_A50285BI", "A50285BI", byIdA) << true;
    QTest::newRow("another serial, same node") << device("/dev/ttyUSB0", "FTDI_A50285BI", "A50285BI", byIdA)
                                               << device("/dev/ttyUSB0", "FTDI_B11111XY", "B11111XY", byIdB) << false;
    QTest::newRow("serial attribute only (no udev database)")
            << device("/dev/ttyUSB0", "", "A50285BI", "") << device("/dev/ttyUSB3", "", "A50285BI", "") << true;
    QTest::newRow("serial attribute differs") << device("/dev/ttyUSB0", "", "A50285BI", "")
                                              << device("/dev/ttyUSB0", "", "B11111XY", "") << false;
    QTest::newRow("by-id only") << device("/dev/ttyACM0", "", "", byIdA) << device("/dev/ttyACM1", "", "", byIdA)
                                << true;
    QTest::newRow("by-id differs") << device("/dev/ttyACM0", "", "", byIdA) << device("/dev/ttyACM0", "", "", byIdB)
                                   << false;
    QTest::newRow("nothing but the node, same") << device("/dev/pts/3", "", "", "") << device("/dev/pts/3", "", "", "")
                                                << true;
    QTest::newRow("nothing but the node, another") << device("/dev/pts/3", "", "", "")
                                                   << device("/dev/pts/4", "", "", "") << false;
    QTest::newRow("no node at all") << device("", "", "", "") << device("", "", "", "") << false;
}

void TestDeviceEvents::sameDevice()
{
    QFETCH(DeviceIdentity, a);
    QFETCH(DeviceIdentity, b);
    QFETCH(bool, same);
    QCOMPARE(::sameDevice(a, b), same);
    QCOMPARE(::sameDevice(b, a), same);
}

void TestDeviceEvents::identityFromSysfs_data()
{
    QTest::addColumn<QString>("sysPath");
    // Whatever ttys this machine has: serial ports, consoles.
    const QDir ttys(QStringLiteral("/sys/class/tty"));
    for (const QString &name : {QStringLiteral("ttyS0"), QStringLiteral("tty0"), QStringLiteral("console"),
                                QStringLiteral("ttyUSB0"), QStringLiteral("ttyACM0")}) {
        if (ttys.exists(name))
            QTest::newRow(qPrintable(name)) << ttys.filePath(name);
    }
    if (ttys.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty())
        QSKIP("no /sys/class/tty here");
}

void TestDeviceEvents::identityFromSysfs()
{
    QFETCH(QString, sysPath);
    const DeviceIdentity id = identityFromSysPath(QFile::encodeName(sysPath));
    const QByteArray name = kernelName(sysPath);
    QVERIFY(!name.isEmpty());
    QCOMPARE(id.devnode, "/dev/" + name);
    // A USB adapter's identity carries its serial number, from udev's
    // database or the USB device's attribute; a built-in port is no USB.
    const bool underUsb = QFileInfo(sysPath).canonicalFilePath().contains(QLatin1String("/usb"));
    QCOMPARE(id.usb, underUsb);
    if (!underUsb)
        QVERIFY(id.serialShort.isEmpty());

    QVERIFY(identityFromSysPath("/sys/class/tty/quorvel-no-such-tty").devnode.isEmpty());
}

void TestDeviceEvents::monitorListensToTtyEvents()
{
    UdevDeviceEvents events;
    const int fd = events.descriptor();
    if (fd < 0)
        QSKIP("udev's netlink socket cannot be opened here");
    // udev's own netlink family, with the subsystem filter in the kernel:
    // only tty events wake the program.
    int protocol = 0;
    socklen_t size = sizeof protocol;
    QCOMPARE(::getsockopt(fd, SOL_SOCKET, SO_PROTOCOL, &protocol, &size), 0);
    QCOMPARE(protocol, NETLINK_KOBJECT_UEVENT);
    socklen_t filterLength = 0;
    QCOMPARE(::getsockopt(fd, SOL_SOCKET, SO_GET_FILTER, nullptr, &filterLength), 0);
    QVERIFY2(filterLength > 0, "no socket filter");
    // Events come only where udev's daemon runs to send them.
    QCOMPARE(events.reportsDevices(), QFile::exists(QStringLiteral("/run/udev/control")));
}

void TestDeviceEvents::identifyByPath()
{
    UdevDeviceEvents events;
    PtyPair pty;
    QVERIFY(pty.isValid());
    // Through the symlink to the node; a pseudo-terminal has nothing more.
    const DeviceIdentity terminal = events.identify(pty.path());
    QCOMPARE(terminal.devnode, QFile::encodeName(pty.slavePath()));
    QVERIFY(!terminal.isKnown());
    QVERIFY(terminal.isAt(pty.path()));
    QVERIFY(terminal.isAt(QFile::encodeName(pty.slavePath())));

    QTemporaryDir dir;
    const QByteArray file = QFile::encodeName(dir.filePath(QStringLiteral("plain")));
    QFile(QString::fromLocal8Bit(file)).open(QIODevice::WriteOnly);
    QVERIFY(events.identify(file).devnode.isEmpty());
    QVERIFY(events.identify("/dev/quorvel-no-such-device").devnode.isEmpty());

    if (QFile::exists(QStringLiteral("/dev/ttyS0")) && QFile::exists(QStringLiteral("/sys/class/tty/ttyS0"))) {
        const DeviceIdentity port = events.identify("/dev/ttyS0");
        QCOMPARE(port.devnode, QByteArray("/dev/ttyS0"));
        QVERIFY(!port.usb);
    }
}

void TestDeviceEvents::folderWatchSeesAReturn_data()
{
    QTest::addColumn<QString>("between"); // what stands at the path before the device comes back
    QTest::newRow("nothing") << QString();
    QTest::newRow("a dangling link") << QStringLiteral("dangling");
    QTest::newRow("a link to a plain file") << QStringLiteral("file");
}

void TestDeviceEvents::folderWatchSeesAReturn()
{
    QFETCH(QString, between);
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("dev-1"));
    const QByteArray path = QFile::encodeName(link);
    auto first = std::make_unique<PtyPair>();
    QVERIFY(QFile::link(first->slavePath(), link));

    PathWatcher watcher;
    QSignalSpy present(&watcher, &PathWatcher::present);
    watcher.watch(path, entryAt(path));
    // The device unplugged: its node goes, the link stays dangling (nothing
    // the folder's watch sees, once the event loop has come round).
    first.reset();
    QVERIFY(eventLoopRoundTrip());
    if (between == QLatin1String("dangling")) {
        QFile::remove(link);
        QVERIFY(QFile::link(QStringLiteral("/dev/pts/quorvel-none"), link));
    } else if (between == QLatin1String("file")) {
        const QString plain = dir.filePath(QStringLiteral("plain"));
        QFile(plain).open(QIODevice::WriteOnly);
        QFile::remove(link);
        QVERIFY(QFile::link(plain, link));
    }
    // Plugged in again: a new terminal behind the same path.
    PtyPair second;
    QFile::remove(link);
    QVERIFY(QFile::link(second.slavePath(), link));
    QTRY_COMPARE(present.count(), 1);
    QCOMPARE(present.first().first().toByteArray(), path);

    // Once stopped, a change says nothing; a later watch from the entry now
    // standing is no return either, until the link is replaced.
    watcher.stop();
    PtyPair third;
    QFile::remove(link);
    QVERIFY(QFile::link(third.slavePath(), link));
    watcher.watch(path, entryAt(path));
    QFile::remove(link);
    QVERIFY(QFile::link(second.slavePath(), link));
    QTRY_COMPARE(present.count(), 2);
    // Any later word of those changes comes before that of a change made
    // after them: a file of the test's own, seen by a watch of its own, then
    // a turn of the event loop. (Not a return either.)
    QFileSystemWatcher after;
    QVERIFY(after.addPath(dir.path()));
    QSignalSpy changed(&after, &QFileSystemWatcher::directoryChanged);
    QVERIFY(QFile(dir.filePath(QStringLiteral("after"))).open(QIODevice::WriteOnly));
    QTRY_VERIFY(changed.count() > 0);
    QVERIFY(eventLoopRoundTrip());
    QCOMPARE(present.count(), 2);
}

QTEST_GUILESS_MAIN(TestDeviceEvents)
#include "tst_deviceevents.moc"
