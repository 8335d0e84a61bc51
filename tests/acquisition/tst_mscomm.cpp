#include "acquisition/mscomm.h"
#include "support/ptypair.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int longWait = 20000;

// Not periodic at any buffer size, so a lost, doubled or swapped chunk shows.
char patternByte(qint64 i)
{
    return char(quint8(i ^ (i >> 8) ^ (i >> 16) ^ (i >> 24)));
}

QByteArray pattern(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = patternByte(i);
    return bytes;
}

QByteArray allByteValues()
{
    QByteArray bytes(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        bytes[i] = char(i);
    return bytes;
}

// The start-up configuration of the window.
void configure(MSComm &comm)
{
    comm.setRTSEnable(true);
    comm.setDTREnable(true);
    comm.setSettings(QStringLiteral("19200,n,8,1"));
    comm.setInputLen(750);
    comm.setRThreshold(1);
}

void useDevice(const QString &path)
{
    qputenv("QUORVEL_PORT", path.toLocal8Bit());
}

// Opens the port. QVERIFY of the result alone would not say why it failed,
// so the reason goes to the test log.
bool openPort(MSComm &comm)
{
    comm.setPortOpen(true);
    if (!comm.portOpen())
        qWarning("the port did not open: %s", qPrintable(comm.errorText()));
    return comm.portOpen();
}

// A control set up as the window does it, on the slave end of a fresh
// pseudo-terminal; the test plays the device on pty. Tests change the
// control as they need before open().
struct PtyLine
{
    PtyLine()
    {
        useDevice(pty.slavePath());
        configure(comm);
    }
    bool open() { return openPort(comm); }

    PtyPair pty;
    MSComm comm;
};

// Plays the window's intake: one read of Input per receive notification.
struct Reader
{
    QByteArray received;
    int notifications = 0;
    int otherEvents = 0;
    int largestRead = 0;
    int mostWaiting = 0;
    int depth = 0;
    int deepest = 0;
    bool insideCaller = false;
    bool calledFromCaller = false;

    // Runs a call of the control's API with the flag up that catches an
    // onComm emitted from inside it.
    template <typename Call>
    auto guarded(Call &&call)
    {
        const bool outer = insideCaller;
        insideCaller = true;
        struct Restore
        {
            bool &flag;
            bool value;
            ~Restore() { flag = value; }
        } restore{insideCaller, outer};
        return call();
    }

    void attach(MSComm &comm)
    {
        QObject::connect(&comm, &MSComm::onComm, &comm, [this, &comm] { handle(comm); });
    }

    void handle(MSComm &comm)
    {
        if (insideCaller)
            calledFromCaller = true;
        if (comm.commEvent() != MSComm::ComEvReceive) {
            ++otherEvents;
            return;
        }
        ++depth;
        deepest = qMax(deepest, depth);
        ++notifications;
        mostWaiting = qMax(mostWaiting, comm.inBufferCount());
        const QByteArray bytes = guarded([&] { return comm.input(); });
        largestRead = qMax(largestRead, int(bytes.size()));
        received += bytes;
        --depth;
    }
};

termios lineSettingsOf(const PtyPair &pty)
{
    // Termios requests on the master act on the slave side.
    termios tio{};
    if (::tcgetattr(pty.masterFd(), &tio) != 0)
        qWarning("tcgetattr on the master failed: %s", strerror(errno));
    return tio;
}

// Writes a long stream from another thread so the test's event loop can
// take it in meanwhile; gives up when told to stop.
class FloodSender
{
public:
    FloodSender(int masterFd, QByteArray data)
        : m_fd(masterFd)
        , m_data(std::move(data))
    {
        ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
        m_thread = std::thread([this] { run(); });
    }
    ~FloodSender()
    {
        m_stop = true;
        m_thread.join();
    }
    bool finished() const { return m_sent.load() == m_data.size(); }

private:
    void run()
    {
        qsizetype done = 0;
        while (!m_stop && done < m_data.size()) {
            const ssize_t n = ::write(m_fd, m_data.constData() + done,
                                      size_t(qMin<qsizetype>(m_data.size() - done, 65536)));
            if (n > 0) {
                done += n;
                m_sent = done;
            } else if (n < 0 && errno == EAGAIN) {
                pollfd p{m_fd, POLLOUT, 0};
                ::poll(&p, 1, 100);
            } else if (n < 0 && errno != EINTR) {
                return;
            }
        }
    }

    int m_fd;
    QByteArray m_data;
    std::atomic<bool> m_stop{false};
    std::atomic<qsizetype> m_sent{0};
    std::thread m_thread;
};

} // namespace

