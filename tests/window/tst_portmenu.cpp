// Choosing the device: Command2's menu, the path remembered for the next
// run, the tooltip, and what the window says when the port cannot be had.
#include "devicewindow.h"
#include "support/ownsettings.h"

#include "app/commandline.h"
#include "window/portmenu.h"
#include "app/settingskeys.h"

#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>
#include <utility>

namespace {

// Drives a real window against pseudo-terminals to check how a port is chosen, remembered, shown
// in the menus and refused. Menus and dialogs block their caller, so each test first arms a helper
// that answers the popup, then opens it, then compares what the helper recorded with the window's
// state. Settings and the QUORVEL_PORT variable are shared by all the tests and are cleared before
// each one. Bytes read at the terminal's far end show which device a connect really opened.
QString utf8(const char *text)
{
    return QString::fromUtf8(text);
}

// Answers the next input dialog with this text.
void answerInputDialog(const QString &answer)
{
    // Must be armed before the dialog opens, because the dialog's own event loop is what lets this
    // run. False means no input dialog is up yet, true that it has been answered.
    whenShown([answer] {
        auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return false;
        dialog->setTextValue(answer);
        dialog->accept();
        return true;
    });
}

// The entries of Command2's menu as shown: text and check mark.
struct Entry
{
    QString text;
    bool checked = false;
};

// Reads the menu without choosing anything: the callback copies text and check mark while the menu
// is up, then closes it. The list is filled by reference, so the callback has to have run by the
// time openContextMenu returns.
QList<Entry> portMenuEntries(QPushButton *command2)
{
    QList<Entry> entries;
    whenShown([&entries] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return false;
        for (const QAction *action : menu->actions()) {
            // Separators are left out so that first() is a real entry, which the callers compare
            // with the port in use.
            if (!action->isSeparator())
                entries.append({action->text(), action->isChecked()});
        }
        menu->close();
        return true;
    }, 30000);
    openContextMenu(command2);
    return entries;
}

} // namespace

class TestPortMenu : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void otherPortIsUsedAndRemembered();
    void menuOpensFromTheKeyboard_data();
    void menuOpensFromTheKeyboard();
    void failedOpenSaysHowToChoose();
    void portHeldByAnotherProgram_data();
    void portHeldByAnotherProgram();
    void portInUseIsListedAndChecked_data();
    void portInUseIsListedAndChecked();
    void manyPortsFitOnTheScreen_data();
    void manyPortsFitOnTheScreen();

private:
    // A member, so the settings directory lasts through all the tests and is removed with the test
    // object.
    QTemporaryDir m_config;
};

void TestPortMenu::initTestCase()
{
    // The settings of this test only, under the names the program uses.
    useSettingsIn(m_config.path());
}

// Qt Test runs this before every test function and every data row, so a port remembered or
// exported by one cannot decide the startup port of the next.
void TestPortMenu::init()
{
    qunsetenv("QUORVEL_PORT");
    QSettings().clear();
}

void TestPortMenu::otherPortIsUsedAndRemembered()
{
    // Declared outside the block below, so the terminal outlives the first window and is still
    // there for the restarted one.
    PtyPair chosen;
    {
        DeviceWindow w;
        QCOMPARE(w.command2->toolTip(), utf8(caption::NextConnectTip).arg(w.device.slavePath()));
        // The answer is armed first: choosing the entry opens the input dialog, which then waits
        // for it.
        answerInputDialog(QString::fromLocal8Bit(chosen.path()));
        QVERIFY(chooseFromContextMenu(w.command2, utf8(caption::OtherPort)));
        QTRY_COMPARE(w.form.devicePath(), chosen.path());
        QCOMPARE(w.command2->toolTip(), utf8(caption::NextConnectTip).arg(QString::fromLocal8Bit(chosen.path())));
        w.command2->click();
        QCOMPARE(chosen.read(1), QByteArray("d"));
        // The window's first device must stay silent; a byte here would mean the connect went to
        // the old port.
        QCOMPARE(receiveRest(w.device), QByteArray());
        w.command2->click();
        QCOMPARE(chosen.read(1), QByteArray("d"));
    }
    QVERIFY(QFile::exists(m_config.filePath(QStringLiteral("Quorvel/Quorvel.conf"))));

    // The next run starts with it, unless told otherwise.
    QCOMPARE(startupDevice(QByteArray()), chosen.path());
    // Each check adds a stronger source while the weaker ones stay set: the remembered path gives
    // way to the environment, and that to the command line.
    qputenv("QUORVEL_PORT", "/dev/from-environment");
    QCOMPARE(startupDevice(QByteArray()), QByteArray("/dev/from-environment"));
    QCOMPARE(startupDevice(QByteArray("/dev/from-command-line")), QByteArray("/dev/from-command-line"));
    // Left set, the variable would outrank the remembered path and the restarted window would be
    // given the wrong device.
    qunsetenv("QUORVEL_PORT");
    Form1 restarted;
    restarted.setDevicePath(startupDevice(QByteArray()));
    auto *command2 = restarted.findChild<QPushButton *>(QStringLiteral("Command2"));
    command2->click();
    QCOMPARE(chosen.read(1), QByteArray("d"));
    command2->click();
}

