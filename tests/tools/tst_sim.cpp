// The device simulator, run as a real process: its pseudo-terminal is read
// and written here as the oscilloscope would.

#include "support/ordinaryuser.h"
#include "support/waits.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <random>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// With the variable unset this becomes "/tools/quorvel-sim". initTestCase() checks that the path
// is executable, and QtTest runs no test once that check fails.
QString simulatorPath()
{
    return qEnvironmentVariable("QUORVEL_BUILD_DIR") + QStringLiteral("/tools/quorvel-sim");
}

// One simulator process and the program's end of its terminal.
class SimProcess
{
public:
    // Only launches the process. start() has to succeed before the port is used, since it learns
    // the terminal's path and opens it.
    explicit SimProcess(const QStringList &arguments)
    {
        m_process.start(simulatorPath(), arguments);
    }

    ~SimProcess()
    {
        closePort();
        // SIGTERM first, so that the simulator can end by itself, and SIGKILL after 5 seconds. The
        // last wait collects the killed process before m_process is destroyed.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Waits for the terminal path on the first line and opens it.
    bool start()
    {
        if (!m_process.waitForStarted(ConditionDeadlineMs))
            return false;
        m_process.setReadChannel(QProcess::StandardOutput);
        QElapsedTimer timer;
        timer.start();
        while (!m_process.canReadLine() && timer.elapsed() < ConditionDeadlineMs)
            m_process.waitForReadyRead(100);
        m_path = QString::fromLocal8Bit(m_process.readLine()).trimmed();
        return !m_path.isEmpty() && openPort();
    }

    QString path() const { return m_path; }
    QProcess &process() { return m_process; }

    bool openPort()
    {
        closePort();
        // O_NONBLOCK keeps a write to a full terminal from hanging the test, O_NOCTTY keeps the
        // terminal from becoming the test's controlling one, and O_CLOEXEC keeps later child
        // processes from holding it open.
        m_fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (m_fd < 0)
            return false;
        // Raw mode passes all 256 byte values unchanged and turns echo off. With echo on, the
        // terminal would send samples back to the simulator, which would take them for commands.
        termios tio{};
        if (::tcgetattr(m_fd, &tio) == 0) {
            ::cfmakeraw(&tio);
            ::tcsetattr(m_fd, TCSANOW, &tio);
        }
        return true;
    }

    // May be called repeatedly: m_fd is -1 after the first call, and the methods that use the port
    // test for that.
    void closePort()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    bool send(const QByteArray &data)
    {
        // A partial write counts as failure, so a true result means that the terminal took the
        // whole command.
        return m_fd >= 0 && ::write(m_fd, data.constData(), size_t(data.size())) == data.size();
    }

    // Everything that arrives within ms milliseconds: for a check that
    // nothing comes, which a busy machine can only make weaker.
    QByteArray readFor(int ms)
    {
        QByteArray result;
        QElapsedTimer timer;
        timer.start();
        // The time left is worked out anew on each pass, so arriving data does not prolong the
        // window. After a read at 120 ms of 500, for example, the next poll waits at most 380 ms.
        for (qint64 left = ms; left > 0; left = ms - timer.elapsed())
            readSome(result, int(left));
        return result;
    }

    QByteArray readAtLeast(int count, int timeoutMs = ConditionDeadlineMs)
    {
        QByteArray result;
        QElapsedTimer timer;
        timer.start();
        while (result.size() < count && timer.elapsed() < timeoutMs)
            readSome(result, 100);
        return result;
    }

    // Everything the simulator has written so far (poll() brings in what
    // the kernel still holds on its way): once its log says it stopped,
    // all it sent before.
    QByteArray readAvailable()
    {
        QByteArray result;
        for (qsizetype before = -1; result.size() != before;) {
            before = result.size();
            readSome(result, 0);
        }
        return result;
    }

    // Bytes the simulator has written that nobody has read yet.
    int queued() const
    {
        int count = 0;
        // A closed port or a failed ioctl gives -1, so conditions such as queued() > 0 do not hold
        // by mistake.
        return m_fd >= 0 && ::ioctl(m_fd, FIONREAD, &count) == 0 ? count : -1;
    }

    // QProcess hands out each piece of standard error once, so the text is collected in m_log.
    // Tests can thus count messages over the whole run. The QTRY macros that poll this also run
    // the event loop, which lets QProcess take in new output.
    QString log()
    {
        m_log += QString::fromLocal8Bit(m_process.readAllStandardError());
        return m_log;
    }

    // What one read brings, waiting up to 100 ms for it.
    void readSomeInto(QByteArray &out) { readSome(out, 100); }

private:
    // One poll and at most one read. On a timeout, an error or a closed port, out stays as it was.
    // A hangup also wakes poll(), but then read() returns no data and nothing is appended.
    void readSome(QByteArray &out, int timeoutMs)
    {
        pollfd p{m_fd, POLLIN, 0};
        if (m_fd < 0 || ::poll(&p, 1, timeoutMs) <= 0)
            return;
        char buffer[65536];
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n > 0)
            out.append(buffer, n);
    }

    QProcess m_process;
    QString m_path;
    QString m_log;
    // The test's end of the terminal; -1 while it is closed.
    int m_fd = -1;
};

