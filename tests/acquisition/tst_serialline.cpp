#include "acquisition/serialline.h"
#include "support/ordinaryuser.h"
#include "support/ptypair.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <functional>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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

// Whether every byte of part appears in whole in the same order.
bool isSubsequence(const QByteArray &part, const QByteArray &whole)
{
    qsizetype j = 0;
    for (qsizetype i = 0; i < part.size(); ++i) {
        while (j < whole.size() && whole[j] != part[i])
            ++j;
        if (j == whole.size())
            return false;
        ++j;
    }
    return true;
}

// The start-up configuration of the window.
void configure(SerialLine &line)
{
    line.setRequestToSend(true);
    line.setDataTerminalReady(true);
}

// Opens the line. QVERIFY of the result alone would not say why it failed,
// so the reason goes to the test log.
bool openLine(SerialLine &line)
{
    if (!line.open())
        qWarning("the line did not open: %s", qPrintable(line.errorText()));
    return line.isOpen();
}

termios settingsOf(int fd)
{
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        qWarning("tcgetattr failed: %s", strerror(errno));
    return tio;
}

bool sameSettings(const termios &a, const termios &b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag
        && a.c_lflag == b.c_lflag && std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc))
        && cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

// The lock file other serial programs look for: the device below /dev.
QByteArray lockFileOf(const PtyPair &pty)
{
    QByteArray name = QFile::encodeName(pty.slavePath()).mid(5);
    name.replace('/', '_');
    return "/var/lock/LCK.." + name;
}

QByteArray fileText(const QByteArray &path)
{
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A line set up as the window does it, on a fresh pseudo-terminal's own
// symlink; the test plays the device on pty.
struct PtyLine
{
    PtyLine()
    {
        line.setDevicePath(pty.path());
        configure(line);
    }
    bool open() { return openLine(line); }

    PtyPair pty;
    SerialLine line;
};

// Plays the window's intake and records how the bytes came.
struct Reader
{
    QByteArray received;
    int deliveries = 0;
    int largest = 0;
    qint64 mostHeld = 0;
    int depth = 0;
    int deepest = 0;
    bool insideCaller = false;
    bool calledFromCaller = false;

    // Runs a call of the line's API with the flag up that catches a
    // delivery made from inside it.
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

    void attach(SerialLine &line)
    {
        QObject::connect(&line, &SerialLine::received, &line,
                         [this, &line](const QByteArray &bytes) { take(line, bytes); });
    }

    void take(SerialLine &line, const QByteArray &bytes)
    {
        if (insideCaller)
            calledFromCaller = true;
        deepest = qMax(deepest, ++depth);
        ++deliveries;
        largest = qMax(largest, int(bytes.size()));
        mostHeld = qMax(mostHeld, line.bytesWaiting() + bytes.size());
        received += bytes;
        --depth;
    }
};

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
    ~FloodSender() { stop(); }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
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

// A process of the test's own that stays alive until the end of the scope.
struct Holder
{
    // untilReady: wait for the program to print "ready" (it holds what it
    // was given by then).
    bool start(const QString &program, const QStringList &arguments, bool untilReady = false)
    {
        process.setProgram(program);
        process.setArguments(arguments);
        process.start();
        if (!process.waitForStarted(longWait))
            return false;
        return !untilReady || (process.waitForReadyRead(longWait) && process.readAll().startsWith("ready"));
    }
    ~Holder()
    {
        process.kill();
        process.waitForFinished(longWait);
    }
    QProcess process;
};

// The exclusive mode of the line the descriptor is on: 1 while set.
int exclusiveMode(int fd)
{
    int on = -1;
    if (::ioctl(fd, TIOCGEXCL, &on) != 0)
        qWarning("TIOCGEXCL failed: %s", strerror(errno));
    return on;
}

// A terminal as a shell leaves it: 9600 baud, canonical, echo.
termios cookedSettings(const termios &from)
{
    termios tio = from;
    tio.c_lflag |= ICANON | ECHO | ISIG;
    tio.c_iflag |= ICRNL;
    tio.c_oflag |= OPOST;
    ::cfsetispeed(&tio, B9600);
    ::cfsetospeed(&tio, B9600);
    return tio;
}

// This test program run again as a child that opens path and ends with
// exit() while the line is open; its output is the line's error text. The
// ordinary user's child runs as nobody (support/ordinaryuser.h).
QByteArray openInChild(const QByteArray &path, bool ordinaryUser = false)
{
    QProcess child;
    const QString self = QCoreApplication::applicationFilePath();
    const QStringList arguments{QStringLiteral("--open-and-exit"), QFile::decodeName(path)};
    QStringList command = ordinaryUser ? asOrdinaryUser(self, arguments) : QStringList{self} + arguments;
    child.start(command.takeFirst(), command);
    if (!child.waitForFinished(longWait))
        return "the child did not end";
    return child.readAllStandardOutput().trimmed();
}

int openAndExit(const char *path)
{
    SerialLine line;
    line.setDevicePath(path);
    line.setLastWords("d");
    if (!line.open()) {
        std::printf("%s\n", qPrintable(line.errorText()));
        return 1;
    }
    std::printf("open\n");
    std::fflush(stdout);
    // As Qt does when the X server goes away: no destructor runs.
    std::exit(0);
}


} // namespace

class TestSerialLine : public QObject
{
    Q_OBJECT

private slots:
    void namesTheDevicePathGiven();

    void receivesEveryByteValueUnchanged_data();
    void receivesEveryByteValueUnchanged();
    void burstArrivesInBoundedChunksWithoutFurtherData();
    void floodStaysWithinInBufferWithoutLoss_data();
    void floodStaysWithinInBufferWithoutLoss();

    void neverDeliversFromInsideCallers();
    void handlerRunningEventLoopIsNotReentered();
    void slowLineIsGatheredFastLineIsNot_data();
    void slowLineIsGatheredFastLineIsNot();

    void sendsCommandBytesUnchanged();
    void stopCommandReachesDeviceBeforeClose();
    void deviceThatDoesNotReadKeepsCommandsAndStalls();
    void closeWithCommandNotTakenIsBounded();

    void controlLinesOnPseudoTerminalDoNotFailOpen_data();
    void controlLinesOnPseudoTerminalDoNotFailOpen();
    void appliesLineSettings_data();
    void appliesLineSettings();
    void refusesMalformedSettings_data();
    void refusesMalformedSettings();

    void openFailureKeepsLineClosedWithReason_data();
    void openFailureKeepsLineClosedWithReason();
    void refusesMasterSideUnchanged();
    void refusesOwnTerminalUnchanged();
    void namesAreBytes_data();
    void namesAreBytes();

    void discardsWhatCameBeforeOpen();
    void lineIsHandedBackAsFound_data();
    void lineIsHandedBackAsFound();
    void opensAgainAfterCloseWhileDeviceIsHeld();