class TestMSComm : public QObject
{
    Q_OBJECT

private slots:
    void deviceName_data();
    void deviceName();

    void receivesEveryByteValueUnchanged_data();
    void receivesEveryByteValueUnchanged();
    void burstArrivesInBoundedReadsWithoutFurtherSignals();
    void floodStaysWithinInBufferWithoutLoss_data();
    void floodStaysWithinInBufferWithoutLoss();

    void neverNotifiesFromInsideCallers();
    void handlerRunningEventLoopIsNotReentered_data();
    void handlerRunningEventLoopIsNotReentered();
    void handlerThatReadsNothingIsNotCalledAgainUntilMoreArrives();
    void thresholdZeroGivesNoNotifications();

    void sendsCommandBytesUnchanged();
    void stopCommandReachesDeviceBeforeClose();

    void controlLinesOnPseudoTerminalDoNotFailOpen_data();
    void controlLinesOnPseudoTerminalDoNotFailOpen();
    void appliesLineSettings_data();
    void appliesLineSettings();
    void refusesMalformedSettings_data();
    void refusesMalformedSettings();

    void openFailureKeepsPortClosedWithReason_data();
    void openFailureKeepsPortClosedWithReason();
    void busyPortFailsToOpen();

    void lostDeviceIsReportedOnceAndClosesPort_data();
    void lostDeviceIsReportedOnceAndClosesPort();
    void ownerCloseReportsNothing();
};

void TestMSComm::deviceName_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<QByteArray>("environment");
    QTest::addColumn<QString>("device");

    QTest::newRow("port 1 named") << 1 << QByteArray("/dev/ttyUSB0") << "/dev/ttyUSB0";
    QTest::newRow("port 1 unnamed") << 1 << QByteArray() << "/dev/ttyS0";
    QTest::newRow("port 2 ignores the name") << 2 << QByteArray("/dev/ttyUSB0") << "/dev/ttyS1";
    QTest::newRow("port 4") << 4 << QByteArray() << "/dev/ttyS3";
}

void TestMSComm::deviceName()
{
    QFETCH(int, port);
    QFETCH(QByteArray, environment);
    QFETCH(QString, device);

    MSComm comm;
    comm.setCommPort(port);
    if (environment.isEmpty())
        qunsetenv("QUORVEL_PORT");
    else
        qputenv("QUORVEL_PORT", environment);
    QCOMPARE(comm.deviceName(), device);

    // The name is looked up when the port opens, not when the control is made.
    qputenv("QUORVEL_PORT", "/dev/pts/elsewhere");
    if (port == 1)
        QCOMPARE(comm.deviceName(), QStringLiteral("/dev/pts/elsewhere"));
}

void TestMSComm::receivesEveryByteValueUnchanged_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<int>("inputLen");

    QTest::newRow("19200,n,8,1 reads of 750") << "19200,n,8,1" << 750;
    QTest::newRow("reads of everything") << "19200,n,8,1" << 0;
    QTest::newRow("reads of one byte") << "19200,n,8,1" << 1;
    QTest::newRow("even parity") << "9600,e,8,1" << 750;
    QTest::newRow("odd parity two stop bits") << "115200,o,8,2" << 750;
}

void TestMSComm::receivesEveryByteValueUnchanged()
{
    QFETCH(QString, settings);
    QFETCH(int, inputLen);

    PtyLine line;
    QVERIFY(line.pty.isValid());
    line.comm.setSettings(settings);
    QCOMPARE(line.comm.settings(), settings);
    line.comm.setInputLen(inputLen);
    Reader reader;
    reader.attach(line.comm);

    QVERIFY(line.open());

    // The bytes that a terminal would translate, swallow or echo, twice over.
    const QByteArray sent = allByteValues() + allByteValues();
    QVERIFY(line.pty.write(sent));
    QTRY_COMPARE_WITH_TIMEOUT(reader.received.size(), sent.size(), longWait);
    QCOMPARE(reader.received, sent);
    if (inputLen > 0)
        QVERIFY(reader.largestRead <= inputLen);
    QCOMPARE(reader.otherEvents, 0);
    // Nothing came back: no echo at the device end.
    QCOMPARE(line.pty.readAvailable(), QByteArray());
}

