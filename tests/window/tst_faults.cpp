// Faults a serial oscilloscope meets in the field, played through real
// pseudo-terminals against a real window: the device vanishing mid-capture
// (again and again), ports that cannot be opened, a device flooding the line
// as fast as it can and a device that never answers.

#include "formfixture.h"

#include "acquisition/serialline.h"
#include "support/literalintake.h"
#include "app/settingskeys.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QThreadPool>

#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define QUORVEL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVEL_ASAN 1
#endif
#endif
#ifdef QUORVEL_ASAN
// Part of the sanitizer runtime's public interface; GCC ships no header for it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

constexpr int LongWait = 20000;

// What the descriptors of this process lead to, one entry each, sorted; the
// descriptor reading the list is left out.
QStringList openDescriptors()
{
    // Image conversions run on pooled threads, each with an event
    // dispatcher and its descriptor, that linger for a while after use.
    QThreadPool::globalInstance()->waitForDone();
    QStringList targets;
    DIR *dir = ::opendir("/proc/self/fd");
    if (!dir)
        return {QStringLiteral("cannot read /proc/self/fd")};
    const int own = ::dirfd(dir);
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == own)
            continue;
        char target[512] = {};
        const QByteArray link = QByteArray("/proc/self/fd/") + entry->d_name;
        const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
        targets << QString::fromLocal8Bit(entry->d_name) + QStringLiteral(" -> ")
                        + QString::fromLocal8Bit(target, n > 0 ? int(n) : 0);
    }
    ::closedir(dir);
    targets.sort();
    return targets;
}

// Kilobytes of a /proc/self/status field such as VmRSS.
qint64 statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Memory the program itself holds, in bytes. Under AddressSanitizer the
// resident size also carries the allocator's quarantine of freed blocks, so
// the live heap is what says whether received data piles up.
qint64 heldMemory()
{
#ifdef QUORVEL_ASAN
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    return statusKb("VmRSS") * 1024;
#endif
}

// Lock files that name this process, left behind by a port it closed.
QStringList ownLockFiles()
{
    QStringList own;
    const QByteArray pid = QByteArray::number(QCoreApplication::applicationPid());
    for (const QString &dir : {QStringLiteral("/var/lock"), QStringLiteral("/run/lock")}) {
        const QFileInfoList locks = QDir(dir).entryInfoList({QStringLiteral("LCK..*")}, QDir::Files);
        for (const QFileInfo &lock : locks) {
            QFile file(lock.filePath());
            if (file.open(QIODevice::ReadOnly) && file.readLine().trimmed() == pid)
                own << lock.filePath();
        }
    }
    return own;
}

// The stored-array effect of received bytes, kept apart from the program.
struct TraceModel
{
    int xSpan = 400;
    int sweepPos = 0;
    int prevSample = 0;
    std::array<int, Sweep::Positions> samples{};

    void take(quint8 value)
    {
        if (sweepPos >= xSpan) {
            sweepPos = 2;
            return;
        }
        if (sweepPos > 0)
            samples[std::size_t(sweepPos - 1)] = int(std::nearbyint((value + prevSample) / 2.0));
        samples[std::size_t(sweepPos)] = value;
        prevSample = value;
        sweepPos += 2;
    }

    bool matches(const Sweep &s) const
    {
        if (s.position() != sweepPos || s.previousSample() != prevSample)
            return false;
        for (std::size_t i = 0; i < samples.size(); ++i)
            if (s.valueAt(int(i)) != samples[i])
                return false;
        return true;
    }
};

QByteArray randomBytes(QRandomGenerator &random, int n)
{
    QByteArray bytes(n, Qt::Uninitialized);
    for (char &b : bytes)
        b = char(random.bounded(256));
    return bytes;
}

QString sampleText(quint8 value)
{
    return QLatin1Char(' ') + QString::number(value);
}

