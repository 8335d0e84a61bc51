// The README's run command, scripts/run.sh, on an X server: it starts the
// simulated device with the arguments given, points the program at it, and
// leaves nothing running once the program ends or the script is stopped.

#include "e2e/e2esession.h"
#include "support/ptypair.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>
#include <unistd.h>

using namespace e2e;

namespace {

// The source tree this build was configured from.
QString sourceDir()
{
    QFile cache(buildPath(QStringLiteral("CMakeCache.txt")));
    if (!cache.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QByteArray key = "quorvel_SOURCE_DIR:STATIC=";
    while (!cache.atEnd()) {
        const QByteArray line = cache.readLine().trimmed();
        if (line.startsWith(key))
            return QString::fromLocal8Bit(line.mid(key.size()));
    }
    return {};
}

} // namespace

class TestE2eRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void runsTheProgramOnTheSimulatedDevice();
    void stoppingTheScriptStopsBoth_data();
    void stoppingTheScriptStopsBoth();
    void namedDeviceRunsAlone_data();
    void namedDeviceRunsAlone();
    void helpListsBothProgramsOptions();
    void programOptionsReachTheProgram_data();
    void programOptionsReachTheProgram();

private:
    // Starts scripts/run.sh with the arguments for the simulator, in this
    // build (QUORVEL_BUILD_DIR is passed on from the test's environment).
    void startRun(const QStringList &simulatorArguments, const QProcessEnvironment &extra = {});
    // The same, as the foreground job of a terminal of its own: its own
    // process group, with Ctrl-C not ignored.
    void startRunInTerminal(const QStringList &simulatorArguments);
    bool windowShown() const { return !m_x->windows(QStringLiteral("^300$")).isEmpty(); }

    QString m_script;
    std::unique_ptr<XSession> m_x;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Program> m_run;
};

void TestE2eRun::initTestCase()
{
    m_script = sourceDir() + QStringLiteral("/scripts/run.sh");
    QVERIFY2(QFileInfo::exists(m_script), qPrintable(m_script));
}

void TestE2eRun::init()
{
    startCase(m_x, m_dir);
}

void TestE2eRun::cleanup()
{
    if (m_x)
        keepScreenOnFailure(*m_x);
    m_run.reset();
    m_dir.reset();
    m_x.reset();
}

void TestE2eRun::startRun(const QStringList &simulatorArguments, const QProcessEnvironment &extra)
{
    m_run = std::make_unique<Program>(*m_x, QStringLiteral("bash"), QStringList{m_script} + simulatorArguments,
                                      extra);
}

void TestE2eRun::startRunInTerminal(const QStringList &simulatorArguments)
{
    m_run = std::make_unique<Program>(*m_x, QStringLiteral("bash"), QStringList{m_script} + simulatorArguments,
                                      QProcessEnvironment(), [] {
                                          ::setsid();
                                          ::signal(SIGINT, SIG_DFL);
                                      });
}

void TestE2eRun::runsTheProgramOnTheSimulatedDevice()
{
    // A flat 4 V from the simulator, unlike its default sine: the trace shows
    // that the arguments reached it.
    const QString link = m_dir->filePath(QStringLiteral("device"));
    startRun({QStringLiteral("--vpp"), QStringLiteral("0"), QStringLiteral("--offset"), QStringLiteral("4"),
              QStringLiteral("--link"), link});
    // Set-up checks the packages and the build first.
    QVERIFY(waitUntil([&] { return windowShown() || !m_run->running(); }, 120000));
    QVERIFY(m_run->running());
    QVERIFY(mainWindowInPlace(*m_x));
    const QString device = QFileInfo(link).symLinkTarget();
    QVERIFY2(device.startsWith(QLatin1String("/dev/pts/")), qPrintable(device));
    QVERIFY(m_run->errors().contains(QStringLiteral("simulated device on %1").arg(device)));

    const auto received = [this](const char *command) {
        return m_run->errors().count(QStringLiteral("received '%1'").arg(QLatin1String(command)));
    };
    QVERIFY(m_x->click(command2));
    QTRY_COMPARE_WITH_TIMEOUT(received("d"), 1, ConditionDeadlineMs);
    QVERIFY(m_x->click(command1));
    QTRY_COMPARE_WITH_TIMEOUT(received("o"), 1, ConditionDeadlineMs);

    // Sample 204 throughout: one row across most of the plot. The first
    // columns hold each later sweep's rise from the bottom-left corner.
    const int row = plotRow(204);
    const auto flatTrace = [&] {
        const QImage picture = m_x->plotImage();
        const ColourPixels red(picture.copy(3, 0, picture.width() - 3, picture.height()), Red);
        return red.count() > 0 && red.minRow() >= row - 1 && red.maxRow() <= row + 1
               && red.columns().size() >= 150;
    };
    QVERIFY(waitUntil(flatTrace));

    // Stop, disconnect and end: the script ends with the program's success,
    // and the simulator is gone (it removes its link when it stops).
    QVERIFY(m_x->click(command1));
    QTRY_COMPARE_WITH_TIMEOUT(received("d"), 2, ConditionDeadlineMs);
    QVERIFY(m_x->click(command2));
    QTRY_COMPARE_WITH_TIMEOUT(received("d"), 3, ConditionDeadlineMs);
    QVERIFY(m_x->click(command3));
    QTRY_VERIFY_WITH_TIMEOUT(!m_run->running(), ConditionDeadlineMs);
    QVERIFY(m_run->exitedWith(0));
    QVERIFY(!QFileInfo(link).isSymLink());
    QVERIFY(!windowShown());
}