void TestMSComm::burstArrivesInBoundedReadsWithoutFurtherSignals()
{
    PtyLine line;
    QVERIFY(line.pty.isValid());
    Reader reader;
    reader.attach(line.comm);
    QVERIFY(line.open());

    // One write and then silence: what the first notifications leave behind
    // must be announced by the control itself.
    const QByteArray burst = pattern(10000);
    QVERIFY(line.pty.write(burst));
    QTRY_COMPARE_WITH_TIMEOUT(reader.received.size(), burst.size(), longWait);
    QCOMPARE(reader.received, burst);
    QVERIFY2(reader.largestRead <= 750, QByteArray::number(reader.largestRead));
    QVERIFY2(reader.notifications >= 14, QByteArray::number(reader.notifications));
    QCOMPARE(reader.deepest, 1);
    QCOMPARE(line.comm.inBufferCount(), 0);
}

void TestMSComm::floodStaysWithinInBufferWithoutLoss_data()
{
    QTest::addColumn<int>("inBufferSize");
    QTest::addColumn<int>("inputLen");
    QTest::addColumn<int>("floodSize");
    QTest::addColumn<bool>("readerFallsBehind");

    // A reader taking a few bytes per notification cannot keep up with a
    // pseudo-terminal, so the buffer fills to its limit and the sender has
    // to wait for room.
    QTest::newRow("small buffer, slow reader") << 4096 << 1 << (256 << 10) << true;
    QTest::newRow("default buffer, slow reader") << int(MSComm::DefaultInBufferSize) << 16 << (3 << 20) << true;
    QTest::newRow("default buffer, reads of 750") << int(MSComm::DefaultInBufferSize) << 750 << (3 << 20)
                                                  << false;
}

void TestMSComm::floodStaysWithinInBufferWithoutLoss()
{
    QFETCH(int, inBufferSize);
    QFETCH(int, inputLen);
    QFETCH(int, floodSize);
    QFETCH(bool, readerFallsBehind);

    PtyLine line;
    QVERIFY(line.pty.isValid());
    line.comm.setInputLen(inputLen);
    if (inBufferSize != MSComm::DefaultInBufferSize)
        line.comm.setInBufferSize(inBufferSize);
    QCOMPARE(line.comm.inBufferSize(), inBufferSize);
    Reader reader;
    reader.attach(line.comm);
    QVERIFY(line.open());

    const QByteArray flood = pattern(floodSize);
    FloodSender sender(line.pty.masterFd(), flood);
    QTRY_COMPARE_WITH_TIMEOUT(reader.received.size(), flood.size(), 120000);
    QVERIFY(sender.finished());
    QVERIFY(reader.received == flood);
    QVERIFY2(reader.mostWaiting <= inBufferSize, QByteArray::number(reader.mostWaiting));
    if (readerFallsBehind)
        QCOMPARE(reader.mostWaiting, inBufferSize);
    QVERIFY(reader.largestRead <= inputLen);
}

void TestMSComm::neverNotifiesFromInsideCallers()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    useDevice(pty.slavePath());
    // Already waiting when the port opens.
    const QByteArray early = pattern(2000);
    QVERIFY(pty.write(early));

    MSComm comm;
    Reader reader;
    reader.guarded([&] { configure(comm); });
    int sentFromHandler = 0;
    QObject::connect(&comm, &MSComm::onComm, &comm, [&] {
        reader.handle(comm);
        reader.guarded([&] { comm.setOutput("o"); });
        ++sentFromHandler;
    });

    reader.guarded([&] { comm.setPortOpen(true); });
    QVERIFY2(comm.portOpen(), qPrintable(comm.errorText()));
    QCOMPARE(reader.notifications, 0);
    QTRY_COMPARE_WITH_TIMEOUT(reader.received.size(), early.size(), longWait);
    QCOMPARE(reader.received, early);
    QCOMPARE(pty.read(sentFromHandler), QByteArray(sentFromHandler, 'o'));

    // Bytes waiting when the threshold comes back on.
    reader.guarded([&] { comm.setRThreshold(0); });
    QVERIFY(pty.write("xyz"));
    QTRY_COMPARE_WITH_TIMEOUT(comm.inBufferCount(), 3, longWait);
    const int before = reader.notifications;
    reader.guarded([&] { comm.setRThreshold(1); });
    QCOMPARE(reader.notifications, before);
    QTRY_COMPARE_WITH_TIMEOUT(reader.received, early + "xyz", longWait);

    QVERIFY(!reader.calledFromCaller);
    QCOMPARE(reader.deepest, 1);
}