// Another process holding a pseudo-terminal's slave: this test program run
// with --hold, either as a second copy of the serial control or as a plain
// terminal program that asks for exclusive use.
class Holder
{
public:
    Holder(const QString &mode, const QString &path)
    {
        m_process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold"), mode, path});
        if (m_process.waitForStarted(LongWait))
            while (!m_process.canReadLine() && m_process.waitForReadyRead(LongWait)) { }
        m_answer = QString::fromLocal8Bit(m_process.readLine().trimmed());
    }
    ~Holder() { release(); }

    QString answer() const { return m_answer; }

    void release()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(LongWait))
            m_process.kill();
        m_process.waitForFinished(LongWait);
    }

private:
    QProcess m_process;
    QString m_answer;
};

int holdPort(int &argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString mode = QString::fromLocal8Bit(argv[2]);
    const QString path = QString::fromLocal8Bit(argv[3]);
    std::unique_ptr<SerialLine> line;
    int fd = -1;
    if (mode == QLatin1String("serial")) {
        line = std::make_unique<SerialLine>();
        line->setDevicePath(path.toLocal8Bit());
        if (!line->open()) {
            ::printf("failed: %s\n", qPrintable(line->errorText()));
            return 1;
        }
    } else {
        fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
        if (fd < 0 || ::ioctl(fd, TIOCEXCL) != 0) {
            ::printf("failed: %s\n", std::strerror(errno));
            return 1;
        }
    }
    ::printf("held\n");
    ::fflush(stdout);
    char c;
    while (::read(STDIN_FILENO, &c, 1) > 0) { }
    if (fd >= 0) {
        // Exclusive use belongs to the line, not the descriptor, and the
        // test keeps the line open: give it up as QSerialPort does.
        ::ioctl(fd, TIOCNXCL);
        ::close(fd);
    }
    return 0;
}

// Message boxes on the offscreen platform warn that it cannot propagate
// size hints, once per box; that says nothing about the program.
QtMessageHandler previousHandler = nullptr;
void quietHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.contains(QLatin1String("propagateSizeHints")))
        return;
    previousHandler(type, context, message);
}

struct Figures
{
    int lossesSurvived = 0;
    qint64 lossBytes = 0;
    int openFailuresShown = 0;
    qint64 floodBytes = 0;
};
Figures figures;

} // namespace

class TestFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { previousHandler = qInstallMessageHandler(quietHandler); }
    void deviceClosedDuringSampling();
    void openFailureIsShown_data();
    void openFailureIsShown();
    void floodIsTakenWholeInBoundedMemory();
    void silentDeviceLeavesEverythingUsable();
    void cleanupTestCase();
};