    void secondOpenOfOneDeviceIsRefused_data();
    void secondOpenOfOneDeviceIsRefused();
    void honoursOtherProgramsLocks_data();
    void honoursOtherProgramsLocks();
    void lockThatCannotBeTakenSaysWhy_data();
    void lockThatCannotBeTakenSaysWhy();
    void opensTheDeviceWhoseLockWasChecked();
    void ownLockFileLivesWhileOpen();

    void otherReadersOfTheLineAreNoLoss_data();
    void otherReadersOfTheLineAreNoLoss();
    void lostDeviceIsReportedOnceAndClosesLine_data();
    void lostDeviceIsReportedOnceAndClosesLine();
    void ownerCloseReportsNothing();
};

void TestSerialLine::namesTheDevicePathGiven()
{
    SerialLine line;
    QCOMPARE(line.devicePath(), QByteArray());
    const QByteArray path("/dev/ttyUSB0");
    line.setDevicePath(path);
    QCOMPARE(line.devicePath(), path);
    QCOMPARE(line.displayName(), QStringLiteral("/dev/ttyUSB0"));
    QVERIFY(!line.isOpen());
}

void TestSerialLine::receivesEveryByteValueUnchanged_data()
{
    QTest::addColumn<int>("baud");

    QTest::newRow("19200 baud") << 19200;
    QTest::newRow("9600 baud") << 9600;
    QTest::newRow("115200 baud") << 115200;
}

void TestSerialLine::receivesEveryByteValueUnchanged()
{
    QFETCH(int, baud);

    PtyLine p;
    QVERIFY(p.pty.isValid());
    QVERIFY(p.line.setLineSettings(LineSettings{baud}));
    QCOMPARE(p.line.lineSettings().baud, baud);
    Reader reader;
    reader.attach(p.line);
    QVERIFY(p.open());

    // The bytes that a terminal would translate, swallow or echo, twice over.
    const QByteArray sent = allByteValues() + allByteValues();
    QVERIFY(p.pty.write(sent));
    QTRY_COMPARE_WITH_TIMEOUT(reader.received.size(), sent.size(), longWait);
    QCOMPARE(reader.received, sent);
    QVERIFY(reader.largest <= SerialLine::MaxChunk);
    // Nothing came back: no echo at the device end.
    QCOMPARE(p.pty.readSentUntilNow(), QByteArray());
}

void TestSerialLine::burstArrivesInBoundedChunksWithoutFurtherData()
{
    PtyLine p;
    QVERIFY(p.pty.isValid());
    Reader reader;
    reader.attach(p.line);
    QVERIFY(p.open());

    // One write and then silence: all of it must come out in chunks with no
    // further arrival to prompt them.
    const QByteArray burst = pattern(10000);
    QVERIFY(p.pty.write(burst));
    QTRY_COMPARE_WITH_TIMEOUT(reader.received.size(), burst.size(), longWait);
    QCOMPARE(reader.received, burst);
    QVERIFY2(reader.largest <= 750, QByteArray::number(reader.largest));
    QVERIFY2(reader.deliveries >= 14, QByteArray::number(reader.deliveries));
    QCOMPARE(reader.deepest, 1);
    QCOMPARE(p.line.bytesWaiting(), 0);
}

void TestSerialLine::floodStaysWithinInBufferWithoutLoss_data()
{
    QTest::addColumn<bool>("readerPaused");

    // A paused reader (its handler spins an event loop, as a message box
    // does) lets the buffer fill to its limit; then the sender has to wait
    // for room until the reader takes bytes again.
    QTest::newRow("reader paused") << true;
    QTest::newRow("reader keeps up") << false;
}

void TestSerialLine::floodStaysWithinInBufferWithoutLoss()
{
    QFETCH(bool, readerPaused);

    PtyLine p;
    QVERIFY(p.pty.isValid());
    Reader reader;
    qint64 heldAtLimit = -1;
    bool senderHeldUp = false;
    std::function<bool()> senderFinished = [] { return false; };
    QObject::connect(&p.line, &SerialLine::received, &p.line, [&](const QByteArray &bytes) {
        reader.take(p.line, bytes);
        if (!readerPaused || reader.deliveries != 1)
            return;
        QElapsedTimer timer;
        timer.start();
        while (p.line.bytesWaiting() < SerialLine::InBufferSize && timer.elapsed() < longWait)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // Held at the limit: reading has stopped and the rest waits in the
        // kernel, with the sender held up.
        for (int turn = 0; turn < 10; ++turn)
            QCoreApplication::processEvents();
        heldAtLimit = p.line.bytesWaiting();
        senderHeldUp = !senderFinished();
    });
    QVERIFY(p.open());

    const QByteArray flood = pattern(3 << 20);
    FloodSender sender(p.pty.masterFd(), flood);
    senderFinished = [&] { return sender.finished(); };
    QTRY_COMPARE_WITH_TIMEOUT(reader.received.size(), flood.size(), 120000);
    if (readerPaused) {
        QCOMPARE(heldAtLimit, qint64(SerialLine::InBufferSize));
        QVERIFY(senderHeldUp);
    }
    QVERIFY(sender.finished());
    QVERIFY(reader.received == flood);
    QVERIFY2(reader.mostHeld <= SerialLine::InBufferSize, QByteArray::number(reader.mostHeld));
    QVERIFY(reader.largest <= SerialLine::MaxChunk);
}

void TestSerialLine::neverDeliversFromInsideCallers()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    const QByteArray early = pattern(2000);

    SerialLine line;
    Reader reader;
    reader.guarded([&] {
        line.setDevicePath(pty.path());
        configure(line);
    });
    int sentFromHandler = 0;
    QObject::connect(&line, &SerialLine::received, &line, [&](const QByteArray &bytes) {
        reader.take(line, bytes);
        reader.guarded([&] { line.send("o"); });
        ++sentFromHandler;
    });

    QVERIFY2(reader.guarded([&] { return line.open(); }), qPrintable(line.errorText()));
    // Waiting before the event loop turns again.
    QVERIFY(reader.guarded([&] { return pty.write(early); }));
    QCOMPARE(reader.deliveries, 0);
    QTRY_COMPARE_WITH_TIMEOUT(reader.received.size(), early.size(), longWait);
    QCOMPARE(reader.received, early);
    QCOMPARE(pty.read(sentFromHandler), QByteArray(sentFromHandler, 'o'));

    // Bytes that come while the owner keeps calling the line.
    QVERIFY(pty.write("xyz"));
    QElapsedTimer timer;
    timer.start();
    while (reader.received.size() < early.size() + 3 && timer.elapsed() < longWait) {
        reader.guarded([&] {
            line.gatherFor(1);
            line.send("o");
        });
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    QCOMPARE(reader.received, early + "xyz");

    QVERIFY(!reader.calledFromCaller);
    QCOMPARE(reader.deepest, 1);
}