// length bytes of file played over and over.
QByteArray cycle(const QByteArray &file, qsizetype length)
{
    // Appends whole copies, then cuts: 300 bytes asked for 700 grow to 900 and lose the last 200.
    // An empty file with a length above zero would loop for ever, so callers check the fixture
    // first.
    QByteArray result;
    while (result.size() < length)
        result += file;
    return result.left(length);
}

// The version the build was configured with, as CMake keeps it.
QString configuredVersion()
{
    // Gives an empty string when the cache cannot be opened or has no such entry; version() treats
    // that as a failure.
    QFile cache(qEnvironmentVariable("QUORVEL_BUILD_DIR") + QStringLiteral("/CMakeCache.txt"));
    if (!cache.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QByteArray key = "CMAKE_PROJECT_VERSION:STATIC=";
    while (!cache.atEnd()) {
        const QByteArray line = cache.readLine().trimmed();
        if (line.startsWith(key))
            return QString::fromUtf8(line.mid(key.size()));
    }
    return {};
}

// User plus system CPU time of a process so far.
double cpuSeconds(qint64 pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1.0;
    const QByteArray line = stat.readAll();
    // The second field, the program name in parentheses, may itself hold spaces or parentheses, so
    // splitting starts after the last ")" and the space behind it. Index 0 is then field 3 of the
    // line, which makes 11 and 12 the fields 14 and 15: user and system time.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1.0;
    // Both fields count clock ticks. At 100 ticks per second, 12 user and 3 system ticks make 0.15
    // s.
    return (fields.at(11).toLongLong() + fields.at(12).toLongLong()) / double(::sysconf(_SC_CLK_TCK));
}

// The resident memory of a process, VmRSS in /proc/PID/status; -1 if unknown.
qint64 residentKilobytes(qint64 pid)
{
    QFile status(QString("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // Read whole: a file of /proc has no size, so atEnd() holds from the start.
    for (const QByteArray &line : status.readAll().split('\n')) {
        // A line such as "VmRSS:   5120 kB" loses its first six characters and the padding, and
        // the part before the space gives 5120.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

class tst_Sim : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void commandProtocol();
    void keepsServingWhenNobodyReads();
    void sleepsBetweenEvents_data();
    void sleepsBetweenEvents();
    void pacing_data();
    void pacing();
    void fastestRate_data();
    void fastestRate();
    void periodicWaves_data();
    void periodicWaves();
    void noise_data();
    void noise();
    void addedNoise_data();
    void addedNoise();
    void replayBytes_data();
    void replayBytes();
    void replayPauseResume_data();
    void replayPauseResume();
    void replayOnce_data();
    void replayOnce();
    void replayUnreadable_data();
    void replayUnreadable();
    void replayLargeFile();
    void replayFileCutShort();
    void linkAndSignals_data();
    void linkAndSignals();
    void linkRefusesOtherFiles();
    void badArguments_data();
    void badArguments();
    void version();
    void help();

private:
    QString fixture(const QString &name) const { return m_dir ? m_dir->filePath(name) : QString(); }
    QByteArray fixtureBytes(const QString &name) const;

    // Made by initTestCase(): a run that only lists the functions (-functions
    // ends the process without destructors) leaves no empty folder behind.
    std::unique_ptr<QTemporaryDir> m_dir;
};

QByteArray tst_Sim::fixtureBytes(const QString &name) const
{
    // A file that cannot be opened gives the same empty array as an empty file. Tests that pass
    // the result to cycle() rule that out beforehand.
    QFile file(fixture(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void tst_Sim::initTestCase()
{
    QVERIFY2(QFileInfo(simulatorPath()).isExecutable(), qPrintable(simulatorPath()));

    // Replay files: random bytes (fixed seed) that hold every value; the
    // large one outlasts any pause at full speed, the small one wraps often.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    std::mt19937 random(5);
    auto write = [&](const QString &name, int size) {
        QByteArray bytes(size, Qt::Uninitialized);
        for (char &c : bytes)
            c = char(random() & 0xFF);
        QFile file(fixture(name));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == size;
    };
    QVERIFY(write("all-values.bin", 5000));
    QVERIFY(write("large.bin", 1000000));
    QVERIFY(write("small.bin", 300));
    QFile empty(fixture("empty.bin"));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    QVERIFY(QDir(m_dir->path()).mkdir("directory"));
    QCOMPARE(::mkfifo(QFile::encodeName(fixture("fifo")).constData(), 0600), 0);
    // For the unprivileged rows: a folder anyone may enter, a FIFO anyone may
    // open and a file that only root may read.
    QVERIFY(QDir(m_dir->path()).mkdir("shared"));
    QVERIFY(QFile::setPermissions(m_dir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                      | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther));
    QVERIFY(QFile::setPermissions(fixture("shared"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                      | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther));
    QCOMPARE(::mkfifo(QFile::encodeName(fixture("shared/fifo")).constData(), 0666), 0);
    QFile secret(fixture("shared/private.bin"));
    QVERIFY(secret.open(QIODevice::WriteOnly));
    QCOMPARE(secret.write("not yours"), qint64(9));
    secret.close();
    QVERIFY(QFile::setPermissions(fixture("shared/private.bin"), QFileDevice::Permissions()));

    QSet<int> values;
    for (char c : fixtureBytes("all-values.bin"))
        values.insert(quint8(c));
    QCOMPARE(values.size(), 256);
}

void tst_Sim::cleanupTestCase()
{
    m_dir.reset();
}

void tst_Sim::commandProtocol()
{
    SimProcess sim({});
    QVERIFY(sim.start());
    QVERIFY(sim.path().startsWith("/dev/pts/"));

    QCOMPARE(sim.readFor(300).size(), 0);

    QVERIFY(sim.send("xA"));
    QTRY_VERIFY_WITH_TIMEOUT(sim.log().contains("ignored byte 0x78") && sim.log().contains("ignored byte 0x41"), ConditionDeadlineMs);
    QCOMPARE(sim.readFor(300).size(), 0);
    QVERIFY(!sim.log().contains("start"));

    QVERIFY(sim.send("o"));
    QTRY_VERIFY_WITH_TIMEOUT(sim.log().contains("received 'o': start"), ConditionDeadlineMs);
    QVERIFY(sim.readAtLeast(100).size() >= 100);

    QVERIFY(sim.send("d"));
    QTRY_VERIFY_WITH_TIMEOUT(sim.log().contains("received 'd': stop"), ConditionDeadlineMs);
    // What it sent before the stop; then nothing.
    sim.readAvailable();
    QCOMPARE(sim.readFor(300).size(), 0);

    // A stopped device starts again.
    QVERIFY(sim.send("o"));
    QVERIFY(sim.readAtLeast(50).size() >= 50);
    QTRY_COMPARE_WITH_TIMEOUT(sim.log().count("received 'o': start"), 2, ConditionDeadlineMs);
}

// The program closes the port while samples stream (or is slow to read):
// the terminal fills up, yet commands and signals are still served and the
// reopened port gets data again.
void tst_Sim::keepsServingWhenNobodyReads()
{
    SimProcess sim({"--rate", "0"});
    QVERIFY(sim.start());
    QVERIFY(sim.send("o"));
    QVERIFY(sim.readAtLeast(10000).size() >= 10000);

    sim.closePort();
    QVERIFY(sim.openPort());
    QTRY_VERIFY_WITH_TIMEOUT(sim.queued() >= 2048, ConditionDeadlineMs);
    QCOMPARE(sim.process().state(), QProcess::Running);

    QVERIFY(sim.send("d"));
    QTRY_VERIFY_WITH_TIMEOUT(sim.log().contains("received 'd': stop"), ConditionDeadlineMs);
    sim.readAvailable();
    QVERIFY(sim.send("o"));
    QVERIFY(sim.readAtLeast(10000).size() >= 10000);

    // Full again when SIGTERM comes.
    QTRY_VERIFY_WITH_TIMEOUT(sim.queued() >= 2048, ConditionDeadlineMs);
    sim.process().terminate();
    QVERIFY(sim.process().waitForFinished(ConditionDeadlineMs));
    QCOMPARE(sim.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.process().exitCode(), 0);
}

// The event loop waits in poll(): no spinning while stopped, while pacing,
// or while the terminal is full and nobody reads.
void tst_Sim::sleepsBetweenEvents_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("started");
    QTest::addColumn<bool>("portOpen");

    QTest::newRow("stopped, port open") << QStringList() << false << true;
    QTest::newRow("stopped, port closed") << QStringList() << false << false;
    QTest::newRow("streaming at line rate") << QStringList() << true << true;
    QTest::newRow("fastest into a closed port") << QStringList{"--rate", "0"} << true << false;
    // Goes quiet after 5000 bytes although it was started and not stopped, so it covers idling
    // with nothing left to send.
    QTest::newRow("single replay played out")
            << QStringList{"--replay", fixture("all-values.bin"), "--once", "--rate", "0"} << true << true;
}

void tst_Sim::sleepsBetweenEvents()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, started);
    QFETCH(bool, portOpen);

    SimProcess sim(arguments);
    QVERIFY(sim.start());
    if (started) {
        QVERIFY(sim.send("o"));
        // The first byte proves that the simulator has served the start before its CPU time is
        // taken.
        QVERIFY(!sim.readAtLeast(1).isEmpty());
    }
    if (!portOpen)
        sim.closePort();

    // A second watched: a process that spins uses most of it; a busy
    // machine can only give it less, never more.
    const qint64 pid = sim.process().processId();
    const double before = cpuSeconds(pid);
    QVERIFY(before >= 0.0);
    // With an open port the data is read all along, so the simulator keeps its pace. With a closed
    // one readFor() would loop without sleeping, hence the plain wait.
    if (portOpen)
        sim.readFor(1000);
    else
        QTest::qWait(1000);
    const double used = cpuSeconds(pid) - before;
    // A loop that spins would use close to a full second of CPU in this window; the limit allows a
    // fifth of that.
    QVERIFY2(used < 0.2, qPrintable(QString("%1 s of CPU in 1 s").arg(used)));
    QCOMPARE(sim.process().state(), QProcess::Running);
}

void tst_Sim::pacing_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<double>("rate");

    QTest::newRow("default line rate") << QStringList() << 1920.0;
    QTest::newRow("--rate 5000") << QStringList{"--rate", "5000"} << 5000.0;
    QTest::newRow("--rate 300") << QStringList{"--rate", "300"} << 300.0;
    QTest::newRow("--rate 100000") << QStringList{"--rate", "100000"} << 100000.0;
    QTest::newRow("--rate 1000000") << QStringList{"--rate", "1000000"} << 1000000.0;
    QTest::newRow("replay at line rate") << QStringList{"--replay", fixture("all-values.bin")} << 1920.0;
    // The interval changes how the bytes are grouped, not how many come on average, so the
    // expected rate is that of the default row.
    QTest::newRow("USB adapter packets") << QStringList{"--interval", "16.7"} << 1920.0;
}

void tst_Sim::pacing()
{
    QFETCH(QStringList, arguments);
    QFETCH(double, rate);

    SimProcess sim(arguments);
    QVERIFY(sim.start());
    // The clock starts before the simulator hears "o", so its own can only
    // have started later: at no time has it owed more than the rate times
    // this clock's time. Paced means that bound holds at every read (a burst
    // a second would break it at once); a second's worth must come.
    QElapsedTimer clock;
    clock.start();
    QVERIFY(sim.send("o"));
    QByteArray received;
    double mostAhead = -1e9;
    while (received.size() < rate && clock.elapsed() < ConditionDeadlineMs) {
        sim.readSomeInto(received);
        const double owed = rate * double(clock.nsecsElapsed()) / 1e9;
        mostAhead = std::max(mostAhead, double(received.size()) - owed);
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    // The figure is the benchmark's business (bench_simrate); a busy
    // machine only makes it smaller.
    qInfo("%lld bytes in %.2f s: %.1f bytes/s for %.0f requested", qint64(received.size()), seconds,
          double(received.size()) / seconds, rate);
    QVERIFY2(received.size() >= rate, qPrintable(QString::number(received.size())));
    // One byte of rounding.
    QVERIFY2(mostAhead <= 1, qPrintable(QStringLiteral("%1 bytes ahead of the rate").arg(mostAhead)));
}

void tst_Sim::fastestRate_data()
{
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("wave") << QStringList();
    QTest::newRow("replay") << QStringList{"--replay", fixture("small.bin")};
}

// Not paced: more comes than the line rate's pacing allows at most (which
// pacing() holds to), by far.
void tst_Sim::fastestRate()
{
    QFETCH(QStringList, arguments);

    SimProcess sim(arguments + QStringList{"--rate", "0"});
    QVERIFY(sim.start());
    QElapsedTimer clock;
    clock.start();
    QVERIFY(sim.send("o"));
    const QByteArray received = sim.readAtLeast(100000);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    qInfo("%lld bytes in %.3f s with --rate 0", qint64(received.size()), seconds);
    QVERIFY2(received.size() >= 100000, qPrintable(QString::number(received.size())));
    QVERIFY2(received.size() > 10 * (1920.0 * seconds + 1),
             qPrintable(QStringLiteral("%1 bytes in %2 s").arg(received.size()).arg(seconds)));
}

void tst_Sim::periodicWaves_data()
{
    QTest::addColumn<QString>("wave");
    QTest::addColumn<int>("period");
    QTest::addColumn<QString>("vpp");
    QTest::addColumn<QString>("offset");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    QTest::addColumn<int>("rises"); // steps up within one cycle, -1: not checked
    QTest::addColumn<int>("falls");

    // Expected extremes are (offset -+ vpp/2) * 51, rounded and clipped.
    QTest::newRow("sine") << "sine" << 40 << "4" << "2.5" << 26 << 230 << 20 << 20;
    // Offset 1 and 2 Vpp span 0 to 2, which times 51 gives 0 and 102. A square has a single step
    // each way per cycle.
    QTest::newRow("square") << "square" << 30 << "2" << "1" << 0 << 102 << 1 << 1;
    QTest::newRow("triangle") << "triangle" << 64 << "1.2" << "1" << 20 << 82 << 32 << 32;
    // 1.5 * 51 = 76.5 and 4.5 * 51 = 229.5 round to 77 and 230. The 25 samples climb in 24 steps
    // and drop back in one.
    QTest::newRow("saw") << "saw" << 25 << "3" << "3" << 77 << 230 << 24 << 1;
    // The unclipped extremes would be -76.5 and 331.5. Clipping flattens the peaks, where
    // neighbouring samples are equal, so the steps are not counted.
    QTest::newRow("sine clipped both") << "sine" << 20 << "8" << "2.5" << 0 << 255 << -1 << -1;
    QTest::newRow("square clipped high") << "square" << 10 << "4" << "4.5" << 128 << 255 << 1 << 1;
    QTest::newRow("triangle clipped low") << "triangle" << 16 << "3" << "0.5" << 0 << 102 << -1 << -1;
    // 500 samples share 256 levels, so some neighbours are equal and the number of rises is left
    // open. The drop at the end of the cycle is still exactly one.
    QTest::newRow("saw long period") << "saw" << 500 << "5" << "2.5" << 0 << 255 << -1 << 1;
}

void tst_Sim::periodicWaves()
{
    QFETCH(QString, wave);
    QFETCH(int, period);
    QFETCH(QString, vpp);
    QFETCH(QString, offset);
    QFETCH(int, low);
    QFETCH(int, high);
    QFETCH(int, rises);
    QFETCH(int, falls);

    SimProcess sim({"--rate", "0", "--wave", wave, "--period", QString::number(period),
                    "--vpp", vpp, "--offset", offset});
    QVERIFY(sim.start());
    QVERIFY(sim.send("o"));
    // At least six whole cycles: the period of 500 needs 3000 samples, while the shorter ones are
    // covered by 2000.
    const QByteArray data = sim.readAtLeast(std::max(2000, 6 * period));
    QVERIFY(data.size() >= 6 * period);
    // Samples are unsigned. Where char is signed, 230 would read as -26, so values are converted
    // here and in the comparison below.
    auto at = [&data](int i) { return int(quint8(data.at(i))); };

    const auto [lo, hi] = std::minmax_element(data.begin(), data.end(),
            [](char a, char b) { return quint8(a) < quint8(b); });
    QVERIFY2(std::abs(int(quint8(*lo)) - low) <= 1, qPrintable(QString::number(quint8(*lo))));
    QVERIFY2(std::abs(int(quint8(*hi)) - high) <= 1, qPrintable(QString::number(quint8(*hi))));

    for (int i = 0; i + period < data.size(); ++i)
        QVERIFY2(at(i) == at(i + period), qPrintable(QString("differs at %1").arg(i)));
    // ... and no shorter period.
    for (int shift = 1; shift < period; ++shift) {
        // For each shorter shift one differing pair is enough. Without this check a constant
        // signal, or a wave at half the period, would pass the comparison above. A square of
        // period 30 shifted by 15, for instance, sets low against high.
        bool differs = false;
        for (int i = 0; i + shift < data.size() && !differs; ++i)
            differs = at(i) != at(i + shift);
        QVERIFY2(differs, qPrintable(QString("repeats after %1").arg(shift)));
    }

    int up = 0;
    int down = 0;
    // The last pass compares with the first sample of the next cycle, so the step across the
    // cycle's end is counted. The saw's one fall is found wherever in the cycle the data begins.
    for (int i = 0; i < period; ++i) {
        up += at(i + 1) > at(i);
        down += at(i + 1) < at(i);
    }
    if (rises >= 0)
        QCOMPARE(up, rises);
    if (falls >= 0)
        QCOMPARE(down, falls);
}

void tst_Sim::noise_data()
{
    QTest::addColumn<QString>("vpp");
    QTest::addColumn<QString>("offset");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");

    QTest::newRow("inside range") << "2" << "2.5" << 77 << 179;
    // Offset 4 and 6 Vpp span 1 to 7. The lower end gives 51, and the upper end, 357 before
    // clipping, becomes 255.
    QTest::newRow("clipped high") << "6" << "4" << 51 << 255;
}

void tst_Sim::noise()
{
    QFETCH(QString, vpp);
    QFETCH(QString, offset);
    QFETCH(int, low);
    QFETCH(int, high);

    // Each call runs a new process from its first sample, so two captures with one seed can be
    // compared byte by byte.
    auto capture = [&](const QString &seed) {
        SimProcess sim({"--rate", "0", "--wave", "noise", "--vpp", vpp, "--offset", offset, "--seed", seed});
        if (!sim.start() || !sim.send("o"))
            return QByteArray();
        // More than 5000 bytes may arrive, by a different amount each time. Cutting gives the
        // captures equal length.
        return sim.readAtLeast(5000).left(5000);
    };
    const QByteArray data = capture("7");
    QCOMPARE(data.size(), 5000);

    QSet<int> values;
    for (char c : data) {
        const int value = quint8(c);
        QVERIFY2(value >= low - 1 && value <= high + 1, qPrintable(QString::number(value)));
        values.insert(value);
    }
    // Uniform over the whole range, not a few levels.
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    // Both ends must nearly be reached and three quarters of the levels must occur. For 77 to 179
    // that means a value of 80 or less, one of 176 or more, and at least 76 different ones.
    QVERIFY(*lo <= low + 3);
    QVERIFY(*hi >= high - 3);
    QVERIFY(values.size() >= (high - low) * 3 / 4);

    QCOMPARE(capture("7"), data);
    QVERIFY(capture("8") != data);
}

void tst_Sim::addedNoise_data()
{
    QTest::addColumn<QStringList>("wave");
    QTest::addColumn<int>("counts");

    QTest::newRow("square, 3 counts") << QStringList{"--wave", "square", "--period", "40"} << 3;
    QTest::newRow("sine, 1 count") << QStringList{"--wave", "sine", "--period", "50"} << 1;
    QTest::newRow("triangle clipped at both ends, 20 counts")
            << QStringList{"--wave", "triangle", "--period", "64", "--vpp", "5"} << 20;
}

// Noise on a wave: each sample within the counts of the clean wave's, clipped
// to 0..255, every start the same for a seed.
void tst_Sim::addedNoise()
{
    QFETCH(QStringList, wave);
    QFETCH(int, counts);

    // Sample i of one capture belongs to sample i of another because each comes from a fresh
    // process and is kept from its first byte.
    auto capture = [&](const QStringList &extra) {
        SimProcess sim(QStringList{"--rate", "0"} + wave + extra);
        if (!sim.start() || !sim.send("o"))
            return QByteArray();
        return sim.readAtLeast(4000).left(4000);
    };
    const QByteArray clean = capture({});
    const QString amount = QString::number(counts);
    const QByteArray noisy = capture({"--noise", amount, "--seed", "5"});
    QCOMPARE(clean.size(), 4000);
    QCOMPARE(noisy.size(), 4000);
    int moved = 0;
    int largest = 0;
    for (int i = 0; i < clean.size(); ++i) {
        const int c = quint8(clean[i]);
        const int n = quint8(noisy[i]);
        // With 20 counts, a clean sample of 250 allows 230 to 255 and one of 10 allows 0 to 30.
        const int expectedLow = std::max(0, c - counts);
        const int expectedHigh = std::min(255, c + counts);
        QVERIFY2(n >= expectedLow && n <= expectedHigh, qPrintable(QString("%1 against %2 at %3").arg(n).arg(c).arg(i)));
        moved += n != c;
        largest = std::max(largest, std::abs(n - c));
    }
    // More than a quarter of the 4000 samples must differ from the clean wave, so noise that
    // touches only a few of them fails.
    QVERIFY2(moved > 1000, qPrintable(QString::number(moved)));
    // The loop above limits the deviation; equality here also demands that the full amount occurs
    // at least once.
    QCOMPARE(largest, counts);
    QCOMPARE(capture({"--noise", amount, "--seed", "5"}), noisy);
    QVERIFY(capture({"--noise", amount, "--seed", "6"}) != noisy);
    // An amount of zero must leave the wave exactly as it is without the option.
    QCOMPARE(capture({"--noise", "0"}), clean);
}

void tst_Sim::replayBytes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("length");

    // 15123 is three plays of 5000 bytes and 123 more, so the joint between end and beginning is
    // crossed three times. The rows below cross it once and twice.
    QTest::newRow("fastest, three plays and a bit") << QStringList{"--rate", "0"} << "all-values.bin" << 15123;
    QTest::newRow("paced, packets across the file") << QStringList{"--rate", "20000"} << "all-values.bin" << 7000;
    QTest::newRow("line rate, wrapping") << QStringList() << "small.bin" << 700;
}

// Every byte value goes out unchanged, in order, and the file starts over.
void tst_Sim::replayBytes()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);
    QFETCH(int, length);

    const QByteArray bytes = fixtureBytes(file);
    QVERIFY(!bytes.isEmpty());
    SimProcess sim(arguments + QStringList{"--replay", fixture(file)});
    QVERIFY(sim.start());
    QCOMPARE(sim.readFor(300).size(), 0);
    QVERIFY(sim.send("o"));
    const QByteArray data = sim.readAtLeast(length);
    QVERIFY2(data.size() >= length, qPrintable(QString::number(data.size())));
    QCOMPARE(data.left(length), cycle(bytes, length));
    QTRY_VERIFY_WITH_TIMEOUT(sim.log().contains(QString("%1 (%2 bytes)").arg(fixture(file)).arg(bytes.size())), ConditionDeadlineMs);
}

// "d" pauses the file and "o" goes on with the first byte not yet sent, also
// when the stop finds the terminal full and bytes are still waiting to go.
void tst_Sim::replayPauseResume_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("file");

    QTest::newRow("fastest, large file") << QStringList{"--rate", "0"} << "large.bin";
    QTest::newRow("fastest, small file wrapping") << QStringList{"--rate", "0"} << "small.bin";
    QTest::newRow("paced") << QStringList{"--rate", "20000"} << "all-values.bin";
}

void tst_Sim::replayPauseResume()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);

    const QByteArray bytes = fixtureBytes(file);
    QVERIFY(!bytes.isEmpty());
    SimProcess sim(arguments + QStringList{"--replay", fixture(file)});
    QVERIFY(sim.start());

    QByteArray data;
    for (int pause = 1; pause <= 3; ++pause) {
        QVERIFY(sim.send("o"));
        data += sim.readAtLeast(1000);
        // At full speed the terminal fills while nobody reads.
        QTRY_VERIFY_WITH_TIMEOUT(sim.queued() > 0, ConditionDeadlineMs);
        QVERIFY(sim.send("d"));
        QTRY_COMPARE_WITH_TIMEOUT(sim.log().count("received 'd': stop"), pause, ConditionDeadlineMs);
        // Stopped, it sends nothing more: the rest is what it sent before.
        data += sim.readAvailable();
        QVERIFY(data.size() >= 1000 * pause);
    }
    QVERIFY(sim.send("o"));
    data += sim.readAtLeast(1000);
    QCOMPARE(data, cycle(bytes, data.size()));
}

