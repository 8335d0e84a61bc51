/*
 * Checks three functions by table: the choice of a serial port from what the user, the environment
 * and the machine offer, the test for a USB serial adapter, and the ordering of device paths. Rows
 * carry the inputs and the expected result, and the ports present are made up here, so the outcome
 * does not depend on the hardware. The choice is checked for its source as well as its path, since
 * the same path can come from more than one source.
 */
#include "devices/portchoice.h"

#include <QTest>

namespace {

// Carries a description and a set flag, unlike builtIn(); the two kinds let a row vary how many
// adapters are present.
PortCandidate adapter(const char *path)
{
    return {QByteArray(path), QStringLiteral("FTDI FT232R"), true};
}

PortCandidate builtIn(const char *path)
{
    return {QByteArray(path), QString(), false};
}

} // namespace

// Lets a test column hold a PortSource. The macro has to stand outside any namespace and before
// the columns that use the type.
Q_DECLARE_METATYPE(PortSource)

class TestPortChoice : public QObject
{
    Q_OBJECT

private slots:
    void choice_data();
    void choice();
    void usbAdapters_data();
    void usbAdapters();
    void naturalOrder_data();
    void naturalOrder();
};

// Values in a row must follow the order and types of the columns, and QFETCH in choice() finds
// them by column name, so a renamed column needs the same change there.
void TestPortChoice::choice_data()
{
    QTest::addColumn<QByteArray>("commandLine");
    QTest::addColumn<QByteArray>("environment");
    QTest::addColumn<QByteArray>("remembered");
    QTest::addColumn<QList<PortCandidate>>("present");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<PortSource>("source");

    const QList<PortCandidate> none;
    // The built-in port comes first, so taking the first entry instead of the adapter would fail
    // the row that names nothing.
    const QList<PortCandidate> oneAdapter{builtIn("/dev/ttyS0"), adapter("/dev/ttyUSB0")};
    const QList<PortCandidate> twoAdapters{adapter("/dev/ttyUSB0"), adapter("/dev/ttyACM0")};
    const QByteArray empty;

    QTest::newRow("everything: the command line") << QByteArray("/dev/a") << QByteArray("/dev/b")
                                                  << QByteArray("/dev/c") << oneAdapter
                                                  << QByteArray("/dev/a") << PortSource::CommandLine;
    QTest::newRow("no command line: the environment") << empty << QByteArray("/dev/b") << QByteArray("/dev/c")
                                                      << oneAdapter << QByteArray("/dev/b")
                                                      << PortSource::Environment;
    QTest::newRow("empty environment: remembered") << empty << empty << QByteArray("/dev/c") << oneAdapter
                                                   << QByteArray("/dev/c") << PortSource::Remembered;
    QTest::newRow("nothing named: the one adapter") << empty << empty << empty << oneAdapter
                                                    << QByteArray("/dev/ttyUSB0")
                                                    << PortSource::OnlyUsbAdapter;
    // With two adapters neither is guessed at. The default is expected although /dev/ttyS0 is not
    // in the list, so it need not be present.
    QTest::newRow("two adapters: the default") << empty << empty << empty << twoAdapters
                                               << QByteArray("/dev/ttyS0") << PortSource::Default;
    QTest::newRow("no adapter: the default") << empty << empty << empty
                                             << QList<PortCandidate>{builtIn("/dev/ttyS0"), builtIn("/dev/ttyS1")}
                                             << QByteArray("/dev/ttyS0") << PortSource::Default;
    QTest::newRow("no port at all: the default") << empty << empty << empty << none << QByteArray("/dev/ttyS0")
                                                 << PortSource::Default;
    QTest::newRow("command line over one adapter") << QByteArray("/dev/ttyACM3") << empty << empty << oneAdapter
                                                   << QByteArray("/dev/ttyACM3") << PortSource::CommandLine;
    QTest::newRow("environment without remembered") << empty << QByteArray("/dev/pts/7") << empty << twoAdapters
                                                    << QByteArray("/dev/pts/7") << PortSource::Environment;
    QTest::newRow("remembered over one adapter") << empty << empty << QByteArray("/dev/ttyS2") << oneAdapter
                                                 << QByteArray("/dev/ttyS2") << PortSource::Remembered;
    // The bytes 0xff and 0xfe never occur in UTF-8, so a detour through QString would replace them
    // and the path would no longer name the same file.
    QTest::newRow("bytes that are not UTF-8 kept") << QByteArray("/tmp/\xff\xfe") << empty << empty << none
                                                   << QByteArray("/tmp/\xff\xfe") << PortSource::CommandLine;
}