void TestMSComm::handlerRunningEventLoopIsNotReentered_data()
{
    QTest::addColumn<bool>("readsAfterLoop");

    QTest::newRow("handler reads after its loop") << true;
    QTest::newRow("handler reads nothing") << false;
}

void TestMSComm::handlerRunningEventLoopIsNotReentered()
{
    QFETCH(bool, readsAfterLoop);

    PtyLine line;
    QVERIFY(line.pty.isValid());
    QByteArray received;
    int calls = 0;
    int depth = 0;
    int deepest = 0;
    bool sawMore = false;
    QObject::connect(&line.comm, &MSComm::onComm, &line.comm, [&] {
        ++calls;
        deepest = qMax(deepest, ++depth);
        if (calls == 1) {
            // Like a modal message box: the handler runs the event loop while
            // more data arrives.
            const int waiting = line.comm.inBufferCount();
            line.pty.write("more");
            QElapsedTimer timer;
            timer.start();
            while (line.comm.inBufferCount() < waiting + 4 && timer.elapsed() < longWait)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            sawMore = line.comm.inBufferCount() == waiting + 4;
            if (readsAfterLoop)
                received += line.comm.input();
        } else {
            received += line.comm.input();
        }
        --depth;
    });
    QVERIFY(line.open());

    QVERIFY(line.pty.write("first"));
    QTRY_COMPARE_WITH_TIMEOUT(received, QByteArray("firstmore"), longWait);
    QVERIFY(sawMore);
    QCOMPARE(deepest, 1);
    QCOMPARE(calls, readsAfterLoop ? 1 : 2);
}

void TestMSComm::handlerThatReadsNothingIsNotCalledAgainUntilMoreArrives()
{
    PtyLine line;
    QVERIFY(line.pty.isValid());
    int calls = 0;
    QObject::connect(&line.comm, &MSComm::onComm, &line.comm, [&] { ++calls; });
    QVERIFY(line.open());

    QVERIFY(line.pty.write("a"));
    QTRY_COMPARE_WITH_TIMEOUT(calls, 1, longWait);
    // Had the unread byte been announced again and again, the count would be
    // far past 2 by the time the next byte is noticed.
    QVERIFY(line.pty.write("b"));
    QTRY_VERIFY_WITH_TIMEOUT(calls >= 2, longWait);
    QCOMPARE(calls, 2);
    QCOMPARE(line.comm.input(), QByteArray("ab"));
}

void TestMSComm::thresholdZeroGivesNoNotifications()
{
    PtyLine line;
    QVERIFY(line.pty.isValid());
    line.comm.setRThreshold(0);
    QSignalSpy spy(&line.comm, &MSComm::onComm);
    QVERIFY(line.open());

    QVERIFY(line.pty.write(pattern(1000)));
    QTRY_COMPARE_WITH_TIMEOUT(line.comm.inBufferCount(), 1000, longWait);
    QCoreApplication::processEvents();
    QCOMPARE(spy.count(), 0);

    // A notification already on its way is dropped when the threshold goes
    // back to 0, or when the bytes were read before it came.
    line.comm.setRThreshold(1);
    line.comm.setRThreshold(0);
    QCoreApplication::processEvents();
    QCOMPARE(spy.count(), 0);
    line.comm.setRThreshold(1);
    QCOMPARE(line.comm.input(), pattern(750));
    QCOMPARE(line.comm.input(), pattern(1000).mid(750));
    QCOMPARE(line.comm.input(), QByteArray());
    QCoreApplication::processEvents();
    QCOMPARE(spy.count(), 0);
}