void tst_Sim::replayOnce_data()
{
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("fastest") << QStringList{"--rate", "0"};
    QTest::newRow("paced") << QStringList{"--rate", "20000"};
}

// The file once, then nothing more: not after a stop and a start either.
void tst_Sim::replayOnce()
{
    QFETCH(QStringList, arguments);

    const QByteArray bytes = fixtureBytes("all-values.bin");
    SimProcess sim(arguments + QStringList{"--replay", fixture("all-values.bin"), "--once"});
    QVERIFY(sim.start());
    QVERIFY(sim.send("o"));
    const QByteArray data = sim.readAtLeast(int(bytes.size()));
    QCOMPARE(data, bytes);
    QTRY_VERIFY_WITH_TIMEOUT(sim.log().contains(QString("end of %1").arg(fixture("all-values.bin"))), ConditionDeadlineMs);

    QVERIFY(sim.send("d"));
    QVERIFY(sim.send("o"));
    QTRY_COMPARE_WITH_TIMEOUT(sim.log().count("received 'o': start"), 2, ConditionDeadlineMs);
    QCOMPARE(sim.readFor(300).size(), 0);
    QCOMPARE(sim.process().state(), QProcess::Running);
}

void tst_Sim::replayUnreadable_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("unprivileged");
    QTest::addColumn<QString>("reason");

    // The expected text comes from strerror(), so it follows the wording of the system's C library
    // instead of a fixed copy.
    QTest::newRow("missing") << "no-such-file.bin" << false << QString::fromLocal8Bit(std::strerror(ENOENT));
    QTest::newRow("directory") << "directory" << false << QString::fromLocal8Bit(std::strerror(EISDIR));
    QTest::newRow("empty") << "empty.bin" << false << "file is empty";
    // Neither would end: zeros for ever, or a wait for a writer that never comes.
    QTest::newRow("device") << "/dev/zero" << false << "not a regular file";
    QTest::newRow("FIFO without a writer") << "fifo" << false << "not a regular file";
    // As a user runs it: root reads what others may not.
    QTest::newRow("unprivileged, FIFO") << "shared/fifo" << true << "not a regular file";
    QTest::newRow("unprivileged, device") << "/dev/zero" << true << "not a regular file";
    QTest::newRow("unprivileged, a file it may not read") << "shared/private.bin" << true
                                                       << QString::fromLocal8Bit(std::strerror(EACCES));
}

