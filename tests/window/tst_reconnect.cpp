// Following the hardware: 自动重连 when the port is lost and the device
// comes back (a pseudo-terminal behind a symlink that goes and comes back,
// udev played by a stand-in), the states while waiting, a different device,
// and the port menu and port 1 as devices appear.
#include "fakedeviceevents.h"
#include "support/ownsettings.h"
#include "formfixture.h"

#include "devices/portlist.h"
#include "support/popups.h"
#include "app/settingskeys.h"

#include <QAction>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// How the window learns of devices.
enum class Events { None, PathsOnly, Udev };

// A pseudo-terminal behind a symlink of the test's own: an unplug closes
// the terminal and removes the link, a plug-in puts a new terminal there.
class LinkedPty
{
public:
    // The body can call plugIn() because the members are already built by then: the folder first,
    // then the link name made from it.
    LinkedPty() { plugIn(); }

    void plugIn()
    {
        // The new pair is made before the assignment destroys the old one, so plugIn() also works
        // without an unplug() first; differentDeviceIsNotTaken() relies on this to swap one device
        // for another.
        m_pty = std::make_unique<PtyPair>();
        // QFile::link() does not replace an existing file, so the old link has to go first. On the
        // first call there is nothing to remove and the failure does not matter.
        QFile::remove(m_link);
        QFile::link(m_pty->slavePath(), m_link);
    }
    void unplug()
    {
        // The pair object itself is kept, only its master end is closed; m_pty is therefore not
        // null between an unplug and the next plug-in.
        m_pty->closeMaster();
        QFile::remove(m_link);
    }

    // Checks the link as well as the terminal, since a link that could not be made would otherwise
    // look like a device that is missing.
    bool isValid() const { return m_pty->isValid() && QFile::symLinkTarget(m_link) == m_pty->slavePath(); }
    QByteArray path() const { return QFile::encodeName(m_link); }
    QByteArray node() const { return QFile::encodeName(m_pty->slavePath()); }
    // The lock file of the terminal now behind the link.
    QString lockFile() const
    {
        // mid(5) drops the leading "/dev/" and the remaining slashes become underscores:
        // /dev/pts/3 gives /var/lock/LCK..pts_3.
        return QStringLiteral("/var/lock/LCK..") + m_pty->slavePath().mid(5).replace(QLatin1Char('/'), QLatin1Char('_'));
    }
    PtyPair &pty() { return *m_pty; }

private:
    // Must stay declared before m_link, whose initializer asks it for a path; members are built in
    // the order of declaration.
    QTemporaryDir m_dir;
    QString m_link = m_dir.filePath(QStringLiteral("dev-1"));
    std::unique_ptr<PtyPair> m_pty;
};

// A shown window on the linked terminal, with udev's stand-in as asked.
struct ReconnectWindow : ShownForm
{
    // Points the form at the link, not at the terminal behind it, so that the same path leads to
    // whatever is plugged in later. The form is a member of the base and exists before this body
    // runs.
    explicit ReconnectWindow(Events kind)
    {
        form.setDevicePath(device.path());
        QObject::connect(&line(), &SerialLine::received, &form,
                         [this](const QByteArray &bytes) { received += bytes.size(); });
        if (kind != Events::None) {
            auto owned = std::make_unique<FakeDeviceEvents>(kind == Events::Udev);
            // The plain pointer is taken before the move, because the form owns the object
            // afterwards and the tests still need to drive it.
            events = owned.get();
            form.followDevices(std::move(owned));
        }
    }