void TestMSComm::sendsCommandBytesUnchanged()
{
    PtyLine line;
    QVERIFY(line.pty.isValid());
    QVERIFY(line.open());

    // Each command is on its way as soon as setOutput returns.
    line.comm.setOutput("o");
    QCOMPARE(line.pty.read(1), QByteArray("o"));
    line.comm.setOutput("d");
    QCOMPARE(line.pty.read(1), QByteArray("d"));

    // No output processing either (no CR added before LF, no 8th bit lost).
    const QByteArray all = allByteValues();
    for (int i = 0; i < all.size(); ++i)
        line.comm.setOutput(all.mid(i, 1));
    QCOMPARE(line.pty.read(all.size()), all);
    QCOMPARE(line.pty.readAvailable(), QByteArray());
}

void TestMSComm::stopCommandReachesDeviceBeforeClose()
{
    PtyLine line;
    QVERIFY(line.pty.isValid());
    QSignalSpy lost(&line.comm, &MSComm::deviceLost);
    QVERIFY(line.open());
    line.comm.setOutput("d");
    line.comm.setPortOpen(false);
    QVERIFY(!line.comm.portOpen());
    QCOMPARE(line.pty.read(1), QByteArray("d"));
    QCoreApplication::processEvents();
    QCOMPARE(lost.count(), 0);
}

void TestMSComm::controlLinesOnPseudoTerminalDoNotFailOpen_data()
{
    QTest::addColumn<bool>("rts");
    QTest::addColumn<bool>("dtr");
    QTest::addColumn<bool>("whileOpen");

    QTest::newRow("both before open") << true << true << false;
    QTest::newRow("RTS only") << true << false << false;
    QTest::newRow("DTR only") << false << true << false;
    QTest::newRow("both while open") << true << true << true;
}

void TestMSComm::controlLinesOnPseudoTerminalDoNotFailOpen()
{
    QFETCH(bool, rts);
    QFETCH(bool, dtr);
    QFETCH(bool, whileOpen);

    PtyLine line;
    QVERIFY(line.pty.isValid());
    line.comm.setRTSEnable(rts && !whileOpen);
    line.comm.setDTREnable(dtr && !whileOpen);
    QSignalSpy lost(&line.comm, &MSComm::deviceLost);
    Reader reader;
    reader.attach(line.comm);

    QVERIFY(line.open());
    QCOMPARE(line.comm.errorText(), QString());
    if (whileOpen) {
        line.comm.setRTSEnable(rts);
        line.comm.setDTREnable(dtr);
        QVERIFY(line.comm.portOpen());
    }

    // Still usable both ways, and nothing counted as lost.
    line.comm.setOutput("d");
    QCOMPARE(line.pty.read(1), QByteArray("d"));
    QVERIFY(line.pty.write("sample"));
    QTRY_COMPARE_WITH_TIMEOUT(reader.received, QByteArray("sample"), longWait);
    QCOMPARE(lost.count(), 0);
    QVERIFY(line.comm.portOpen());
}

void TestMSComm::appliesLineSettings_data()
{
    // A pseudo-terminal keeps the speed, the stop bits and the parity kind,
    // but its driver forces 8 data bits and clears the parity enable, so
    // those two cannot be seen here.
    QTest::addColumn<QString>("settings");
    QTest::addColumn<speed_t>("speed");
    QTest::addColumn<tcflag_t>("parityKind");
    QTest::addColumn<bool>("twoStop");

    QTest::newRow("19200,n,8,1") << "19200,n,8,1" << speed_t(B19200) << tcflag_t(0) << false;
    QTest::newRow("9600,e,7,2") << "9600,e,7,2" << speed_t(B9600) << tcflag_t(0) << true;
    QTest::newRow("4800,o,6,1") << "4800,o,6,1" << speed_t(B4800) << tcflag_t(PARODD) << false;
    QTest::newRow("1200,m,5,1.5") << "1200,m,5,1.5" << speed_t(B1200) << tcflag_t(PARODD | CMSPAR) << true;
    QTest::newRow("115200,S,8,1 spaced") << " 115200 , S , 8 , 1 " << speed_t(B115200) << tcflag_t(CMSPAR)
                                         << false;
}