void TestSerialLine::handlerRunningEventLoopIsNotReentered()
{
    PtyLine p;
    QVERIFY(p.pty.isValid());
    QByteArray received;
    int calls = 0;
    int depth = 0;
    int deepest = 0;
    bool sawMore = false;
    QObject::connect(&p.line, &SerialLine::received, &p.line, [&](const QByteArray &bytes) {
        ++calls;
        deepest = qMax(deepest, ++depth);
        received += bytes;
        if (calls == 1) {
            // Like a modal message box: the handler runs the event loop while
            // more data arrives, which must wait for the handler's return.
            p.pty.write("more");
            QElapsedTimer timer;
            timer.start();
            while (p.line.bytesWaiting() < 4 && timer.elapsed() < longWait)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            sawMore = p.line.bytesWaiting() == 4;
        }
        --depth;
    });
    QVERIFY(p.open());

    QVERIFY(p.pty.write("first"));
    QTRY_COMPARE_WITH_TIMEOUT(received, QByteArray("firstmore"), longWait);
    QVERIFY(sawMore);
    QCOMPARE(deepest, 1);
    QCOMPARE(calls, 2);
}

void TestSerialLine::slowLineIsGatheredFastLineIsNot_data()
{
    QTest::addColumn<int>("before"); // bytes taken since the line opened
    QTest::addColumn<bool>("gathers");

    QTest::newRow("one packet before: slow") << 32 << true;
    QTest::newRow("the limit before: slow") << int(SerialLine::GatherLimit) << true;
    QTest::newRow("past the limit before: fast") << int(SerialLine::GatherLimit) + 1 << false;
}

// Packets that come while a slow line gathers are readable at once yet
// handed over together when the gathering ends; a fast line's come as they
// arrive.
void TestSerialLine::slowLineIsGatheredFastLineIsNot()
{
    QFETCH(int, before);
    QFETCH(bool, gathers);

    PtyLine p;
    QVERIFY(p.pty.isValid());
    Reader reader;
    reader.attach(p.line);
    QVERIFY(p.open());
    const QByteArray first = pattern(before);
    QVERIFY(p.pty.write(first));
    QTRY_COMPARE_WITH_TIMEOUT(reader.received.size(), first.size(), longWait);

    constexpr int GatherMs = 1000;
    p.line.gatherFor(GatherMs);
    QCOMPARE(p.line.isGathering(), gathers);
    const int deliveries = reader.deliveries;
    QByteArray packets;
    for (int i = 0; i < 3; ++i) {
        const QByteArray packet(32, char(10 + i));
        packets += packet;
        QVERIFY(p.pty.write(packet));
        // The bytes are there to read before the loop turns once.
        pollfd readable{p.pty.slaveFd(), POLLIN, 0};
        QCOMPARE(::poll(&readable, 1, longWait), 1);
        QCoreApplication::processEvents();
        if (gathers) {
            QVERIFY2(p.line.isGathering(), "the machine stalled for the whole gathering");
            QCOMPARE(reader.deliveries, deliveries);
        } else {
            QVERIFY(reader.received.endsWith(packets));
        }
    }
    QTRY_COMPARE_WITH_TIMEOUT(reader.received.size(), first.size() + packets.size(), 2 * GatherMs + longWait);
    QCOMPARE(reader.received, first + packets);
    QVERIFY(!p.line.isGathering());
    if (gathers)
        QCOMPARE(reader.deliveries, deliveries + 1);

    // Once it has handed them over the line reads as bytes come again.
    QVERIFY(p.pty.write("x"));
    QTRY_VERIFY_WITH_TIMEOUT(reader.received.endsWith("x"), longWait);
}

void TestSerialLine::sendsCommandBytesUnchanged()
{
    PtyLine p;
    QVERIFY(p.pty.isValid());
    QVERIFY(p.open());

    // Each command is on its way as soon as send() returns.
    p.line.send("o");
    QVERIFY(!p.line.sendPending());
    QCOMPARE(p.pty.read(1), QByteArray("o"));
    p.line.send("d");
    QCOMPARE(p.pty.read(1), QByteArray("d"));

    // No output processing either (no CR added before LF, no 8th bit lost).
    const QByteArray all = allByteValues();
    for (int i = 0; i < all.size(); ++i)
        p.line.send(all.mid(i, 1));
    QCOMPARE(p.pty.read(all.size()), all);
    QCOMPARE(p.pty.readSentUntilNow(), QByteArray());
}

void TestSerialLine::stopCommandReachesDeviceBeforeClose()
{
    PtyLine p;
    QVERIFY(p.pty.isValid());
    QSignalSpy lost(&p.line, &SerialLine::deviceLost);
    QVERIFY(p.open());
    p.line.send("d");
    p.line.close();
    QVERIFY(!p.line.isOpen());
    QCOMPARE(p.pty.read(1), QByteArray("d"));
    QCoreApplication::processEvents();
    QCOMPARE(lost.count(), 0);
}

void TestSerialLine::deviceThatDoesNotReadKeepsCommandsAndStalls()
{
    PtyLine p;
    QVERIFY(p.pty.isValid());
    QSignalSpy lost(&p.line, &SerialLine::deviceLost);
    QSignalSpy stalled(&p.line, &SerialLine::sendStalled);
    Reader reader;
    reader.attach(p.line);
    QVERIFY(p.open());
    QVERIFY(p.pty.fillTowardsDevice());

    // Not before 2 s: a timer of the event loop's started first with less
    // time has fired by then, however late a busy machine makes both.
    QTimer earlier;
    earlier.setSingleShot(true);
    earlier.setTimerType(Qt::PreciseTimer);
    earlier.start(1900);
    int earlierWhenStalled = -1;
    QObject::connect(&p.line, &SerialLine::sendStalled, &earlier,
                     [&] { earlierWhenStalled = earlier.isActive() ? 0 : 1; });
    p.line.send("d");
    p.line.send("o");
    p.line.send("d");
    QVERIFY(p.line.sendPending());
    QVERIFY(p.line.isOpen());
    QCoreApplication::processEvents();
    QCOMPARE(stalled.count(), 0);

    QTRY_COMPARE_WITH_TIMEOUT(stalled.count(), 1, longWait);
    QVERIFY2(earlierWhenStalled == 1, "the stall was said before its time");
    QVERIFY(p.line.isOpen());
    QVERIFY(p.line.sendPending());
    // Reading still works while the commands wait.
    QVERIFY(p.pty.write("sample"));
    QTRY_COMPARE_WITH_TIMEOUT(reader.received, QByteArray("sample"), longWait);

    // The device reads again: the filler first, then the commands, once.
    QByteArray atDevice;
    QTRY_VERIFY_WITH_TIMEOUT((atDevice += p.pty.readAvailable()).endsWith("dod") && !p.line.sendPending(),
                             longWait);
    QCOMPARE(atDevice.count("dod"), 1);
    QCOMPARE(atDevice.size() - 3, atDevice.count('f'));
    QCoreApplication::processEvents();
    QCOMPARE(stalled.count(), 1);
    QCOMPARE(lost.count(), 0);

    // A new stall is reported anew.
    QVERIFY(p.pty.fillTowardsDevice());
    p.line.send("o");
    QVERIFY(p.line.sendPending());
    QTRY_COMPARE_WITH_TIMEOUT(stalled.count(), 2, longWait);
    QCOMPARE(lost.count(), 0);
}