    QString status() const { return label1->text(); }
    // Clicks and then reads one byte from the device's end: a connect has worked when the device
    // got "d".
    bool connect() { command2->click(); return receive(device.pty(), 1) == "d"; }
    // Both clicks come before the read, so the two commands are checked together and in order: "d"
    // from the connect, "o" from the start.
    bool connectAndStart() { command2->click(); command1->click(); return receive(device.pty(), 2) == "do"; }
    // Bytes from the device, taken into the sweep (or the box) at once.
    bool feed(const QByteArray &bytes)
    {
        // received runs on over the whole life of the window, so the target is the count so far
        // plus this block: after 60 bytes, a block of 40 waits for 100. Waiting for the pending
        // frame as well means the bytes have been worked in, not merely handed over.
        const qint64 expected = received + bytes.size();
        return device.pty().write(bytes)
                && QTest::qWaitFor([&] { return received == expected && !form.framePending(); },
                                   ConditionDeadlineMs);
    }
    // Counts the pixels of the trace colour. The frame is published first, or the picture could
    // still lack what was fed last; each comparison adds 0 or 1.
    int redPixels()
    {
        form.publishFrame();
        int count = 0;
        for (int y = 0; y < picture().height(); ++y)
            for (int x = 0; x < picture().width(); ++x)
                count += picture().pixel(x, y) == qRgb(255, 0, 0);
        return count;
    }

    LinkedPty device;
    FakeDeviceEvents *events = nullptr;
    qint64 received = 0; // bytes the window was handed
};

QString statusWith(const char *prefix, const QByteArray &path)
{
    return utf8Text(prefix) + QFile::decodeName(path);
}

// Whether this process holds the lock file: another test's terminal may
// get the same number, and its lock the same name, once this one is gone.
bool lockedHere(const QString &lockFile)
{
    QFile lock(lockFile);
    // A lock file starts with the process number, possibly padded, hence the trim. A missing file
    // fails to open and gives false; text that is no number gives 0, which is not this process
    // either.
    return lock.open(QIODevice::ReadOnly)
            && lock.readLine().trimmed().toLongLong() == QCoreApplication::applicationPid();
}

// Where this is false no lock can be created, so the tests accept a missing lock there instead of
// failing.
bool lockDirectoryWritable()
{
    return QFileInfo(QStringLiteral("/var/lock")).isWritable();
}

// Called before the window is built, so that the window finds the setting in place from its start.
void setReconnect(bool on)
{
    QSettings().setValue(QLatin1String(settingskeys::AutoReconnect), on);
}

} // namespace

// Lets the enum be a column of test data. The macro specializes a global template, so it has to
// stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Events)

class TestReconnect : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void entryIsOffByDefaultAndRemembered();
    void lostAndBack_data();
    void lostAndBack();
    void offKeepsTodaysBehaviour_data();
    void offKeepsTodaysBehaviour();
    void differentDeviceIsNotTaken_data();
    void differentDeviceIsNotTaken();
    void endingTheWait_data();
    void endingTheWait();
    void adapterThatAppearsBecomesPort1_data();
    void adapterThatAppearsBecomesPort1();
    void openMenuFollowsTheDevices();

private:
    QTemporaryDir m_config;
};

// Runs once, ahead of the first init(), so the clear() there empties the temporary settings and
// not those of the user.
void TestReconnect::initTestCase()
{
    // The settings of this test only, under the names the program uses.
    useSettingsIn(m_config.path());
}

void TestReconnect::init()
{
    // Qt Test calls this before each test function and each data row. It is also what makes 自动重连
    // off in tests that do not call setReconnect().
    QSettings().clear();
}

