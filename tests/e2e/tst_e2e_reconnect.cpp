// The real program on an X server with the simulator behind a symlink of
// the test's own: with 自动重连 chosen in Command2's menu, the simulator
// killed and started again on the same link is taken back without a
// click, and leaving while waiting for it sends nothing and leaves no lock.

#include "e2e/e2efeatures.h"

#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <memory>

using namespace e2e;

class TestE2eReconnect : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void simulatorKilledAndStartedAgain();
    void leavingWhileWaiting_data();
    void leavingWhileWaiting();

private:
    // The simulator on the link; its terminal's path once it is up.
    QString startSimulator();
    // The program on the link, 自动重连 chosen in its menu, connected and
    // sampling with a trace on the screen.
    bool startSampling();
    int received(const char *command) const
    {
        return m_sim->errors().count(QStringLiteral("received '%1'").arg(QLatin1String(command)));
    }
    int redPixels() const { return ColourPixels(m_x->plotImage(), Red).count(); }
    // Whether the lock file is the program's: once its terminal is gone,
    // another test's may get the same number and its lock the same name.
    static bool lockedBy(const QString &lockFile, qint64 pid)
    {
        QFile lock(lockFile);
        return lock.open(QIODevice::ReadOnly) && lock.readLine().trimmed().toLongLong() == pid;
    }

    std::unique_ptr<XSession> m_x;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_link;
    std::unique_ptr<Program> m_sim;
    std::unique_ptr<Program> m_program;
};

void TestE2eReconnect::init()
{
    startCase(m_x, m_dir);
    if (QTest::currentTestFailed())
        return;
    m_link = m_dir->filePath(QStringLiteral("dev-sim"));
}

void TestE2eReconnect::cleanup()
{
    if (m_x)
        keepScreenOnFailure(*m_x);
    m_program.reset();
    m_sim.reset();
    m_dir.reset();
    m_x.reset();
}

QString TestE2eReconnect::startSimulator()
{
    m_sim = std::make_unique<Program>(*m_x, buildPath(QStringLiteral("tools/quorvel-sim")),
                                      QStringList{QStringLiteral("--link"), m_link});
    waitUntil([this] { return m_sim->firstLine().startsWith(QLatin1String("/dev/")) || !m_sim->running(); });
    return m_sim->firstLine();
}

bool TestE2eReconnect::startSampling()
{
    if (startSimulator().isEmpty())
        return false;
    const QString config = m_dir->filePath(QStringLiteral("config"));
    m_program = startQuorvel(*m_x, config, {QStringLiteral("--port"), m_link});
    if (!m_program)
        return false;
    // Command2's menu: 自动重连 is the entry before the last, 其他串口….
    const QStringList before = visibleWindows(*m_x);
    if (!rightClick(*m_x, command2.center()) || waitForNewWindow(*m_x, before).isEmpty())
        return false;
    if (!keys(*m_x, {QStringLiteral("Up"), QStringLiteral("Up"), QStringLiteral("Return")}))
        return false;
    QFile settings(config + QStringLiteral("/Quorvel/Quorvel.conf"));
    const bool chosen = waitUntil([&] {
        settings.close();
        return settings.open(QIODevice::ReadOnly) && settings.readAll().contains("autoReconnect=true");
    });
    if (!chosen) {
        qWarning("自动重连 was not remembered");
        return false;
    }
    return m_x->click(command2) && waitUntil([this] { return received("d") == 1; })
            && m_x->click(command1) && waitUntil([this] { return received("o") == 1; })
            && waitUntil([this] { return redPixels() > 100; });
}