void TestSerialLine::closeWithCommandNotTakenIsBounded()
{
    PtyLine p;
    QVERIFY(p.pty.isValid());
    QSignalSpy lost(&p.line, &SerialLine::deviceLost);
    QVERIFY(p.open());
    QVERIFY(p.pty.fillTowardsDevice());
    p.line.send("d");
    QVERIFY(p.line.sendPending());

    // A device that never reads must not hold the event thread: the close
    // gives up on the command and returns while the device still has read
    // nothing (a close that waited for it would never return: the test is
    // the device). How long it took is a figure, not a claim.
    QElapsedTimer clock;
    clock.start();
    p.line.close();
    qInfo("closed in %lld ms with a command the device never took", clock.elapsed());
    QVERIFY(!p.line.isOpen());
    QVERIFY(!p.line.sendPending());
    // What waits for the device is the filler alone: the command is gone.
    const QByteArray waiting = p.pty.readAvailable();
    QVERIFY(!waiting.isEmpty());
    QCOMPARE(waiting.count('f'), waiting.size());
    QCoreApplication::processEvents();
    QCOMPARE(lost.count(), 0);
    // It opens again at once.
    QVERIFY(p.open());
}

void TestSerialLine::controlLinesOnPseudoTerminalDoNotFailOpen_data()
{
    QTest::addColumn<bool>("rts");
    QTest::addColumn<bool>("dtr");
    QTest::addColumn<bool>("whileOpen");

    QTest::newRow("both before open") << true << true << false;
    QTest::newRow("RTS only") << true << false << false;
    QTest::newRow("DTR only") << false << true << false;
    QTest::newRow("both while open") << true << true << true;
}

void TestSerialLine::controlLinesOnPseudoTerminalDoNotFailOpen()
{
    QFETCH(bool, rts);
    QFETCH(bool, dtr);
    QFETCH(bool, whileOpen);

    PtyLine p;
    QVERIFY(p.pty.isValid());
    p.line.setRequestToSend(rts && !whileOpen);
    p.line.setDataTerminalReady(dtr && !whileOpen);
    QSignalSpy lost(&p.line, &SerialLine::deviceLost);
    Reader reader;
    reader.attach(p.line);

    QVERIFY(p.open());
    QCOMPARE(p.line.errorText(), QString());
    if (whileOpen) {
        p.line.setRequestToSend(rts);
        p.line.setDataTerminalReady(dtr);
        QVERIFY(p.line.isOpen());
    }
    QCOMPARE(p.line.requestToSend(), rts);
    QCOMPARE(p.line.dataTerminalReady(), dtr);

    // Still usable both ways, and nothing counted as lost.
    p.line.send("d");
    QCOMPARE(p.pty.read(1), QByteArray("d"));
    QVERIFY(p.pty.write("sample"));
    QTRY_COMPARE_WITH_TIMEOUT(reader.received, QByteArray("sample"), longWait);
    QCOMPARE(lost.count(), 0);
    QVERIFY(p.line.isOpen());
}

void TestSerialLine::appliesLineSettings_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<speed_t>("speed");

    QTest::newRow("19200, as the device runs") << 19200 << speed_t(B19200);
    QTest::newRow("9600") << 9600 << speed_t(B9600);
    QTest::newRow("1200") << 1200 << speed_t(B1200);
    QTest::newRow("115200") << 115200 << speed_t(B115200);
}

void TestSerialLine::appliesLineSettings()
{
    QFETCH(int, baud);
    QFETCH(speed_t, speed);

    PtyLine p;
    QVERIFY(p.pty.isValid());
    QCOMPARE(p.line.lineSettings().baud, 19200);
    QVERIFY(p.line.setLineSettings(LineSettings{baud}));
    QCOMPARE(p.line.lineSettings().baud, baud);
    // Two stop bits and odd parity left by an earlier user of the line go.
    termios before = settingsOf(p.pty.masterFd());
    before.c_cflag |= CSTOPB | PARODD | CMSPAR;
    QCOMPARE(::tcsetattr(p.pty.masterFd(), TCSANOW, &before), 0);
    QVERIFY(p.open());

    // Termios requests on the master act on the slave side. A pseudo-terminal
    // forces 8 data bits and clears the parity enable, so those two cannot be
    // seen here.
    const termios tio = settingsOf(p.pty.masterFd());
    QCOMPARE(cfgetospeed(&tio), speed);
    QCOMPARE(cfgetispeed(&tio), speed);
    QCOMPARE(tio.c_cflag & (PARODD | CMSPAR), tcflag_t(0));
    QVERIFY(!(tio.c_cflag & CSTOPB));
    // No flow control, no translation, no echo, no parity marks.
    QCOMPARE(tio.c_cflag & CRTSCTS, tcflag_t(0));
    QCOMPARE(tio.c_iflag & (IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP | PARMRK), tcflag_t(0));
    QCOMPARE(tio.c_oflag & OPOST, tcflag_t(0));
    QCOMPARE(tio.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), tcflag_t(0));

    // A change while open applies at once.
    QVERIFY(p.line.setLineSettings(LineSettings{2400}));
    QVERIFY(p.line.isOpen());
    const termios changed = settingsOf(p.pty.masterFd());
    QCOMPARE(cfgetospeed(&changed), speed_t(B2400));
}

void TestSerialLine::refusesMalformedSettings_data()
{
    QTest::addColumn<int>("baud");

    QTest::newRow("baud zero") << 0;
    QTest::newRow("baud negative") << -19200;
    QTest::newRow("baud no line runs at") << 12345;
    QTest::newRow("a termios constant, not a rate") << int(B19200);
}

void TestSerialLine::refusesMalformedSettings()
{
    QFETCH(int, baud);

    SerialLine line;
    QVERIFY(line.setLineSettings(LineSettings{9600}));
    QCOMPARE(line.errorText(), QString());
    QVERIFY(!line.setLineSettings(LineSettings{baud}));
    QCOMPARE(line.lineSettings().baud, 9600);
    QVERIFY(!line.errorText().isEmpty());
}