// The inner block destroys the first window before the second is built, so the tick seen in the
// second must come from the settings.
void TestReconnect::entryIsOffByDefaultAndRemembered()
{
    {
        ReconnectWindow w(Events::None);
        QStringList items;
        // Starts as true so that a menu without the entry fails the check below, instead of
        // passing as "not ticked".
        bool checked = true;
        // Set up before the menu is opened. The callback returns false while no popup is up, and
        // fills the variables outside it before closing the menu.
        whenShown([&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return false;
            for (QAction *action : menu->actions()) {
                items << action->text();
                if (action->text() == utf8Text(caption::AutoReconnect))
                    checked = action->isCheckable() && action->isChecked();
            }
            menu->close();
            return true;
        });
        openContextMenu(w.command2);
        QTRY_VERIFY(!items.isEmpty());
        QVERIFY(!checked);
        // Its own section before 其他串口…, which stays last.
        QCOMPARE(items.last(), utf8Text(caption::OtherPort));
        // A separator is an action too and counts as an item with empty text. With six items the
        // entry is at 3, the separator at 4 and 其他串口… at 5. value() gives an empty string if the
        // list is too short.
        QCOMPARE(items.value(items.size() - 3), utf8Text(caption::AutoReconnect));
        QVERIFY(chooseFromContextMenu(w.command2, utf8Text(caption::AutoReconnect)));
        QCOMPARE(QSettings().value(QLatin1String(settingskeys::AutoReconnect)).toBool(), true);
    }
    ReconnectWindow again(Events::None);
    // The opposite starting value this time: it turns true only if the callback ran and found the
    // entry ticked.
    bool checked = false;
    whenShown([&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return false;
        checked = menuAction(menu, utf8Text(caption::AutoReconnect))->isChecked();
        menu->close();
        return true;
    });
    openContextMenu(again.command2);
    QTRY_VERIFY(checked);
}

void TestReconnect::lostAndBack_data()
{
    QTest::addColumn<Events>("events");
    QTest::addColumn<bool>("sampling");

    QTest::newRow("terminal, sampling") << Events::None << true;
    QTest::newRow("terminal, connected idle") << Events::None << false;
    QTest::newRow("udev without events, sampling") << Events::PathsOnly << true;
    QTest::newRow("udev serial number, sampling") << Events::Udev << true;
    QTest::newRow("udev serial number, connected idle") << Events::Udev << false;
}

// Follows one connection through loss, wait, return and normal end. The flag sampling decides what
// is expected at each stage: "do" or just "d" sent, which captions, and whether the plot starts
// anew.
void TestReconnect::lostAndBack()
{
    QFETCH(Events, events);
    QFETCH(bool, sampling);
    setReconnect(true);
    ReconnectWindow w(events);
    QVERIFY(w.exposed && w.device.isValid());
    if (events == Events::Udev)
        w.events->know(w.device.node(), usbAdapter("A50285BI", w.device.path()));
    QVERIFY(sampling ? w.connectAndStart() : w.connect());
    QVERIFY(w.feed(QByteArray(60, char(200))));
    // Kept now because lockFile() names the lock of the terminal currently behind the link, which
    // is another one after plugIn().
    const QString firstLock = w.device.lockFile();
    QVERIFY(lockedHere(firstLock) || !lockDirectoryWritable());

    w.device.unplug();
    // The loss is noticed from the event loop, not inside unplug(), so the status has to be waited
    // for.
    QTRY_COMPARE(w.status(), utf8Text(status::WaitingForDevice));
    // 串口断开 gives up the wait; sampling that will resume keeps its caption
    // and the scroll bar disabled.
    w.checkRow(false, sampling, caption::Disconnect, sampling ? caption::StopSampling : caption::StartSampling,
               !sampling);
    // The lock is given up for the time of the wait, and a new one is taken on reconnecting, for
    // the terminal found then.
    QVERIFY(!lockedHere(firstLock));

    w.device.plugIn();
    if (events == Events::Udev) {
        // The new terminal may have another name, so the identity is registered again under it,
        // with the same serial number. This comes before the event, so that it can be looked up
        // when the event arrives.
        w.events->know(w.device.node(), usbAdapter("A50285BI", w.device.path()));
        w.events->plugIn(w.device.node());
    }
    // What a connect sends, then the start again.
    QCOMPARE(receive(w.device.pty(), sampling ? 2 : 1), QByteArray(sampling ? "do" : "d"));
    QTRY_COMPARE(w.status(), statusWith(status::Reconnected, w.device.path()));
    w.checkRow(true, sampling, caption::Disconnect, sampling ? caption::StopSampling : caption::StartSampling,
               !sampling);
    QVERIFY(lockedHere(w.device.lockFile()) || !lockDirectoryWritable());
    if (sampling) {
        // A new sweep on a clear plot, drawn from the first byte.
        QCOMPARE(w.sweep().position(), 0);
        QCOMPARE(w.redPixels(), 0);
        QVERIFY(w.feed(QByteArray(40, char(100))));
        // The position moves by two for each byte, so 40 bytes give 80. The 60 bytes from before
        // the loss do not count: the sweep began again at 0.
        QCOMPARE(w.sweep().position(), 80);
        QVERIFY(w.redPixels() > 40);
    }
    // The path stays the operator's; nothing found is remembered.
    QCOMPARE(w.form.devicePath(), w.device.path());
    QVERIFY(!QSettings().contains(QLatin1String(settingskeys::Port)));
    // Nothing beyond the expected commands may have been sent, for example a second connect.
    QCOMPARE(receiveRest(w.device.pty()), QByteArray());

    // It goes on as any connection: stop, disconnect.
    if (sampling) {
        w.command1->click();
        QCOMPARE(receive(w.device.pty(), 1), QByteArray("d"));
    }
    w.command2->click();
    QCOMPARE(receive(w.device.pty(), 1), QByteArray("d"));
    QCOMPARE(w.status(), utf8Text(status::Disconnected));
    w.checkRow(false, false, caption::Connect, caption::StartSampling, true);
}