void TestPortMenu::menuOpensFromTheKeyboard_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Menu key") << int(Qt::Key_Menu) << int(Qt::NoModifier);
    QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
}

void TestPortMenu::menuOpensFromTheKeyboard()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    DeviceWindow w;
    // A braced list needs a single element type, so both widgets are cast to QWidget.
    for (QWidget *widget : {static_cast<QWidget *>(w.command2), static_cast<QWidget *>(w.picture1)}) {
        widget->setFocus();
        QStringList items;
        whenShown([&items] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return false;
            for (QAction *action : menu->actions())
                items << action->text();
            // Escape closes it, as any menu.
            QTest::keyClick(menu, Qt::Key_Escape);
            return true;
        });
        QTest::keyClick(widget, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_VERIFY(!items.isEmpty());
        // The old menu must be gone before the next widget's turn, or the next callback could find
        // it as the active popup and read the wrong entries.
        QTRY_VERIFY(!QApplication::activePopupWidget());
        if (widget == w.command2)
            QCOMPARE(items.last(), utf8(caption::OtherPort));
        else
            QCOMPARE(items.first(), utf8(caption::TriggerMenu));
    }
}

void TestPortMenu::failedOpenSaysHowToChoose()
{
    DeviceWindow w;
    w.form.setDevicePath("/dev/quorvel-no-such-device");
    MessageBoxCloser box;
    w.command2->click();
    QTRY_VERIFY(!box.first().text.isEmpty());
    // value() gives an empty string for a line that is not there, so a shorter text fails a
    // comparison instead of reading past the end.
    const QStringList lines = box.first().text.split(QLatin1Char('\n'));
    QCOMPARE(lines.value(0), utf8(status::OpenFailed));
    QCOMPARE(lines.value(1), QStringLiteral("/dev/quorvel-no-such-device: No such file or directory"));
    // The third line depends on the machine running the test: either no ports were found, or a
    // list of them. For the list only the fixed text before the first % placeholder is compared.
    QVERIFY2(lines.value(2) == utf8(message::NoPortsFound)
                     || lines.value(2).startsWith(utf8(message::PortsFound).section(QLatin1Char('%'), 0, 0)),
             qPrintable(lines.value(2)));
    QCOMPARE(lines.value(3), utf8(message::HowToChoosePort));
    QCOMPARE(w.status(), utf8(status::OpenFailed));
    QCOMPARE(w.command2->text(), utf8(caption::Connect));
}

void TestPortMenu::portHeldByAnotherProgram_data()
{
    QTest::addColumn<bool>("lockFile");
    QTest::newRow("lock file of a live process") << true;
    QTest::newRow("flock of another open") << false;
}

void TestPortMenu::portHeldByAnotherProgram()
{
    QFETCH(bool, lockFile);
    DeviceWindow w;
    QProcess holder;
    SerialLine other;
    // Empty until a lock file is about to be made. The guard reads it by reference on leaving, so
    // an empty path means there is nothing to remove.
    QString lockPath;
    // Gone however the test ends, and before the terminal it names is.
    const auto removeLock = qScopeGuard([&lockPath] {
        if (!lockPath.isEmpty())
            QFile::remove(lockPath);
    });
    if (lockFile) {
        // A real child process, so the id in the lock file belongs to something running. If a
        // check fails early, the QProcess destructor kills it.
        holder.start(QStringLiteral("sleep"), {QStringLiteral("60")});
        QVERIFY(holder.waitForStarted());
        // As other serial programs write it: the process id alone.
        lockPath = QStringLiteral("/var/lock/LCK..") + w.device.slavePath().mid(5).replace(QLatin1Char('/'), QLatin1Char('_'));
        // This QFile ends with the block, which flushes and closes it, so the process id is on
        // disk before the connect looks for it.
        QFile lock(lockPath);
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(QByteArray::number(holder.processId()) + '\n');
    } else {
        // Here the holder is a second open of the same terminal from this process, and the message
        // is expected without a process id.
        other.setDevicePath(w.device.path());
        QVERIFY2(other.open(), qPrintable(other.errorText()));
    }
    MessageBoxCloser box;
    w.command2->click();
    QTRY_VERIFY(!box.first().text.isEmpty());
    QString expected = w.device.slavePath() + QStringLiteral(": in use by another program");
    if (lockFile)
        expected += QStringLiteral(" (process %1)").arg(holder.processId());
    QCOMPARE(box.first().text.split(QLatin1Char('\n')).value(1), expected);
    // A refused connect must not leave the line open behind the message.
    QVERIFY(!w.form.session().line().isOpen());
    if (lockFile) {
        QVERIFY(QFile::exists(lockPath)); // another program's lock is never taken away
        QFile::remove(lockPath);
        holder.kill();
        holder.waitForFinished();
    }
}