void TestFaults::deviceClosedDuringSampling()
{
    constexpr int Rounds = 100;
    QRandomGenerator random(6);
    ShownForm w;
    QVERIFY(w.exposed);
    MessageBoxCloser boxes;
    const QStringList descriptorsBefore = openDescriptors();
    std::unique_ptr<PtyPair> device;

    TraceModel model;
    QString shown = w.text2->text();
    for (int round = 1; round <= Rounds; ++round) {
        if (!device) {
            device = std::make_unique<PtyPair>();
            w.attach(*device);
        }
        QVERIFY(device->isValid());
        w.command2->click();
        QVERIFY2(w.line().isOpen(), qPrintable(w.line().errorText()));
        model.sweepPos = 0;
        // A loss ends sampling, so every round starts it anew.
        w.command1->click();
        const QByteArray expected = "do";
        QCOMPARE(receive(*device, int(expected.size())), expected);
        w.checkRow(true, true, caption::Disconnect, caption::StopSampling, false);

        // Bytes still in flight when the device end goes away.
        const QByteArray bytes = randomBytes(random, int(random.bounded(3001)));
        QVERIFY(device->write(bytes));
        // In a third of the rounds the window may take some first: a variety
        // of moments for the loss, not a wait for anything.
        if (round % 3 == 0)
            QTest::qWait(1);
        device->closeMaster();
        QTRY_VERIFY_WITH_TIMEOUT(!w.line().isOpen(), LongWait);
        QTRY_COMPARE_WITH_TIMEOUT(w.label1->text(), utf8Text(status::ConnectionLost), LongWait);
        w.checkRow(false, false, caption::Connect, caption::StartSampling, true);
        QVERIFY(boxes.seen.isEmpty());

        // Whatever came before the loss was taken whole and in order: the
        // trace is that of some prefix of the bytes sent.
        const Sweep &s = w.sweep();
        QVERIFY(s.position() >= 0 && s.position() <= 3200 && s.position() % 2 == 0);
        int taken = 0;
        while (!model.matches(s) && taken < bytes.size())
            model.take(quint8(bytes[taken++]));
        QVERIFY2(model.matches(s), qPrintable(QStringLiteral("round %1: the trace is no prefix of the %2 bytes sent")
                                                      .arg(round).arg(bytes.size())));
        // The loss shows what waited for the next frame, which is what
        // drawing those bytes one by one leaves.
        QVERIFY(!w.form.framePending());
        if (taken > 0) {
            shown = sampleText(quint8(bytes[taken - 1]));
            LiteralState literal;
            PlotSurface expected(w.bare);
            literalTakeSamples(literal, expected, QByteArrayView(bytes).first(taken));
            QVERIFY2(w.picture() == expected.image(), qPrintable(QStringLiteral("round %1").arg(round)));
        }
        QCOMPARE(w.text2->text(), shown);
        figures.lossBytes += taken;
        ++figures.lossesSurvived;
        device.reset();
    }
    QCoreApplication::processEvents();
    QCOMPARE(openDescriptors().join(QLatin1String(", ")), descriptorsBefore.join(QLatin1String(", ")));
    QCOMPARE(ownLockFiles(), QStringList());
    QVERIFY(w.form.isVisible());
    qInfo("%d device losses survived, %lld bytes taken before them", figures.lossesSurvived,
          figures.lossBytes);
}

void TestFaults::openFailureIsShown_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("reason");

    QTest::newRow("missing device") << "<missing>" << QString::fromLocal8Bit(std::strerror(ENOENT));
    QTest::newRow("regular file") << "<file>" << "not a serial device";
    QTest::newRow("directory") << "<dir>" << "not a serial device";
    QTest::newRow("/dev/null") << "/dev/null" << "not a serial device";
    // Serial programs mark a port in use with a lock file naming their
    // process; that is what stops a second one here, root included.
    QTest::newRow("held by another serial program") << "<serial>" << "in use by another program";
    // A terminal program's exclusive mode stops everyone but a privileged
    // process, which the kernel lets through.
    QTest::newRow("held exclusively by another process") << "<exclusive>" << "in use by another program";
}