void TestReconnect::offKeepsTodaysBehaviour_data()
{
    QTest::addColumn<Events>("events");
    QTest::newRow("terminal") << Events::None;
    QTest::newRow("udev serial number") << Events::Udev;
}

// setReconnect() is not called, so this runs with the default after init(). The device's return
// must then change nothing until the button is clicked.
void TestReconnect::offKeepsTodaysBehaviour()
{
    QFETCH(Events, events);
    ReconnectWindow w(events);
    // Named, as with --port: an adapter that appears is not port 1 then.
    w.form.setPortNamed(true);
    if (events == Events::Udev)
        w.events->know(w.device.node(), usbAdapter("A50285BI", w.device.path()));
    QVERIFY(w.connectAndStart());
    QVERIFY(w.feed(QByteArray(60, char(200))));
    w.device.unplug();
    QTRY_COMPARE(w.status(), utf8Text(status::ConnectionLost));
    w.checkRow(false, false, caption::Connect, caption::StartSampling, true);

    w.device.plugIn();
    if (events == Events::Udev) {
        w.events->know(w.device.node(), usbAdapter("A50285BI", w.device.path()));
        w.events->plugIn(w.device.node());
    }
    // An empty result from the new terminal shows that it was not opened and greeted behind the
    // operator's back.
    QCOMPARE(receiveRest(w.device.pty()), QByteArray());
    QCOMPARE(w.status(), utf8Text(status::ConnectionLost));
    w.checkRow(false, false, caption::Connect, caption::StartSampling, true);
    // 串口连接 connects again, as it always did.
    QVERIFY(w.connect());
    QCOMPARE(w.status(), utf8Text(status::Connected));
}

void TestReconnect::differentDeviceIsNotTaken_data()
{
    QTest::addColumn<Events>("events");
    QTest::newRow("udev reports it") << Events::Udev;
    QTest::newRow("its folder shows it, udev names it") << Events::PathsOnly;
}