void TestE2eRun::stoppingTheScriptStopsBoth_data()
{
    QTest::addColumn<bool>("wholeGroup");
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<int>("exitCode");
    // kill from another terminal reaches the script alone.
    QTest::newRow("kill") << false << int(SIGTERM) << 143;
    // Ctrl-C in the script's terminal reaches its whole process group.
    QTest::newRow("Ctrl-C") << true << int(SIGINT) << 130;
    QTest::newRow("hang-up") << false << int(SIGHUP) << 129;
}

void TestE2eRun::stoppingTheScriptStopsBoth()
{
    QFETCH(bool, wholeGroup);
    QFETCH(int, signalNumber);
    QFETCH(int, exitCode);

    const QString link = m_dir->filePath(QStringLiteral("device"));
    startRunInTerminal({QStringLiteral("--link"), link});
    QVERIFY(waitUntil([&] { return windowShown() || !m_run->running(); }, 120000));
    QVERIFY(m_run->running());
    QVERIFY(QFileInfo(link).isSymLink());

    const pid_t script = pid_t(m_run->process().processId());
    QCOMPARE(::kill(wholeGroup ? -script : script, signalNumber), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!m_run->running(), ConditionDeadlineMs);
    QVERIFY(m_run->exitedWith(exitCode));
    QTRY_VERIFY_WITH_TIMEOUT(!windowShown(), ConditionDeadlineMs);
    QVERIFY(!QFileInfo(link).isSymLink());
    // Nothing of the script's is left in its process group.
    QTRY_COMPARE_WITH_TIMEOUT(::kill(-script, 0) == 0, false, ConditionDeadlineMs);
}

void TestE2eRun::namedDeviceRunsAlone_data()
{
    QTest::addColumn<bool>("byOption");
    QTest::newRow("QUORVEL_PORT") << false;
    QTest::newRow("--port") << true;
}

void TestE2eRun::namedDeviceRunsAlone()
{
    // A named device: no simulator, the program on it.
    QFETCH(bool, byOption);
    PtyPair device;
    QVERIFY(device.isValid());
    QProcessEnvironment env;
    if (byOption)
        startRun({QStringLiteral("--port"), device.slavePath()});
    else {
        env.insert(QStringLiteral("QUORVEL_PORT"), device.slavePath());
        startRun({}, env);
    }
    QVERIFY(waitUntil([&] { return windowShown() || !m_run->running(); }, 120000));
    QVERIFY(m_run->running());
    QVERIFY(mainWindowInPlace(*m_x));
    QVERIFY(!m_run->errors().contains(QLatin1String("simulated device")));

    QVERIFY(m_x->click(command2));
    QCOMPARE(device.read(1), QByteArray("d"));
    QVERIFY(m_x->click(command2));
    QCOMPARE(device.read(1), QByteArray("d"));
    QVERIFY(m_x->click(command3));
    QTRY_VERIFY_WITH_TIMEOUT(!m_run->running(), ConditionDeadlineMs);
    QVERIFY(m_run->exitedWith(0));
}

void TestE2eRun::helpListsBothProgramsOptions()
{
    startRun({QStringLiteral("--help")});
    // The help, and no window: the help is not taken for a device path.
    QVERIFY(waitUntil([&] { return !m_run->running() || windowShown(); }, 120000));
    QVERIFY(!windowShown());
    QVERIFY(m_run->exitedWith(0));
    const QString help = m_run->output();
    QVERIFY2(help.startsWith(QLatin1String("Usage: bash scripts/run.sh")), qPrintable(help));
    // The program's options, the variables, then the simulator's own help.
    for (const char *text : {"--port DEVICE", "--record FILE", "--open FILE", "--language zh|en", "QUORVEL_PORT",
                             "QUORVEL_BUILD_DIR",
                             "Usage: quorvel-sim", "--wave"})
        QVERIFY2(help.contains(QLatin1String(text)), text);
}

void TestE2eRun::programOptionsReachTheProgram_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said"); // the program's line on standard error

    QTest::newRow("--language") << QStringList{QStringLiteral("--language"), QStringLiteral("de")} << 2
                                << QStringLiteral("quorvel: --language takes zh or en, not 'de'.");
    QTest::newRow("--language=") << QStringList{QStringLiteral("--language=de")} << 2
                                 << QStringLiteral("quorvel: --language takes zh or en, not 'de'.");
    QTest::newRow("--open") << QStringList{QStringLiteral("--open"), QStringLiteral("/nonexistent/capture.raw")} << 1
                            << QStringLiteral("quorvel: cannot open /nonexistent/capture.raw: No such file or directory");
}

void TestE2eRun::programOptionsReachTheProgram()
{
    // Values the program refuses: its own words show they reached it, and
    // not the simulator, which would refuse an option it does not know.
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, said);
    startRun(arguments);
    QVERIFY(waitUntil([&] { return !m_run->running(); }, 120000));
    QVERIFY2(m_run->errors().contains(said), qPrintable(m_run->errors()));
    QVERIFY(m_run->exitedWith(status));
    QVERIFY(!windowShown());
}

QTEST_GUILESS_MAIN(TestE2eRun)
#include "tst_e2e_run.moc"