// One line with the path and why, status 1, and no terminal.
void tst_Sim::replayUnreadable()
{
    QFETCH(QString, file);
    QFETCH(bool, unprivileged);
    QFETCH(QString, reason);

    const QString path = QDir::isAbsolutePath(file) ? file : fixture(file);
    const QStringList arguments{"--replay", path};
    QStringList command = unprivileged ? asOrdinaryUser(simulatorPath(), arguments)
                                       : QStringList{simulatorPath()} + arguments;
    QProcess process;
    process.start(command.takeFirst(), command);
    QVERIFY(process.waitForFinished(ConditionDeadlineMs));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    QVERIFY(process.readAllStandardOutput().isEmpty());
    QCOMPARE(QString::fromLocal8Bit(process.readAllStandardError()),
             QString("quorvel-sim: cannot read %1: %2\n").arg(path, reason));
}

// A file far larger than memory should be is read as it plays: the terminal
// comes at once and the process stays small.
void tst_Sim::replayLargeFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("large-sparse.bin");
    const qint64 size = qint64(2) << 30;
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write("start"), qint64(5));
    QVERIFY(file.resize(size));
    file.close();

    SimProcess sim({"--rate", "0", "--replay", path});
    QVERIFY(sim.start());
    QTRY_VERIFY_WITH_TIMEOUT(sim.log().contains(QString("%1 (%2 bytes)").arg(path).arg(size)), ConditionDeadlineMs);
    QVERIFY(sim.send("o"));
    const QByteArray data = sim.readAtLeast(1000000);
    QVERIFY2(data.size() >= 1000000, qPrintable(QString::number(data.size())));
    QCOMPARE(data.left(5), QByteArray("start"));
    QCOMPARE(data.mid(5).count('\0'), data.size() - 5);

    // Loading the whole file would take 2 GB; a block at a time, a few MB
    // (the sanitizers' own share included).
    const qint64 residentKb = residentKilobytes(sim.process().processId());
    QVERIFY2(residentKb > 0 && residentKb < 100 * 1024, qPrintable(QString("%1 kB resident").arg(residentKb)));
}