void TestReconnect::differentDeviceIsNotTaken()
{
    QFETCH(Events, events);
    setReconnect(true);
    ReconnectWindow w(events);
    w.events->know(w.device.node(), usbAdapter("A50285BI", w.device.path()));
    QVERIFY(w.connectAndStart());
    w.device.unplug();
    QTRY_COMPARE(w.status(), utf8Text(status::WaitingForDevice));

    // Another adapter where the first one was.
    w.device.plugIn();
    // Follows plugIn() with no wait between, so the other serial number is known before the window
    // is given time to look. With PathsOnly no event is sent, and the window has to find the link
    // by itself.
    w.events->know(w.device.node(), usbAdapter("B11111XY", w.device.path()));
    if (events == Events::Udev)
        w.events->plugIn(w.device.node());
    QTRY_COMPARE(w.status(), statusWith(status::DifferentDevice, w.device.path()));
    QCOMPARE(receiveRest(w.device.pty()), QByteArray());
    // The wait goes on after the refusal: the buttons still read 串口断开 and 采样停止, and the scroll bar
    // stays disabled.
    w.checkRow(false, true, caption::Disconnect, caption::StopSampling, false);

    // The one lost comes back: it is taken.
    w.device.plugIn();
    w.events->know(w.device.node(), usbAdapter("A50285BI", w.device.path()));
    if (events == Events::Udev)
        w.events->plugIn(w.device.node());
    QCOMPARE(receive(w.device.pty(), 2), QByteArray("do"));
    QTRY_COMPARE(w.status(), statusWith(status::Reconnected, w.device.path()));
    w.checkRow(true, true, caption::Disconnect, caption::StopSampling, false);
}

// The column how names the control to use; "entry" stands for the menu entry. Stopping the
// sampling ends just the resumption, so that row alone expects a reconnect later.
void TestReconnect::endingTheWait_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("stillWaiting");

    QTest::newRow("串口断开 gives up") << QStringLiteral("Command2") << utf8Text(status::StoppedWaiting) << false;
    QTest::newRow("自动重连 switched off") << QStringLiteral("entry") << utf8Text(status::StoppedWaiting) << false;
    QTest::newRow("采样停止 cancels the resumption") << QStringLiteral("Command1") << utf8Text(status::Stopped)
                                                  << true;
}

void TestReconnect::endingTheWait()
{
    QFETCH(QString, how);
    QFETCH(QString, status);
    QFETCH(bool, stillWaiting);
    setReconnect(true);
    ReconnectWindow w(Events::None);
    QVERIFY(w.connectAndStart());
    QVERIFY(w.feed(QByteArray(60, char(200))));
    w.device.unplug();
    QTRY_COMPARE(w.status(), utf8Text(status::WaitingForDevice));

    if (how == QLatin1String("Command2"))
        w.command2->click();
    else if (how == QLatin1String("Command1"))
        w.command1->click();
    else
        QVERIFY(chooseFromContextMenu(w.command2, utf8Text(caption::AutoReconnect)));
    // Compared without waiting: the click or the menu choice has to take effect before it returns.
    QCOMPARE(w.status(), status);
    // Sampling will not resume: the scroll bar is the operator's again.
    w.checkRow(false, false, stillWaiting ? caption::Disconnect : caption::Connect, caption::StartSampling, true);

    w.device.plugIn();
    if (stillWaiting) {
        // Connected as a connect does, and no more.
        QCOMPARE(receive(w.device.pty(), 1), QByteArray("d"));
        QTRY_COMPARE(w.status(), statusWith(status::Reconnected, w.device.path()));
        w.checkRow(true, false, caption::Disconnect, caption::StartSampling, true);
    }
    // Holds for both outcomes. If still waiting, no "o" may follow the "d"; if given up, not even
    // a "d" may arrive, and the status must remain as it was.
    QCOMPARE(receiveRest(w.device.pty()), QByteArray());
    if (!stillWaiting) {
        QCOMPARE(w.status(), status);
        w.checkRow(false, false, caption::Connect, caption::StartSampling, true);
    }
}

// The new adapter is taken in one case out of four: the port was not named, it is closed, and the
// device is USB. Each other row breaks one of these conditions.
void TestReconnect::adapterThatAppearsBecomesPort1_data()
{
    QTest::addColumn<bool>("named");
    QTest::addColumn<bool>("open");
    QTest::addColumn<bool>("usb");
    QTest::addColumn<bool>("taken");

    QTest::newRow("found port, closed") << false << false << true << true;
    QTest::newRow("named port") << true << false << true << false;
    QTest::newRow("port open") << false << true << true << false;
    QTest::newRow("not a USB adapter") << false << false << false << false;
}