void TestSerialLine::openFailureKeepsLineClosedWithReason_data()
{
    QTest::addColumn<QByteArray>("device");
    QTest::addColumn<QString>("reason");

    QTest::newRow("no path") << QByteArray() << "No such file or directory";
    QTest::newRow("missing device") << QByteArray("/dev/quorvel-no-such-tty") << "No such file or directory";
    QTest::newRow("missing directory") << QByteArray("/nonexistent/ttyUSB0") << "No such file or directory";
    QTest::newRow("name longer than a file name") << ("/dev/" + QByteArray(300, 'x')) << "File name too long";
    QTest::newRow("regular file") << QByteArray("<file>") << "not a serial device";
    QTest::newRow("directory") << QByteArray("<dir>") << "not a serial device";
    QTest::newRow("/dev/null") << QByteArray("/dev/null") << "not a serial device";
    QTest::newRow("/dev/ptmx") << QByteArray("/dev/ptmx") << "pseudo-terminal master, not a serial line";
    QTest::newRow("/dev/pts/ptmx") << QByteArray("/dev/pts/ptmx") << "pseudo-terminal master, not a serial line";
    QTest::newRow("/dev/tty") << QByteArray("/dev/tty") << "this program's own terminal";
}

void TestSerialLine::openFailureKeepsLineClosedWithReason()
{
    QFETCH(QByteArray, device);
    QFETCH(QString, reason);

    QTemporaryFile file;
    QTemporaryDir dir;
    if (device == "<file>") {
        QVERIFY(file.open());
        file.write("not a tty");
        file.flush();
        device = QFile::encodeName(file.fileName());
    } else if (device == "<dir>") {
        QVERIFY(dir.isValid());
        device = QFile::encodeName(dir.path());
    }

    SerialLine line;
    configure(line);
    line.setDevicePath(device);
    QSignalSpy lost(&line, &SerialLine::deviceLost);
    QSignalSpy received(&line, &SerialLine::received);
    QVERIFY(!line.open());
    QVERIFY(!line.isOpen());
    QCOMPARE(line.devicePath(), device);
    QVERIFY2(line.errorText().contains(reason), qPrintable(line.errorText()));

    // Nothing to write to, and no loss reported for a line that never opened.
    line.send("d");
    QVERIFY(!line.sendPending());
    QCoreApplication::processEvents();
    QCOMPARE(lost.count(), 0);
    QCOMPARE(received.count(), 0);

    // A later open of a real device works and clears the reason.
    PtyPair pty;
    QVERIFY(pty.isValid());
    line.setDevicePath(pty.path());
    QVERIFY(openLine(line));
    QCOMPARE(line.errorText(), QString());
}

void TestSerialLine::refusesMasterSideUnchanged()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    const termios before = settingsOf(pty.masterFd());
    SerialLine line;
    configure(line);
    line.setDevicePath("/proc/self/fd/" + QByteArray::number(pty.masterFd()));
    QVERIFY(!line.open());
    QCOMPARE(line.errorText(), QStringLiteral("pseudo-terminal master, not a serial line"));
    QVERIFY(sameSettings(settingsOf(pty.masterFd()), before));
    // The pair still works as it did.
    const int slave = pty.slaveFd();
    QCOMPARE(::write(slave, "x", 1), ssize_t(1));
    QCOMPARE(pty.read(1), QByteArray("x"));
}

void TestSerialLine::refusesOwnTerminalUnchanged()
{
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (tty < 0) {
        // No terminal here: run this test again in a child that has one.
        if (qEnvironmentVariableIsSet("QUORVEL_TEST_CHILD"))
            QFAIL("the child was given no terminal");
        const QString setsid = QStandardPaths::findExecutable(QStringLiteral("setsid"));
        if (setsid.isEmpty())
            QSKIP("no terminal, and no setsid to give a child one");
        PtyPair terminal;
        QVERIFY(terminal.isValid());
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUORVEL_TEST_CHILD"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setStandardInputFile(terminal.slavePath());
        child.start(setsid, {QStringLiteral("--ctty"), QStringLiteral("--wait"),
                             QCoreApplication::applicationFilePath(),
                             QStringLiteral("refusesOwnTerminalUnchanged")});
        QVERIFY(child.waitForFinished(longWait * 3));
        const QByteArray log = child.readAllStandardOutput() + child.readAllStandardError();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, log.constData());
        QVERIFY2(log.contains("PASS   : TestSerialLine::refusesOwnTerminalUnchanged"), log.constData());
        return;
    }
    // The terminal this program runs on, by its own name.
    char name[256] = {};
    QByteArray ownName;
    struct stat ttySt{};
    for (int fd = 0; fd <= 2 && ownName.isEmpty(); ++fd)
        if (::isatty(fd) && ::ttyname_r(fd, name, sizeof name) == 0)
            ownName = name;
    const termios before = settingsOf(tty);
    for (const QByteArray &path : {QByteArray("/dev/tty"), ownName}) {
        if (path.isEmpty() || ::stat(path.constData(), &ttySt) != 0)
            continue;
        SerialLine line;
        configure(line);
        line.setDevicePath(path);
        QVERIFY2(!line.open(), path.constData());
        QCOMPARE(line.errorText(), QStringLiteral("this program's own terminal"));
        QVERIFY(sameSettings(settingsOf(tty), before));
    }
    QVERIFY(!ownName.isEmpty());
    ::close(tty);
}

void TestSerialLine::namesAreBytes_data()
{
    QTest::addColumn<QByteArray>("name");

    QTest::newRow("not UTF-8") << QByteArray("line-\xff\xfe-\xc3(");
    // Too long for a lock file named after it, not for the device's own.
    QTest::newRow("250 bytes") << QByteArray(250, 'n');
}

void TestSerialLine::namesAreBytes()
{
    QFETCH(QByteArray, name);

    PtyPair pty;
    QVERIFY(pty.isValid());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray path = QFile::encodeName(dir.path()) + '/' + name;
    QVERIFY2(::symlink(QFile::encodeName(pty.slavePath()).constData(), path.constData()) == 0, strerror(errno));
    // QTemporaryDir cannot remove a name that is not UTF-8.
    struct Unlink
    {
        QByteArray path;
        ~Unlink() { ::unlink(path.constData()); }
    } unlink{path};

    SerialLine line;
    configure(line);
    line.setDevicePath(path);
    QCOMPARE(line.devicePath(), path);
    QCOMPARE(line.displayName(), QFile::decodeName(path));
    Reader reader;
    reader.attach(line);
    QVERIFY(openLine(line));
    QVERIFY(pty.write("ok"));
    QTRY_COMPARE_WITH_TIMEOUT(reader.received, QByteArray("ok"), longWait);
    line.send("d");
    QCOMPARE(pty.read(1), QByteArray("d"));
}

void TestSerialLine::discardsWhatCameBeforeOpen()
{
    PtyLine p;
    QVERIFY(p.pty.isValid());
    Reader reader;
    reader.attach(p.line);
    // Sent while no one listened, as a device streams on while the port is closed.
    QVERIFY(p.pty.write(QByteArray(2000, 'o')));
    QVERIFY(p.open());
    QVERIFY(p.pty.write("new"));
    QTRY_VERIFY_WITH_TIMEOUT(reader.received.endsWith("new"), longWait);
    QCOMPARE(reader.received, QByteArray("new"));
}