void TestMSComm::appliesLineSettings()
{
    QFETCH(QString, settings);
    QFETCH(speed_t, speed);
    QFETCH(tcflag_t, parityKind);
    QFETCH(bool, twoStop);

    PtyLine line;
    QVERIFY(line.pty.isValid());
    line.comm.setSettings(settings);
    QCOMPARE(line.comm.settings(), settings);
    QVERIFY(line.open());

    const termios tio = lineSettingsOf(line.pty);
    QCOMPARE(cfgetospeed(&tio), speed);
    QCOMPARE(cfgetispeed(&tio), speed);
    QCOMPARE(tio.c_cflag & (PARODD | CMSPAR), parityKind);
    QCOMPARE(bool(tio.c_cflag & CSTOPB), twoStop);
    // No flow control, no translation, no echo, no parity marks.
    QCOMPARE(tio.c_cflag & CRTSCTS, tcflag_t(0));
    QCOMPARE(tio.c_iflag & (IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP | PARMRK), tcflag_t(0));
    QCOMPARE(tio.c_oflag & OPOST, tcflag_t(0));
    QCOMPARE(tio.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), tcflag_t(0));

    // A change while open applies at once. (Qt checks a change of parity by
    // reading it back, which a pseudo-terminal's forced "no parity" fails.)
    line.comm.setSettings(twoStop ? QStringLiteral("2400,n,8,1") : QStringLiteral("2400,n,8,2"));
    QVERIFY(line.comm.portOpen());
    const termios changed = lineSettingsOf(line.pty);
    QCOMPARE(cfgetospeed(&changed), speed_t(B2400));
    QCOMPARE(bool(changed.c_cflag & CSTOPB), !twoStop);
}

void TestMSComm::refusesMalformedSettings_data()
{
    QTest::addColumn<QString>("settings");

    QTest::newRow("empty") << "";
    QTest::newRow("three fields") << "19200,n,8";
    QTest::newRow("five fields") << "19200,n,8,1,1";
    QTest::newRow("baud not a number") << "fast,n,8,1";
    QTest::newRow("baud zero") << "0,n,8,1";
    QTest::newRow("unknown parity") << "19200,x,8,1";
    QTest::newRow("four data bits") << "19200,n,4,1";
    QTest::newRow("nine data bits") << "19200,n,9,1";
    QTest::newRow("three stop bits") << "19200,n,8,3";
    QTest::newRow("one and a half with 8 data bits") << "19200,n,8,1.5";
}

void TestMSComm::refusesMalformedSettings()
{
    QFETCH(QString, settings);

    MSComm comm;
    comm.setSettings(QStringLiteral("19200,n,8,1"));
    QCOMPARE(comm.errorText(), QString());
    comm.setSettings(settings);
    QCOMPARE(comm.settings(), QStringLiteral("19200,n,8,1"));
    QVERIFY(!comm.errorText().isEmpty());
}

void TestMSComm::openFailureKeepsPortClosedWithReason_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("reason");

    QTest::newRow("missing device") << "/dev/quorvel-no-such-tty" << "No such file or directory";
    QTest::newRow("missing directory") << "/nonexistent/ttyUSB0" << "No such file or directory";
    QTest::newRow("regular file") << "<file>" << "Inappropriate ioctl for device";
    QTest::newRow("directory") << "<dir>" << "Is a directory";
    QTest::newRow("/dev/null") << "/dev/null" << "Inappropriate ioctl for device";
}

void TestMSComm::openFailureKeepsPortClosedWithReason()
{
    QFETCH(QString, device);
    QFETCH(QString, reason);

    QTemporaryFile file;
    QTemporaryDir dir;
    if (device == QLatin1String("<file>")) {
        QVERIFY(file.open());
        file.write("not a tty");
        file.flush();
        device = file.fileName();
    } else if (device == QLatin1String("<dir>")) {
        QVERIFY(dir.isValid());
        device = dir.path();
    }
    useDevice(device);

    MSComm comm;
    configure(comm);
    QSignalSpy lost(&comm, &MSComm::deviceLost);
    QSignalSpy notified(&comm, &MSComm::onComm);
    comm.setPortOpen(true);
    QVERIFY(!comm.portOpen());
    QCOMPARE(comm.deviceName(), device);
    QVERIFY2(comm.errorText().contains(reason), qPrintable(comm.errorText()));

    // Nothing to write to or read from, and no loss reported for a port
    // that never opened.
    comm.setOutput("d");
    QCOMPARE(comm.input(), QByteArray());
    QCoreApplication::processEvents();
    QCOMPARE(lost.count(), 0);
    QCOMPARE(notified.count(), 0);

    // A later open of a real device works and clears the reason.
    PtyPair pty;
    QVERIFY(pty.isValid());
    useDevice(pty.slavePath());
    QVERIFY(openPort(comm));
    QCOMPARE(comm.errorText(), QString());
}