void TestReconnect::adapterThatAppearsBecomesPort1()
{
    QFETCH(bool, named);
    QFETCH(bool, open);
    QFETCH(bool, usb);
    QFETCH(bool, taken);
    for (const FoundPort &port : availablePorts()) {
        if (port.usbAdapter)
            QSKIP("a USB adapter is plugged in here: another one would not be the only one");
    }
    ReconnectWindow w(Events::Udev);
    w.form.setPortNamed(named);
    if (open)
        QVERIFY(w.connect());
    const QString before = w.status();
    DeviceIdentity adapter = usbAdapter("A50285BI");
    adapter.usb = usb;
    w.events->know("/dev/ttyUSB7", adapter);
    w.events->plugIn("/dev/ttyUSB7");
    if (taken) {
        QCOMPARE(w.form.devicePath(), QByteArray("/dev/ttyUSB7"));
        QCOMPARE(w.status(), statusWith(status::DeviceFound, "/dev/ttyUSB7"));
        QCOMPARE(w.command2->toolTip(), utf8Text(caption::NextConnectTip).arg(QStringLiteral("/dev/ttyUSB7")));
        // Found, not chosen: the next run does not start with it.
        QVERIFY(!QSettings().contains(QLatin1String(settingskeys::Port)));
    } else {
        QCOMPARE(w.form.devicePath(), w.device.path());
        QCOMPARE(w.status(), before);
    }
    // Taking a port sets the path for the next connect and no more: the line is neither opened nor
    // closed by it.
    QCOMPARE(w.line().isOpen(), open);
}

void TestReconnect::openMenuFollowsTheDevices()
{
    // Takes the first listed port that is not a USB adapter, since it must already be in the menu
    // and become one during the test. Machines without such a port, or with a real adapter, skip
    // the test.
    QByteArray listed;
    for (const FoundPort &port : availablePorts()) {
        if (!port.usbAdapter && listed.isEmpty())
            listed = port.path;
        if (port.usbAdapter)
            QSKIP("a USB adapter is plugged in here");
    }
    if (listed.isEmpty())
        QSKIP("no serial port listed here");
    ReconnectWindow w(Events::Udev);
    // Both flags start at the value that fails, so the checks at the end pass only if the callback
    // has run.
    bool checkedBefore = true;
    bool checkedAfter = false;
    QStringList after;
    whenShown([&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return false;
        checkedBefore = menuAction(menu, QFile::decodeName(listed))->isChecked();
        // The port turns out to be a USB adapter, and port 1, while the
        // menu is up: the menu shows it at once.
        DeviceIdentity adapter = usbAdapter("A50285BI");
        w.events->know(listed, adapter);
        w.events->plugIn(listed);
        // The action is looked up again instead of being kept from before the event, as the menu
        // may have put new actions in place of the old.
        checkedAfter = menuAction(menu, QFile::decodeName(listed))->isChecked();
        // Read while the menu is still up, to show that the update kept its fixed entries: 自动重连 is
        // present and 其他串口… is last.
        for (QAction *action : menu->actions())
            after << action->text();
        menu->close();
        return true;
    });
    openContextMenu(w.command2);
    QTRY_VERIFY(!after.isEmpty());
    QVERIFY(!checkedBefore);
    QVERIFY(checkedAfter);
    QCOMPARE(after.last(), utf8Text(caption::OtherPort));
    QVERIFY(after.contains(utf8Text(caption::AutoReconnect)));
    QCOMPARE(w.form.devicePath(), listed);
}

// Supplies a main() with a QApplication, which the widgets need. The include after it is required
// because a class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TestReconnect)
#include "tst_reconnect.moc"