void TestSerialLine::lineIsHandedBackAsFound_data()
{
    QTest::addColumn<QString>("way");

    QTest::newRow("closed by the owner") << "close";
    QTest::newRow("destroyed while open") << "destroyed";
    QTest::newRow("closed with a command not taken") << "stalled";
    QTest::newRow("process ends with the line open") << "exit";
}

void TestSerialLine::lineIsHandedBackAsFound()
{
    QFETCH(QString, way);

    PtyPair pty;
    QVERIFY(pty.isValid());
    const termios found = cookedSettings(settingsOf(pty.slaveFd()));
    QCOMPARE(::tcsetattr(pty.slaveFd(), TCSANOW, &found), 0);
    const termios before = settingsOf(pty.slaveFd());

    if (way == QLatin1String("exit")) {
        QCOMPARE(openInChild(pty.path()), QByteArray("open"));
        QCOMPARE(pty.read(1), QByteArray("d"));
    } else {
        auto line = std::make_unique<SerialLine>();
        line->setDevicePath(pty.path());
        QVERIFY(openLine(*line));
        QCOMPARE(exclusiveMode(pty.slaveFd()), 1);
        const termios running = settingsOf(pty.slaveFd());
        QCOMPARE(cfgetospeed(&running), speed_t(B19200));
        if (way == QLatin1String("stalled")) {
            QVERIFY(pty.fillTowardsDevice());
            line->send("d");
            QVERIFY(line->sendPending());
        }
        if (way == QLatin1String("destroyed"))
            line.reset();
        else
            line->close();
    }
    // Ordinary users can open it again, at the speed and mode it had.
    QCOMPARE(exclusiveMode(pty.slaveFd()), 0);
    QVERIFY(sameSettings(settingsOf(pty.slaveFd()), before));
}

void TestSerialLine::opensAgainAfterCloseWhileDeviceIsHeld()
{
    // Another program keeps the device open all along, as the simulator and
    // a pseudo-terminal's other side do.
    PtyLine p;
    QVERIFY(p.pty.isValid());
    Holder other;
    QVERIFY(other.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo ready; exec sleep 600 <\"$0\""),
                                               p.pty.slavePath()},
                        true));
    Reader reader;
    reader.attach(p.line);
    for (int connect = 1; connect <= 3; ++connect) {
        QVERIFY2(p.open(), qPrintable(QStringLiteral("connect %1").arg(connect)));
        QVERIFY(p.pty.write("x"));
        QTRY_COMPARE_WITH_TIMEOUT(reader.received.size(), connect, longWait);
        p.line.close();
    }
    // As does another instance started after this one closed.
    QCOMPARE(openInChild(p.pty.path()), QByteArray("open"));
    QVERIFY(openLine(p.line));
}

void TestSerialLine::secondOpenOfOneDeviceIsRefused_data()
{
    QTest::addColumn<QString>("secondPath");

    QTest::newRow("the same path") << "same";
    QTest::newRow("the device's own name") << "device";
    QTest::newRow("another symlink") << "symlink";
}

void TestSerialLine::secondOpenOfOneDeviceIsRefused()
{
    QFETCH(QString, secondPath);

    PtyLine first;
    QVERIFY(first.pty.isValid());
    QVERIFY(first.open());
    QTemporaryDir dir;
    QByteArray path = first.pty.path();
    if (secondPath == QLatin1String("device")) {
        path = QFile::encodeName(first.pty.slavePath());
    } else if (secondPath == QLatin1String("symlink")) {
        path = QFile::encodeName(dir.path()) + "/other-name";
        QVERIFY(::symlink(first.pty.path().constData(), path.constData()) == 0);
    }

    SerialLine second;
    configure(second);
    second.setDevicePath(path);
    QVERIFY(!second.open());
    QVERIFY(!second.isOpen());
    QCOMPARE(second.errorText(), QStringLiteral("in use by another program"));

    // The first one is untouched.
    first.line.send("d");
    QCOMPARE(first.pty.read(1), QByteArray("d"));
    first.line.close();
    QVERIFY(openLine(second));
}

void TestSerialLine::honoursOtherProgramsLocks_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("opens");

    QTest::newRow("lock file of a live process") << "live" << false;
    QTest::newRow("flock of another process") << "flock" << false;
    QTest::newRow("lock file of a dead process") << "dead" << true;
    QTest::newRow("binary pid of a live process") << "binary live" << false;
    QTest::newRow("binary pid of a dead process") << "binary dead" << true;
    QTest::newRow("empty lock file") << "empty" << true;
}

void TestSerialLine::honoursOtherProgramsLocks()
{
    QFETCH(QString, kind);
    QFETCH(bool, opens);

    PtyLine p;
    QVERIFY(p.pty.isValid());
    const QByteArray lockFile = lockFileOf(p.pty);
    QVERIFY2(!QFile::exists(QFile::decodeName(lockFile)), lockFile.constData());
    struct Cleanup
    {
        QByteArray path;
        ~Cleanup() { ::unlink(path.constData()); }
    } cleanup{lockFile};

    Holder holder;
    QByteArray lockText;
    qint64 pid = 0;
    const bool binary = kind.startsWith(QLatin1String("binary"));
    if (kind != QLatin1String("flock") && kind != QLatin1String("empty")) {
        QVERIFY(holder.start(QStringLiteral("sleep"), {QStringLiteral("600")}));
        pid = holder.process.processId();
        if (kind.endsWith(QLatin1String("dead"))) {
            holder.process.kill();
            QVERIFY(holder.process.waitForFinished(longWait));
        }
        // Other serial programs write the pid alone, in ASCII; older ones as
        // a 4-byte number.
        const qint32 binaryPid = qint32(pid);
        lockText = binary ? QByteArray(reinterpret_cast<const char *>(&binaryPid), sizeof binaryPid)
                          : QByteArray::number(pid).rightJustified(10, ' ') + '\n';
    } else if (kind == QLatin1String("flock")) {
        QVERIFY(holder.start(QStringLiteral("flock"),
                             {QStringLiteral("--exclusive"), QStringLiteral("--no-fork"), QFile::decodeName(p.pty.path()), QStringLiteral("sh"),
                              QStringLiteral("-c"), QStringLiteral("echo ready; exec sleep 600")},
                             true));
        pid = holder.process.processId(); // flock --no-fork holds it itself
    }
    if (kind != QLatin1String("flock")) {
        QFile file(QFile::decodeName(lockFile));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(lockText);
    }

    // What a port menu shows, without opening the device.
    QCOMPARE(portHolder(p.pty.path()), opens ? 0 : pid);

    QSignalSpy lost(&p.line, &SerialLine::deviceLost);
    QCOMPARE(p.line.open(), opens);
    if (opens) {
        QCOMPARE(p.line.errorText(), QString());
        QCOMPARE(fileText(lockFile).split('\n').first(), QByteArray::number(::getpid()));
        p.line.close();
        QVERIFY(!QFile::exists(QFile::decodeName(lockFile)));
    } else {
        QCOMPARE(p.line.errorText(), QStringLiteral("in use by another program (process %1)").arg(pid));
        // The other program's lock stays as it was.
        if (kind.endsWith(QLatin1String("live")))
            QCOMPARE(fileText(lockFile), lockText);
        else
            QVERIFY(!QFile::exists(QFile::decodeName(lockFile)));
        // Once the other program lets go, the line opens.
        holder.process.kill();
        QVERIFY(holder.process.waitForFinished(longWait));
        if (kind == QLatin1String("flock"))
            QCOMPARE(portHolder(p.pty.path()), 0);
        QVERIFY(openLine(p.line));
        // Its own hold is not another program's.
        QCOMPARE(portHolder(p.pty.path()), 0);
    }
    QCoreApplication::processEvents();
    QCOMPARE(lost.count(), 0);
}