void TestPortMenu::portInUseIsListedAndChecked_data()
{
    QTest::addColumn<QString>("named"); // how: --port, QUORVEL_PORT, remembered, chosen in the window
    QTest::addColumn<bool>("notText");  // the device's name ends in a byte that is not UTF-8
    QTest::addColumn<bool>("held");     // another program holds the device

    // The test compares these strings literally to decide how the path is handed over; a row with
    // another string would never pass it on.
    QTest::newRow("--port") << QStringLiteral("--port") << false << false;
    QTest::newRow("--port, a name not in UTF-8") << QStringLiteral("--port") << true << false;
    QTest::newRow("--port, held by another program") << QStringLiteral("--port") << false << true;
    QTest::newRow("QUORVEL_PORT") << QStringLiteral("QUORVEL_PORT") << false << false;
    QTest::newRow("remembered") << QStringLiteral("remembered") << false << false;
    QTest::newRow("chosen as another port") << QStringLiteral("chosen") << false << false;
}

// A device the system does not list (a pseudo-terminal, a link to one, a
// name given as a path) is in the menu once it is the one in use: first,
// checked, marked when held, and choosing it keeps it.
void TestPortMenu::portInUseIsListedAndChecked()
{
    QFETCH(QString, named);
    QFETCH(bool, notText);
    QFETCH(bool, held);

    PtyPair device;
    QVERIFY(device.isValid());
    // Declared before the guard below, so on leaving the guard unlinks the raw name first and the
    // directory is empty when its turn to be removed comes.
    QTemporaryDir links;
    QByteArray path = device.path();
    // QTemporaryDir cannot remove a name that is not UTF-8.
    const auto unlinkRaw = qScopeGuard([&] {
        if (notText)
            ::unlink(path.constData());
    });
    if (notText) {
        // The byte 0xFF never occurs in UTF-8, so decoding this path to text loses it. The byte
        // comparisons further down therefore fail if the port is ever rebuilt from the text shown
        // in the menu.
        path = QFile::encodeName(links.path()) + "/dev-\xff";
        QCOMPARE(::symlink(QFile::encodeName(device.slavePath()).constData(), path.constData()), 0);
    }
    QProcess holder;
    QString lockPath;
    const auto removeLock = qScopeGuard([&lockPath] {
        if (!lockPath.isEmpty())
            QFile::remove(lockPath);
    });
    if (held) {
        holder.start(QStringLiteral("sleep"), {QStringLiteral("60")});
        QVERIFY(holder.waitForStarted());
        // mid(5) drops "/dev/" and the remaining slashes become underscores: /dev/pts/3 gives
        // /var/lock/LCK..pts_3.
        lockPath = QStringLiteral("/var/lock/LCK..") + device.slavePath().mid(5).replace(QLatin1Char('/'), QLatin1Char('_'));
        QFile lock(lockPath);
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(QByteArray::number(holder.processId()) + '\n');
    }

    // As the program starts: the command line, the environment, the settings.
    QList<QByteArray> arguments{"quorvel"};
    if (named == QLatin1String("--port"))
        arguments << "--port" << path;
    if (named == QLatin1String("QUORVEL_PORT"))
        qputenv("QUORVEL_PORT", path);
    if (named == QLatin1String("remembered"))
        QSettings().setValue(QLatin1String(settingskeys::Port), path);
    const CommandLine command = parseCommandLine(arguments);
    QCOMPARE(command.action, CommandLine::Action::Run);
    ShownForm w;
    QVERIFY(w.exposed);
    // Has to come after the environment and the settings are prepared above, since they are among
    // the sources it chooses from.
    const PortChoice port = startupPort(command.port);
    w.form.setDevicePath(port.path);
    // The two excluded sources are ports nobody named. In the "chosen" row nothing is named at
    // startup, and the path arrives only through the dialog below.
    w.form.setPortNamed(port.source != PortSource::OnlyUsbAdapter && port.source != PortSource::Default);
    if (named == QLatin1String("chosen")) {
        answerInputDialog(QFile::decodeName(path));
        QVERIFY(chooseFromContextMenu(w.command2, utf8(caption::OtherPort)));
        QTRY_COMPARE_WITH_TIMEOUT(w.form.devicePath(), path, 30000);
    }
    QCOMPARE(w.form.devicePath(), path);

    const QList<Entry> entries = portMenuEntries(w.command2);
    QVERIFY(!entries.isEmpty());
    QString expected = QFile::decodeName(path);
    if (held)
        expected += utf8(caption::PortHeldByProcess).arg(holder.processId());
    QCOMPARE(entries.first().text, expected);
    QVERIFY(entries.first().checked);
    // 自动重连 has a check mark of its own in the same menu, so it is left out of the count; exactly
    // one port may be checked.
    int checked = 0;
    for (const Entry &entry : entries)
        checked += entry.checked && entry.text != utf8(caption::AutoReconnect) ? 1 : 0;
    QCOMPARE(checked, 1);
    // The holder and its lock go before the port is chosen again: the entry is asked for below by
    // the path alone, without the held mark, and the connect has to succeed.
    if (held) {
        holder.kill();
        holder.waitForFinished();
        // Emptying lockPath while removing the file leaves the guard nothing to do on the way out.
        QFile::remove(std::exchange(lockPath, QString()));
    }

    // Chosen again, it stays the port, and the connect opens it.
    QVERIFY(chooseFromContextMenu(w.command2, QFile::decodeName(path)));
    QCOMPARE(w.form.devicePath(), path);
    w.command2->click();
    // The byte at the terminal's far end shows that the connect opened this device, through the
    // link where there is one.
    QCOMPARE(device.read(1), QByteArray("d"));
    QVERIFY(portMenuEntries(w.command2).first().checked);
    w.command2->click();
}