// A file cut short while it plays ends the replay with the reason, after
// bytes that are all the file's own, in order; the simulator keeps serving.
void tst_Sim::replayFileCutShort()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("cut.bin");
    const QByteArray bytes = fixtureBytes("large.bin");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
    file.close();

    SimProcess sim({"--rate", "0", "--replay", path});
    QVERIFY(sim.start());
    QVERIFY(sim.send("o"));
    QByteArray data = sim.readAtLeast(1000);
    QVERIFY(file.resize(1000));
    // Read as it plays, until it says the file was cut.
    const QString cut = QString("cannot read %1: the file became shorter while playing, sending no more").arg(path);
    QElapsedTimer playing;
    playing.start();
    while (!sim.log().contains(cut) && playing.elapsed() < ConditionDeadlineMs) {
        sim.readSomeInto(data);
        QCoreApplication::processEvents(); // the log comes through the event loop
    }
    QVERIFY2(sim.log().contains(cut), qPrintable(sim.log()));
    // It keeps serving: a stop is heard, after which it sends nothing more,
    // so that all it sent is here.
    QVERIFY(sim.send("d"));
    QTRY_VERIFY_WITH_TIMEOUT(sim.log().contains("received 'd': stop"), ConditionDeadlineMs);
    data += sim.readAvailable();
    QVERIFY2(data.size() < bytes.size(), qPrintable(QString::number(data.size())));
    QCOMPARE(data, bytes.left(data.size()));
    QCOMPARE(sim.process().state(), QProcess::Running);
}