void TestPortChoice::choice()
{
    QFETCH(QByteArray, commandLine);
    QFETCH(QByteArray, environment);
    QFETCH(QByteArray, remembered);
    QFETCH(QList<PortCandidate>, present);
    QFETCH(QByteArray, path);
    QFETCH(PortSource, source);
    const PortChoice choice = choosePort(commandLine, environment, remembered, present);
    QCOMPARE(choice.path, path);
    QCOMPARE(choice.source, source);
}

void TestPortChoice::usbAdapters_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("vendor");
    QTest::addColumn<bool>("adapter");
    QTest::newRow("ttyUSB with vendor") << QStringLiteral("ttyUSB0") << true << true;
    QTest::newRow("ttyACM with vendor, full path") << QStringLiteral("/dev/ttyACM1") << true << true;
    // The name alone is not enough, and the next row shows that a vendor alone is not either: both
    // must hold.
    QTest::newRow("ttyUSB without vendor") << QStringLiteral("ttyUSB0") << false << false;
    QTest::newRow("built-in UART") << QStringLiteral("ttyS0") << true << false;
    QTest::newRow("pseudo-terminal") << QStringLiteral("/dev/pts/3") << false << false;
}

void TestPortChoice::usbAdapters()
{
    QFETCH(QString, name);
    QFETCH(bool, vendor);
    QFETCH(bool, adapter);
    QCOMPARE(isUsbSerialAdapter(name, vendor), adapter);
}

void TestPortChoice::naturalOrder_data()
{
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<bool>("less");

    // Compared byte by byte, '1' sorts before '2' and ttyUSB10 would come first; the digits have
    // to be read as the numbers 2 and 10.
    QTest::newRow("2 before 10") << QByteArray("/dev/ttyUSB2") << QByteArray("/dev/ttyUSB10") << true;
    QTest::newRow("10 after 2") << QByteArray("/dev/ttyUSB10") << QByteArray("/dev/ttyUSB2") << false;
    QTest::newRow("9 before 10") << QByteArray("/dev/ttyS9") << QByteArray("/dev/ttyS10") << true;
    // Equal paths are not less than each other, as a sort's comparison requires.
    QTest::newRow("same") << QByteArray("/dev/ttyS1") << QByteArray("/dev/ttyS1") << false;
    QTest::newRow("letters first") << QByteArray("/dev/ttyACM5") << QByteArray("/dev/ttyUSB0") << true;
    QTest::newRow("prefix shorter") << QByteArray("/dev/ttyS") << QByteArray("/dev/ttyS0") << true;
    QTest::newRow("large numbers") << QByteArray("/dev/ttyS199") << QByteArray("/dev/ttyS1000") << true;
    // Both numbers are 1, so the spelling breaks the tie and the zero goes first. Different paths
    // thus never count as equal here, and the reversed row checks that only one direction holds.
    QTest::newRow("leading zero, same number") << QByteArray("/dev/tty01") << QByteArray("/dev/tty1") << true;
    QTest::newRow("leading zero, reversed") << QByteArray("/dev/tty1") << QByteArray("/dev/tty01") << false;
    // 2 against 10 decides before the trailing letter is looked at.
    QTest::newRow("number then text") << QByteArray("/dev/ttyUSB2a") << QByteArray("/dev/ttyUSB10") << true;
    // The first numbers and the dot are equal, so the comparison must go on to 9 against 10.
    QTest::newRow("second number") << QByteArray("/dev/ttyX1.9") << QByteArray("/dev/ttyX1.10") << true;
}

void TestPortChoice::naturalOrder()
{
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(bool, less);
    QCOMPARE(naturalLess(a, b), less);
}

// No application object is created, so the functions tested here must work without one.
QTEST_APPLESS_MAIN(TestPortChoice)
#include "tst_portchoice.moc"