void TestPortMenu::manyPortsFitOnTheScreen_data()
{
    QTest::addColumn<int>("count");
    // The rows sit on both sides of the 16-entry limit. 200 ports make twelve full menus (192) and
    // a thirteenth with the last 8.
    QTest::newRow("none") << 0;
    QTest::newRow("16, one menu") << 16;
    QTest::newRow("17, one more") << 17;
    QTest::newRow("200") << 200;
}

void TestPortMenu::manyPortsFitOnTheScreen()
{
    QFETCH(int, count);
    QList<FoundPort> ports;
    for (int i = 0; i < count; ++i) {
        FoundPort port;
        port.path = "/dev/ttyUSB" + QByteArray::number(i);
        ports << port;
    }
    QMenu menu;
    QList<QByteArray> chosen;
    addPortEntries(menu, ports, "/dev/ttyUSB20", [&chosen](const QByteArray &path) { chosen << path; });

    // Every port once, in order, at most 16 to a menu, the rest one level
    // down; each menu fits a 1024 x 768 screen in one column.
    QList<QByteArray> reached;
    int checked = 0;
    // Follows the chain of submenus downwards; a level without one leaves next null and ends the
    // walk.
    for (QMenu *level = &menu; level;) {
        QVERIFY2(level->sizeHint().height() < 768, qPrintable(QString::number(level->sizeHint().height())));
        QMenu *next = nullptr;
        int entries = 0;
        for (QAction *action : level->actions()) {
            if (action->menu()) {
                QCOMPARE(action->text(), utf8(caption::MorePorts));
                // A second submenu on the same level would be skipped by this walk, so it is a
                // failure.
                QVERIFY(!next);
                next = action->menu();
                continue;
            }
            ++entries;
            // The mark is read before trigger() below, which toggles a checkable action.
            checked += action->isChecked() ? 1 : 0;
            if (action->isChecked())
                QCOMPARE(action->text(), QStringLiteral("/dev/ttyUSB20"));
            action->trigger();
            // Triggering the entry runs the callback, so the path recorded is the one the entry
            // really chooses, not the text it shows.
            reached << chosen.last();
        }
        QVERIFY(entries <= MaxPortsShown);
        // A further level is allowed only once this one is full.
        if (next)
            QCOMPARE(entries, MaxPortsShown);
        level = next;
    }
    QList<QByteArray> expected;
    for (const FoundPort &port : ports)
        expected << port.path;
    // Equal lists mean that no port is missing, repeated or out of order.
    QCOMPARE(reached, expected);
    // The ports are numbered from 0, so ttyUSB20 exists only with more than 20 of them. 17 ports
    // end at ttyUSB16 and nothing is checked; with 200 it is the fifth entry of the second menu.
    QCOMPARE(checked, count > 20 ? 1 : 0);
}

QTEST_MAIN(TestPortMenu)
#include "tst_portmenu.moc"