void tst_Sim::linkAndSignals_data()
{
    QTest::addColumn<bool>("staleLink");
    QTest::addColumn<int>("signal");

    QTest::newRow("new link, SIGTERM") << false << SIGTERM;
    QTest::newRow("stale link replaced, SIGINT") << true << SIGINT;
}

void tst_Sim::linkAndSignals()
{
    QFETCH(bool, staleLink);
    QFETCH(int, signal);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = dir.filePath("ttyQuorvel");
    if (staleLink)
        QVERIFY(QFile::link("/dev/pts/no-such-terminal", link));

    SimProcess sim({"--link", link});
    QVERIFY(sim.start());
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(QFileInfo(link).symLinkTarget(), sim.path());

    // The link works as a port name.
    int fd = ::open(QFile::encodeName(link).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, "Z", 1), ssize_t(1));
    ::close(fd);
    QTRY_VERIFY_WITH_TIMEOUT(sim.log().contains("ignored byte 0x5A"), ConditionDeadlineMs);

    QCOMPARE(::kill(pid_t(sim.process().processId()), signal), 0);
    QVERIFY(sim.process().waitForFinished(ConditionDeadlineMs));
    QCOMPARE(sim.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.process().exitCode(), 0);
    QVERIFY(!QFileInfo(link).isSymLink());
    QVERIFY(!QFileInfo::exists(link));
}