void TestFaults::openFailureIsShown()
{
    QFETCH(QString, device);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QTemporaryFile file;
    PtyPair pty;
    QVERIFY(pty.isValid());
    std::unique_ptr<Holder> holder;
    bool mayOpen = false;
    if (device == QLatin1String("<missing>")) {
        device = dir.path() + QStringLiteral("/ttyUSB0");
    } else if (device == QLatin1String("<file>")) {
        QVERIFY(file.open());
        file.write("not a serial device");
        file.flush();
        device = file.fileName();
    } else if (device == QLatin1String("<dir>")) {
        device = dir.path();
    } else if (device.startsWith(QLatin1Char('<'))) {
        const QString mode = device == QLatin1String("<serial>") ? QStringLiteral("serial") : QStringLiteral("exclusive");
        device = pty.slavePath();
        holder = std::make_unique<Holder>(mode, device);
        QCOMPARE(holder->answer(), QStringLiteral("held"));
        if (mode == QLatin1String("exclusive")) {
            const int probe = ::open(device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            mayOpen = probe >= 0;
            if (probe >= 0)
                ::close(probe);
        }
    }
    ShownForm w;
    QVERIFY(w.exposed);
    w.form.setDevicePath(device.toLocal8Bit());
    MessageBoxCloser boxes([&w] { return w.label1->text(); });
    const QStringList descriptorsBefore = openDescriptors();
    w.command2->click();

    if (mayOpen) {
        // Privileged: the exclusive flag does not stop this process, and the
        // port works as any other.
        QVERIFY(boxes.seen.isEmpty());
        w.checkRow(true, false, caption::Disconnect, caption::StartSampling, true);
        QCOMPARE(receive(pty, 1), QByteArray("d"));
        w.command2->click();
        QCOMPARE(receive(pty, 1), QByteArray("d"));
        qInfo("this process may open a port held exclusively (privileged); it opened and worked");
        return;
    }

    QCOMPARE(boxes.seen.size(), 1);
    const QString text = boxes.seen.at(0).text;
    const QString prefix = utf8Text(status::OpenFailed) + QLatin1Char('\n') + device + QStringLiteral(": ");
    QVERIFY2(text.startsWith(prefix), qPrintable(text));
    QVERIFY2(text.mid(prefix.size()).contains(reason, Qt::CaseInsensitive), qPrintable(text));
    QCOMPARE(boxes.seen.at(0).statusAtShow, utf8Text(status::OpenFailed));
    QCOMPARE(w.label1->text(), utf8Text(status::OpenFailed));
    w.checkRow(false, false, caption::Connect, caption::StartSampling, true);
    QCOMPARE(w.sweep().position(), 0);
    ++figures.openFailuresShown;

    // Start is refused as on any closed port, and trying again fails the
    // same way without using anything up.
    w.command1->click();
    QCOMPARE(boxes.seen.size(), 2);
    QCOMPARE(boxes.seen.at(1).text, utf8Text(message::ConnectFirst));
    QCOMPARE(w.label1->text(), utf8Text(status::PortNotOpen));
    w.command2->click();
    QCOMPARE(boxes.seen.size(), 3);
    QCOMPARE(boxes.seen.at(2).text, text);
    QCOMPARE(openDescriptors(), descriptorsBefore);
    if (!holder)
        return;

    // Once the other process lets go, the same port connects.
    QCOMPARE(pty.readSentUntilNow(), QByteArray());
    holder->release();
    w.command2->click();
    QVERIFY2(w.line().isOpen(), qPrintable(w.line().errorText()));
    QCOMPARE(receive(pty, 1), QByteArray("d"));
    w.checkRow(true, false, caption::Disconnect, caption::StartSampling, true);
    QCOMPARE(w.label1->text(), utf8Text(status::Connected));
    QCOMPARE(boxes.seen.size(), 3);
}

void TestFaults::floodIsTakenWholeInBoundedMemory()
{
    constexpr qint64 Total = 50 * 1024 * 1024;
    constexpr int Chunk = 64 * 1024;
    constexpr quint32 Seed = 50;
    // The last byte is the only 255 of the stream, so Text2 shows it only
    // once everything has been taken.
    const auto streamByte = [](QRandomGenerator &random, qint64 i) {
        return i == Total - 1 ? quint8(255) : quint8(random.bounded(255));
    };

    PtyPair device;
    QVERIFY(device.isValid());
    ShownForm w;
    QVERIFY(w.exposed);
    w.attach(device);
    MessageBoxCloser boxes;
    w.command2->click();
    w.command1->click();
    QCOMPARE(receive(device, 2), QByteArray("do"));

    std::atomic<qint64> written{0};
    std::atomic<bool> failed{false};
    const qint64 memoryBefore = heldMemory();
    std::thread writer([&] {
        QRandomGenerator random(Seed);
        QByteArray chunk;
        for (qint64 i = 0; i < Total && !failed; i += chunk.size()) {
            chunk.resize(int(std::min<qint64>(Chunk, Total - i)));
            for (int k = 0; k < chunk.size(); ++k)
                chunk[k] = char(streamByte(random, i + k));
            if (!device.write(chunk))
                failed = true;
            written += chunk.size();
        }
    });

    qint64 peak = memoryBefore;
    QElapsedTimer timer;
    timer.start();
    const QString last = sampleText(255);
    while ((written < Total || w.text2->text() != last) && !failed && timer.elapsed() < 240000) {
        QTest::qWait(5);
        peak = std::max(peak, heldMemory());
    }
    failed = failed || written < Total;
    writer.join();
    const qint64 seconds = timer.elapsed() / 1000;
    QVERIFY2(!failed, "the flood did not get through");
    QCOMPARE(w.text2->text(), last);
    QCOMPARE(w.line().bytesWaiting(), 0);
    QVERIFY(!w.form.framePending());

    // Not one byte lost or taken twice: the trace is that of the whole stream.
    TraceModel model;
    QRandomGenerator random(Seed);
    for (qint64 i = 0; i < Total; ++i)
        model.take(streamByte(random, i));
    QVERIFY(model.matches(w.sweep()));

    const qint64 growth = peak - memoryBefore;
    qInfo("%lld bytes streamed in about %lld s, peak memory growth %lld KiB", Total, seconds, growth / 1024);
    QVERIFY2(growth < 64 * 1024 * 1024, qPrintable(QStringLiteral("memory grew by %1 KiB").arg(growth / 1024)));
    figures.floodBytes += Total;

    // And the window still answers.
    w.command1->click();
    QCOMPARE(receive(device, 1), QByteArray("d"));
    w.checkRow(true, false, caption::Disconnect, caption::StartSampling, true);
    QCOMPARE(w.label1->text(), utf8Text(status::Stopped));
    QVERIFY(boxes.seen.isEmpty());
}

void TestFaults::silentDeviceLeavesEverythingUsable()
{
    PtyPair device;
    QVERIFY(device.isValid());
    ShownForm w;
    QVERIFY(w.exposed);
    w.attach(device);
    MessageBoxCloser boxes;
    QSignalSpy notifications(&w.line(), &SerialLine::received);
    w.command2->click();
    w.command1->click();
    QCOMPARE(receive(device, 2), QByteArray("do"));
    const Sweep before = w.sweep();
    const QImage picture = w.picture().copy();

    // Nothing comes back. Silence can only be watched for a while: ten frames
    // of the event loop's own clock (however long a busy machine makes
    // them) are hundreds of notifications' worth at the line rate.
    TimerMark tenFrames(10 * Form1::FrameIntervalMs);
    QVERIFY(tenFrames.wait());
    QCOMPARE(notifications.count(), 0);
    QVERIFY(w.sweep() == before);
    QVERIFY(!w.form.framePending());
    QCOMPARE(w.picture(), picture);
    QCOMPARE(w.text2->text(), QString());
    w.checkRow(true, true, caption::Disconnect, caption::StopSampling, false);
    QCOMPARE(w.label1->text(), utf8Text(status::Started));

    // The window is not waiting on the device: the event loop runs, options
    // and clear act at once, and stop goes out.
    bool ran = false;
    QTimer::singleShot(0, [&ran] { ran = true; });
    QTRY_VERIFY(ran);
    w.option(2)->click();
    QCOMPARE(w.sweep().xSpan(), 800);
    QCOMPARE(w.hScroll2->maximum(), 800);
    w.command4->click();
    QCOMPARE(w.picture(), w.bare);
    w.command1->click();
    QCOMPARE(receive(device, 1), QByteArray("d"));
    w.checkRow(true, false, caption::Disconnect, caption::StartSampling, true);
    QCOMPARE(w.label1->text(), utf8Text(status::Stopped));
    w.command2->click();
    QCOMPARE(receive(device, 1), QByteArray("d"));
    w.checkRow(false, false, caption::Connect, caption::StartSampling, true);
    QCOMPARE(notifications.count(), 0);
    QVERIFY(boxes.seen.isEmpty());
}

void TestFaults::cleanupTestCase()
{
    qInfo("faults: %d device losses survived (%lld bytes taken before them), %d open failures shown, "
          "%lld flood bytes taken with none lost",
          figures.lossesSurvived, figures.lossBytes, figures.openFailuresShown, figures.floodBytes);
}

int main(int argc, char *argv[])
{
    if (argc == 4 && qstrcmp(argv[1], "--hold") == 0)
        return holdPort(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QLatin1String(settingskeys::Application));
    TestFaults test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_faults.moc"