void TestSerialLine::lockThatCannotBeTakenSaysWhy_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("why");

    QTest::newRow("a directory named like the lock") << "directory" << "锁文件的位置上是一个同名目录，无法加锁";
    QTest::newRow("a dead process's lock of another user") << "other user" << "由用户 root 的已结束进程留下，无法删除";
}

void TestSerialLine::lockThatCannotBeTakenSaysWhy()
{
    QFETCH(QString, kind);
    QFETCH(QString, why);

    PtyLine p;
    QVERIFY(p.pty.isValid());
    const QByteArray lockFile = lockFileOf(p.pty);
    struct Cleanup
    {
        QByteArray path;
        ~Cleanup()
        {
            if (::unlink(path.constData()) != 0)
                ::rmdir(path.constData());
        }
    } cleanup{lockFile};

    QString errorText;
    if (kind == QLatin1String("directory")) {
        QVERIFY2(::mkdir(lockFile.constData(), 0755) == 0, strerror(errno));
        QVERIFY(!p.line.open());
        errorText = p.line.errorText();
    } else {
        // Root leaves the lock; an ordinary user meets it in the sticky
        // lock directory, where only its owner may remove it.
        if (::geteuid() != 0)
            QSKIP("only root can leave a lock of another user here");
        Holder gone;
        QVERIFY(gone.start(QStringLiteral("true"), {}));
        QVERIFY(gone.process.waitForFinished(longWait));
        QFile file(QFile::decodeName(lockFile));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::number(gone.process.processId()).rightJustified(10, ' ') + '\n');
        file.close();
        QVERIFY(handToOrdinaryUser(p.pty.slavePath()));
        QVERIFY(::chmod(QFile::encodeName(QFileInfo(QFile::decodeName(p.pty.path())).path()).constData(), 0755) == 0);
        errorText = QString::fromLocal8Bit(openInChild(p.pty.path(), true));
    }
    // The lock named, and why it stands.
    QVERIFY2(errorText.contains(why), qPrintable(errorText));
    QVERIFY2(errorText.startsWith(QFile::decodeName(lockFile)), qPrintable(errorText));
    QVERIFY(QFileInfo::exists(QFile::decodeName(lockFile)));
}

void TestSerialLine::opensTheDeviceWhoseLockWasChecked()
{
    // A symlink flipping between a port another program holds and a free
    // one: whatever the line opens must be the device whose lock it checked.
    PtyPair held;
    PtyPair free;
    QVERIFY(held.isValid() && free.isValid());
    const QByteArray heldLock = lockFileOf(held);
    struct Cleanup
    {
        QByteArray path;
        ~Cleanup() { ::unlink(path.constData()); }
    } cleanup{heldLock};
    Holder other;
    QVERIFY(other.start(QStringLiteral("sleep"), {QStringLiteral("600")}));
    {
        QFile file(QFile::decodeName(heldLock));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::number(other.process.processId()).rightJustified(10, ' ') + '\n');
    }
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray link = QFile::encodeName(dir.path()) + "/port";
    const QByteArray next = link + ".next";
    QVERIFY(::symlink(QFile::encodeName(held.slavePath()).constData(), link.constData()) == 0);
    std::atomic<bool> stop{false};
    std::thread flipper([&] {
        const QByteArray targets[] = {QFile::encodeName(held.slavePath()), QFile::encodeName(free.slavePath())};
        for (int i = 0; !stop; ++i) {
            ::symlink(targets[i & 1].constData(), next.constData());
            ::rename(next.constData(), link.constData());
        }
    });
    SerialLine line;
    line.setDevicePath(link);
    int opens = 0;
    int heldOpens = 0;
    QElapsedTimer clock;
    clock.start();
    // Five seconds of tries (fewer on a busy machine), and at least one open.
    while (opens < 200 && (clock.elapsed() < 5000 || opens == 0) && clock.elapsed() < longWait) {
        if (!line.open())
            continue;
        ++opens;
        line.send("x");
        // The byte goes to whichever device the line opened.
        QByteArray atFree;
        QByteArray atHeld;
        QElapsedTimer sent;
        sent.start();
        while (atFree.isEmpty() && atHeld.isEmpty() && sent.elapsed() < longWait) {
            atFree += free.read(1, 10);
            atHeld += held.readAvailable();
        }
        if (atFree != "x")
            ++heldOpens;
        line.close();
    }
    stop = true;
    flipper.join();
    held.readAvailable();
    QVERIFY2(opens > 0, "the free port never opened: the case was not tried");
    QCOMPARE(heldOpens, 0);
    // The other program's lock stands as it was.
    QCOMPARE(fileText(heldLock).trimmed(), QByteArray::number(other.process.processId()));
}

void TestSerialLine::ownLockFileLivesWhileOpen()
{
    PtyLine p;
    QVERIFY(p.pty.isValid());
    const QByteArray lockFile = lockFileOf(p.pty);
    QVERIFY(p.open());
    // Named after the device, not the symlink, with this process in it, as
    // other serial programs and QLockFile read it.
    const QList<QByteArray> fields = fileText(lockFile).split('\n');
    QVERIFY2(fields.size() >= 3, lockFile.constData());
    QCOMPARE(fields[0], QByteArray::number(::getpid()));
    QCOMPARE(fields[1], QFile::encodeName(QFileInfo(QCoreApplication::applicationFilePath()).fileName()));
    p.line.close();
    QVERIFY(!QFile::exists(QFile::decodeName(lockFile)));

    // A lost device takes its lock with it too.
    QVERIFY(p.open());
    QVERIFY(QFile::exists(QFile::decodeName(lockFile)));
    QSignalSpy lost(&p.line, &SerialLine::deviceLost);
    p.pty.closeMaster();
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, longWait);
    // With both ends closed the kernel may already have given the number to
    // a pseudo-terminal of another test, whose own lock may stand there now.
    QVERIFY(!QFile::exists(QFile::decodeName(lockFile))
            || fileText(lockFile).split('\n').first() != QByteArray::number(::getpid()));
}