void tst_Sim::linkRefusesOtherFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("ttyQuorvel");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("keep me");
    file.close();

    QProcess process;
    process.start(simulatorPath(), {"--link", path});
    QVERIFY(process.waitForFinished(ConditionDeadlineMs));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY(process.exitCode() != 0);
    QVERIFY(process.readAllStandardOutput().isEmpty());
    QVERIFY(process.readAllStandardError().contains(path.toLocal8Bit()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("keep me"));
}

void tst_Sim::badArguments_data()
{
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("unknown option") << QStringList{"--bogus"};
    QTest::newRow("positional") << QStringList{"sine"};
    QTest::newRow("interval of zero") << QStringList{"--interval", "0"};
    QTest::newRow("interval not a number") << QStringList{"--interval", "often"};
    QTest::newRow("unknown wave") << QStringList{"--wave", "cosine"};
    QTest::newRow("period 1") << QStringList{"--period", "1"};
    QTest::newRow("period text") << QStringList{"--period", "ten"};
    QTest::newRow("period fraction") << QStringList{"--period=12.5"};
    QTest::newRow("negative vpp") << QStringList{"--vpp", "-1"};
    QTest::newRow("offset nan") << QStringList{"--offset", "nan"};
    QTest::newRow("negative rate") << QStringList{"--rate", "-5"};
    QTest::newRow("negative seed") << QStringList{"--seed", "-1"};
    QTest::newRow("negative noise") << QStringList{"--noise", "-1"};
    // One more than 255, the largest value a sample can have.
    QTest::newRow("noise past a byte") << QStringList{"--noise", "256"};
    QTest::newRow("noise text") << QStringList{"--noise", "some"};
    // x.bin is not created anywhere in these tests. An unreadable replay file ends with status 1,
    // so the expected 2 shows that the options are rejected before the file matters.
    QTest::newRow("replay with noise") << QStringList{"--replay", "x.bin", "--noise", "2"};
    QTest::newRow("missing value") << QStringList{"--wave", "saw", "--rate"};
    QTest::newRow("empty link") << QStringList{"--link="};
    QTest::newRow("replay without a file") << QStringList{"--replay"};
    QTest::newRow("empty replay path") << QStringList{"--replay="};
    QTest::newRow("replay with a wave option") << QStringList{"--replay", "x.bin", "--period", "20"};
    QTest::newRow("once without replay") << QStringList{"--once"};
    QTest::newRow("once with a value") << QStringList{"--replay", "x.bin", "--once=yes"};
    QTest::newRow("version with a value") << QStringList{"--version=2"};
}