void TestMSComm::busyPortFailsToOpen()
{
    PtyLine first;
    QVERIFY(first.pty.isValid());
    QVERIFY(first.open());

    MSComm second;
    configure(second);
    second.setPortOpen(true);
    QVERIFY(!second.portOpen());
    QVERIFY(!second.errorText().isEmpty());

    // The first one is untouched.
    first.comm.setOutput("d");
    QCOMPARE(first.pty.read(1), QByteArray("d"));
    first.comm.setPortOpen(false);
    QVERIFY(openPort(second));
}

void TestMSComm::lostDeviceIsReportedOnceAndClosesPort_data()
{
    QTest::addColumn<bool>("hangUp");
    QTest::addColumn<bool>("byWrite");

    // Closing the master is what a pseudo-terminal shows; a hang-up is what
    // an unplugged USB adapter shows (reads give end-of-file for ever).
    QTest::newRow("device end closed, seen by reading") << false << false;
    QTest::newRow("device end closed, seen by writing") << false << true;
    QTest::newRow("line hung up, seen by reading") << true << false;
    QTest::newRow("line hung up, seen by writing") << true << true;
}

void TestMSComm::lostDeviceIsReportedOnceAndClosesPort()
{
    QFETCH(bool, hangUp);
    QFETCH(bool, byWrite);

    PtyLine line;
    QVERIFY(line.pty.isValid());
    QSignalSpy lost(&line.comm, &MSComm::deviceLost);
    Reader reader;
    reader.attach(line.comm);
    QVERIFY(line.open());
    QVERIFY(line.pty.write("live"));
    QTRY_COMPARE_WITH_TIMEOUT(reader.received, QByteArray("live"), longWait);

    if (hangUp) {
        const int fd = ::open(line.pty.slavePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        QVERIFY2(fd >= 0, strerror(errno));
        const int result = ::ioctl(fd, TIOCVHANGUP);
        const int error = errno;
        ::close(fd);
        if (result != 0)
            QSKIP(qPrintable(QStringLiteral("cannot hang up a line here: %1").arg(strerror(error))));
    } else {
        line.pty.closeMaster();
    }

    if (byWrite) {
        line.comm.setOutput("d");
        QVERIFY(!line.comm.portOpen());
        QCOMPARE(lost.count(), 0); // not from inside the caller
    }
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, longWait);
    QVERIFY(!line.comm.portOpen());
    // The reason is about the device, not a left-over from refused RTS/DTR.
    QVERIFY(!line.comm.errorText().isEmpty());
    QVERIFY2(!line.comm.errorText().contains(QLatin1String("ioctl")), qPrintable(line.comm.errorText()));
    line.comm.setOutput("d");
    QCOMPARE(line.comm.input(), QByteArray());

    // Re-opening on a new device works, and the old loss stays reported once.
    PtyPair next;
    QVERIFY(next.isValid());
    useDevice(next.slavePath());
    QVERIFY(openPort(line.comm));
    QVERIFY(next.write("again"));
    QTRY_COMPARE_WITH_TIMEOUT(reader.received, QByteArray("liveagain"), longWait);
    line.comm.setOutput("d");
    QCOMPARE(next.read(1), QByteArray("d"));
    QCOMPARE(lost.count(), 1);
    QVERIFY(line.comm.portOpen());
}

void TestMSComm::ownerCloseReportsNothing()
{
    PtyLine line;
    QVERIFY(line.pty.isValid());
    QSignalSpy lost(&line.comm, &MSComm::deviceLost);
    QVERIFY(line.open());
    line.comm.setPortOpen(false);
    QVERIFY(!line.comm.portOpen());
    // The device end going away after the owner closed is no loss either.
    line.pty.closeMaster();
    QCoreApplication::processEvents();
    line.comm.setPortOpen(false);
    QCOMPARE(lost.count(), 0);
    QCOMPARE(line.comm.errorText(), QString());
}

QTEST_GUILESS_MAIN(TestMSComm)
#include "tst_mscomm.moc"