void TestSerialLine::otherReadersOfTheLineAreNoLoss_data()
{
    QTest::addColumn<bool>("flushes");

    QTest::newRow("a second reader takes bytes") << false;
    QTest::newRow("an outside tcflush drops bytes") << true;
}

void TestSerialLine::otherReadersOfTheLineAreNoLoss()
{
    QFETCH(bool, flushes);

    PtyLine p;
    QVERIFY(p.pty.isValid());
    QSignalSpy lost(&p.line, &SerialLine::deviceLost);
    Reader reader;
    reader.attach(p.line);
    QVERIFY(p.open());

    // While a flood comes in, another program takes or drops what it can;
    // the line sees readiness with nothing left to read.
    const int slave = p.pty.slaveFd();
    ::fcntl(slave, F_SETFL, ::fcntl(slave, F_GETFL) | O_NONBLOCK);
    std::atomic<bool> stop{false};
    std::atomic<qint64> taken{0};
    std::thread other([&] {
        char buffer[4096];
        while (!stop) {
            if (flushes) {
                ::tcflush(slave, TCIFLUSH);
            } else {
                const ssize_t n = ::read(slave, buffer, sizeof buffer);
                if (n > 0)
                    taken += n;
            }
            pollfd pf{slave, POLLIN, 0};
            ::poll(&pf, 1, 1);
        }
    });
    // The line may win every race for a whole flood on a busy machine;
    // another flood follows until the other reader has had its share.
    const QByteArray round = pattern(512 << 10);
    QByteArray flood;
    QElapsedTimer flooding;
    flooding.start();
    do {
        FloodSender sender(p.pty.masterFd(), round);
        QTRY_VERIFY_WITH_TIMEOUT(sender.finished(), 120000);
        sender.stop();
        flood += round;
    } while (!flushes && taken == 0 && flooding.elapsed() < 120000);
    stop = true;
    other.join();

    QCoreApplication::processEvents();
    QCOMPARE(lost.count(), 0);
    QVERIFY(p.line.isOpen());
    QVERIFY(isSubsequence(reader.received, flood));
    if (!flushes)
        QVERIFY2(taken > 0, "the second reader took nothing in two minutes of floods: the case was not tried");

    // With the other program gone, everything arrives again.
    QVERIFY(p.pty.write("after"));
    QTRY_VERIFY_WITH_TIMEOUT(reader.received.endsWith("after"), longWait);
    // Each byte went to one reader or the other: none lost, none doubled.
    if (!flushes)
        QCOMPARE(reader.received.size() + taken.load(), qint64(flood.size()) + 5);
    QCOMPARE(lost.count(), 0);
}

void TestSerialLine::lostDeviceIsReportedOnceAndClosesLine_data()
{
    QTest::addColumn<bool>("hangUp");
    QTest::addColumn<bool>("bySending");
    QTest::addColumn<bool>("gathering"); // the line is not read until the gathering ends

    // Closing the master is what a pseudo-terminal shows; a hang-up is what
    // an unplugged USB adapter shows (reads give end-of-file for ever).
    QTest::newRow("device end closed, seen by reading") << false << false << false;
    QTest::newRow("device end closed, seen by sending") << false << true << false;
    QTest::newRow("line hung up, seen by reading") << true << false << false;
    QTest::newRow("line hung up, seen by sending") << true << true << false;
    QTest::newRow("device end closed while gathering") << false << false << true;
    QTest::newRow("line hung up while gathering") << true << false << true;
}

void TestSerialLine::lostDeviceIsReportedOnceAndClosesLine()
{
    QFETCH(bool, hangUp);
    QFETCH(bool, bySending);
    QFETCH(bool, gathering);

    PtyLine p;
    QVERIFY(p.pty.isValid());
    QSignalSpy lost(&p.line, &SerialLine::deviceLost);
    Reader reader;
    reader.attach(p.line);
    QVERIFY(p.open());
    QVERIFY(p.pty.write("live"));
    QTRY_COMPARE_WITH_TIMEOUT(reader.received, QByteArray("live"), longWait);
    if (gathering) {
        // The loss is seen once the gathering ends.
        p.line.gatherFor(200);
        QVERIFY(p.line.isGathering());
    }

    if (hangUp) {
        if (!p.pty.hangUp())
            QSKIP(qPrintable(QStringLiteral("cannot hang up a line here: %1").arg(strerror(errno))));
    } else {
        p.pty.closeMaster();
    }

    if (bySending) {
        p.line.send("d");
        QVERIFY(!p.line.isOpen());
        QCOMPARE(lost.count(), 0); // not from inside the caller
    }
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, longWait);
    QVERIFY(!p.line.isOpen());
    QVERIFY(!p.line.isGathering());
    QVERIFY(!p.line.errorText().isEmpty());
    QVERIFY2(!p.line.errorText().contains(QLatin1String("ioctl")), qPrintable(p.line.errorText()));
    p.line.send("d");
    QVERIFY(!p.line.sendPending());

    // Re-opening on a new device works, and the old loss stays reported once.
    PtyPair next;
    QVERIFY(next.isValid());
    p.line.setDevicePath(next.path());
    QVERIFY(openLine(p.line));
    QVERIFY(next.write("again"));
    QTRY_COMPARE_WITH_TIMEOUT(reader.received, QByteArray("liveagain"), longWait);
    p.line.send("d");
    QCOMPARE(next.read(1), QByteArray("d"));
    QCoreApplication::processEvents();
    QCOMPARE(lost.count(), 1);
    QVERIFY(p.line.isOpen());
}

void TestSerialLine::ownerCloseReportsNothing()
{
    PtyLine p;
    QVERIFY(p.pty.isValid());
    QSignalSpy lost(&p.line, &SerialLine::deviceLost);
    QSignalSpy received(&p.line, &SerialLine::received);
    QVERIFY(p.open());
    // Closed while gathering: the gathering ends with the line, and the
    // bytes that waited are not handed over afterwards.
    p.line.gatherFor(200);
    QVERIFY(p.line.isGathering());
    QVERIFY(p.pty.write("late"));
    p.line.close();
    QVERIFY(!p.line.isOpen());
    QVERIFY(!p.line.isGathering());
    // The device end going away after the owner closed is no loss either.
    p.pty.closeMaster();
    QCoreApplication::processEvents();
    p.line.close();
    QCOMPARE(lost.count(), 0);
    QCOMPARE(received.count(), 0);
    QCOMPARE(p.line.errorText(), QString());
}

int main(int argc, char *argv[])
{
    if (argc == 3 && std::strcmp(argv[1], "--open-and-exit") == 0) {
        QCoreApplication app(argc, argv);
        return openAndExit(argv[2]);
    }
    QCoreApplication app(argc, argv);
    TestSerialLine test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_serialline.moc"