void tst_Sim::badArguments()
{
    QFETCH(QStringList, arguments);

    QProcess process;
    process.start(simulatorPath(), arguments);
    QVERIFY(process.waitForFinished(ConditionDeadlineMs));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 2);
    QVERIFY(process.readAllStandardOutput().isEmpty());
    QVERIFY(process.readAllStandardError().startsWith("quorvel-sim: "));
}

void tst_Sim::version()
{
    const QString expected = configuredVersion();
    QVERIFY(!expected.isEmpty());

    QProcess process;
    process.start(simulatorPath(), {"--version"});
    QVERIFY(process.waitForFinished(ConditionDeadlineMs));
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(QString::fromLocal8Bit(process.readAllStandardOutput()), "quorvel-sim " + expected + "\n");
    QVERIFY(process.readAllStandardError().isEmpty());
}

void tst_Sim::help()
{
    QProcess process;
    process.start(simulatorPath(), {"--help"});
    QVERIFY(process.waitForFinished(ConditionDeadlineMs));
    QCOMPARE(process.exitCode(), 0);
    const QByteArray text = process.readAllStandardOutput();
    for (const char *option : {"--wave", "--period", "--vpp", "--offset", "--seed", "--rate", "--interval", "--replay",
                               "--once", "--link", "--version", "--help"})
        QVERIFY2(text.contains(option), option);
    for (const char *wave : {"sine", "square", "triangle", "saw", "noise"})
        QVERIFY2(text.contains(wave), wave);
}

// Creates a QCoreApplication, so no display is needed. Its event loop serves QProcess while the
// tests wait.
QTEST_GUILESS_MAIN(tst_Sim)
#include "tst_sim.moc"