void TestE2eReconnect::simulatorKilledAndStartedAgain()
{
    QVERIFY(startSampling());
    const qint64 pid = m_program->process().processId();
    const QString lock = lockFilePath(m_sim->firstLine());
    QVERIFY(lockedBy(lock, pid));

    // The device dies; the program closes the port and waits for it.
    m_sim->process().kill();
    QVERIFY(m_sim->process().waitForFinished(ConditionDeadlineMs));
    QVERIFY(waitUntil([&] { return !lockedBy(lock, pid); }));
    // An empty plot, so that any trace from now on is new.
    QVERIFY(m_x->click(command4));
    QVERIFY(waitUntil([this] { return redPixels() == 0; }));

    // Back on the same link: drawn again without a click.
    QVERIFY(!startSimulator().isEmpty());
    QElapsedTimer back;
    back.start();
    QVERIFY(waitUntil([this] { return redPixels() > 100; }));
    const qint64 drawnAfter = back.elapsed();
    // How soon is a figure of the machine's, not a claim of this test.
    qInfo("trace drawn again %lld ms after the device came back", drawnAfter);
    // Told what a connect tells it, then to start.
    QTRY_COMPARE_WITH_TIMEOUT(received("d"), 1, ConditionDeadlineMs);
    QCOMPARE(received("o"), 1);
    QVERIFY(lockedBy(lockFilePath(m_sim->firstLine()), pid));

    // Sampling as before: 采样停止, 串口断开, 结束.
    QVERIFY(m_x->click(command1));
    QTRY_COMPARE_WITH_TIMEOUT(received("d"), 2, ConditionDeadlineMs);
    QVERIFY(m_x->click(command2));
    QTRY_COMPARE_WITH_TIMEOUT(received("d"), 3, ConditionDeadlineMs);
    QVERIFY(m_x->click(command3));
    QTRY_VERIFY_WITH_TIMEOUT(!m_program->running(), ConditionDeadlineMs);
    QVERIFY(m_program->exitedWith(0));
    QCOMPARE(received("o"), 1);
}

void TestE2eReconnect::leavingWhileWaiting_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("结束") << QStringLiteral("Command3");
    QTest::newRow("close box") << QStringLiteral("close");
    QTest::newRow("SIGTERM") << QStringLiteral("SIGTERM");
}

void TestE2eReconnect::leavingWhileWaiting()
{
    QFETCH(QString, how);
    QVERIFY(startSampling());
    const qint64 pid = m_program->process().processId();
    const QString lock = lockFilePath(m_sim->firstLine());
    QVERIFY(lockedBy(lock, pid));
    m_sim->process().kill();
    QVERIFY(m_sim->process().waitForFinished(ConditionDeadlineMs));
    QVERIFY(waitUntil([&] { return !lockedBy(lock, pid); }));

    // While waiting the port is closed: 结束 ends the program at once.
    if (how == QLatin1String("Command3"))
        QVERIFY(m_x->click(command3));
    else if (how == QLatin1String("close"))
        QVERIFY(requestClose(*m_x, mainWindow(*m_x)));
    else
        ::kill(pid_t(m_program->process().processId()), SIGTERM);
    QTRY_VERIFY_WITH_TIMEOUT(!m_program->running(), ConditionDeadlineMs);
    QVERIFY(m_program->exitedWith(0));
    QVERIFY(!lockedBy(lock, pid));

    // A device on the link now hears nothing from the program that was.
    QVERIFY(!startSimulator().isEmpty());
    // A byte of the test's own on the line, which the simulator notes in its
    // log: anything sent to it before is noted before it.
    const int line = ::open(QFile::encodeName(m_link).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    QVERIFY2(line >= 0, strerror(errno));
    QCOMPARE(::write(line, "x", 1), ssize_t(1));
    QVERIFY(waitUntil([this] { return m_sim->errors().contains(QLatin1String("ignored byte 0x78")); }));
    ::close(line);
    QCOMPARE(received("d"), 0);
    QCOMPARE(received("o"), 0);
    QVERIFY(!lockedBy(lockFilePath(m_sim->firstLine()), pid));
}

QTEST_GUILESS_MAIN(TestE2eReconnect)
#include "tst_e2e_reconnect.moc"
