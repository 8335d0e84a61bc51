// The program as a person starts and leaves it: its command line, which
// device it connects to, the device chosen in the window and remembered,
// its window alike whatever its start-up cache holds, and what the device
// hears when the program is closed, stopped by a signal, disconnected or
// unplugged while sampling.

#include "e2e/e2efeatures.h"
#include "e2e/ordinaryuser.h"

#include <QtTest>

#include <csignal>
#include <memory>
#include <unistd.h>

using namespace e2e;

class TestE2eCli : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void runsWithoutAWindow_data();
    void runsWithoutAWindow();
    void portChoice_data();
    void portChoice();
    void portChosenInTheWindowIsRemembered();
    void leavingWhileSamplingStopsTheDevice_data();
    void leavingWhileSamplingStopsTheDevice();
    void brokenPipeSignalIsIgnored();
    void losingTheLineEndsSampling_data();
    void losingTheLineEndsSampling();
    void windowAlikeWhateverTheCache_data();
    void windowAlikeWhateverTheCache();

private:
    // The whole window once painted, the pointer off it.
    QImage paintedWindow();
    // Connects (the device hears "d") and starts sampling ("o").
    void connectAndStart(LinkedDevice &device);
    // Disconnects, then 结束: the program ends with success.
    void disconnectAndEnd(LinkedDevice &device);

    std::unique_ptr<XSession> m_x;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Program> m_program;
};

void TestE2eCli::init()
{
    startCase(m_x, m_dir);
}

void TestE2eCli::cleanup()
{
    endCase(m_x, m_dir, m_program);
}

void TestE2eCli::connectAndStart(LinkedDevice &device)
{
    QVERIFY(m_x->click(command2));
    QCOMPARE(device.read(1), QByteArray("d"));
    QVERIFY(m_x->click(command1));
    QCOMPARE(device.read(1), QByteArray("o"));
}

void TestE2eCli::disconnectAndEnd(LinkedDevice &device)
{
    QVERIFY(m_x->click(command2));
    QCOMPARE(device.read(1), QByteArray("d"));
    QVERIFY(m_x->click(command3));
    QVERIFY(waitUntil([&] { return !m_program->running(); }));
    QVERIFY(m_program->exitedWith(0));
}

void TestE2eCli::runsWithoutAWindow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("display");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("outPattern"); // the whole of standard output
    QTest::addColumn<QStringList>("errLines"); // the whole of standard error

    const QString help = QStringLiteral(
            "^Usage: quorvel \\[options\\]\\n.*--help.*--version.*--port <DEVICE>.*--list-ports.*"
            "--record <FILE>.*--open <FILE>.*QUORVEL_PORT.*\\n$");
    QTest::newRow("help") << QStringList{QStringLiteral("--help")} << true << 0 << help << QStringList();
    QTest::newRow("help, no display") << QStringList{QStringLiteral("-h")} << false << 0 << help << QStringList();
    QTest::newRow("version") << QStringList{QStringLiteral("--version")} << false << 0
                             << QStringLiteral("^quorvel 0\\.2\\.0\\n$") << QStringList();
    // /dev/ttyS0 and the like: one line each, the path and a description.
    QTest::newRow("list ports, no display") << QStringList{QStringLiteral("--list-ports")} << false << 0
                                            << QStringLiteral("^(/dev/[^\\t\\n]+\\t[^\\n]*\\n)*$") << QStringList();
    const QStringList tryHelp{QStringLiteral("Try 'quorvel --help'.")};
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--bogus")} << true << 2 << QStringLiteral("^$")
                                    << (QStringList{QStringLiteral("quorvel: Unknown option 'bogus'.")} + tryHelp);
    QTest::newRow("unknown option after a port")
            << QStringList{QStringLiteral("--port"), QStringLiteral("/dev/null"), QStringLiteral("-x")} << true << 2
            << QStringLiteral("^$") << (QStringList{QStringLiteral("quorvel: Unknown option 'x'.")} + tryHelp);
    // A language the window has no texts in: one line says so.
    QTest::newRow("unknown language") << QStringList{QStringLiteral("--language"), QStringLiteral("de")} << true << 2
                                      << QStringLiteral("^$")
                                      << QStringList{QStringLiteral("quorvel: --language takes zh or en, not 'de'.")};
    QTest::newRow("language with no value") << QStringList{QStringLiteral("--language")} << true << 2
                                            << QStringLiteral("^$")
                                            << (QStringList{QStringLiteral("quorvel: Missing value after '--language'.")}
                                                + tryHelp);
    QTest::newRow("help names the languages") << QStringList{QStringLiteral("--help")} << false << 0
                                              << QStringLiteral("--language <zh\\|en>.*zh \\(Chinese\\) or en \\(English\\)")
                                              << QStringList();
    // A recording that cannot be shown is said before any window opens.
    QTest::newRow("open a missing file")
            << QStringList{QStringLiteral("--open"), QStringLiteral("/nonexistent/capture.raw")} << true << 1
            << QStringLiteral("^$")
            << QStringList{QStringLiteral("quorvel: cannot open /nonexistent/capture.raw: No such file or directory")};
    QTest::newRow("open a device") << QStringList{QStringLiteral("--open"), QStringLiteral("/dev/null")} << true << 1
                                   << QStringLiteral("^$")
                                   << QStringList{QStringLiteral("quorvel: cannot open /dev/null: Not a regular file")};
    QTest::newRow("record and open")
            << QStringList{QStringLiteral("--record"), QStringLiteral("/tmp/x.raw"), QStringLiteral("--open"),
                           QStringLiteral("/tmp/x.raw")}
            << true << 2 << QStringLiteral("^$")
            << (QStringList{QStringLiteral("quorvel: --record and --open cannot be used together: a recording is "
                                           "shown or made, not both.")}
                + tryHelp);
    const QStringList noDisplay{QStringLiteral("quorvel: no display to open (DISPLAY is not set)")};
    QTest::newRow("no display") << QStringList() << false << 1 << QStringLiteral("^$") << noDisplay;
    QTest::newRow("no display, a port given")
            << QStringList{QStringLiteral("--port"), QStringLiteral("/dev/null")} << false << 1 << QStringLiteral("^$")
            << noDisplay;
}

void TestE2eCli::runsWithoutAWindow()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, display);
    QFETCH(int, status);
    QFETCH(QString, outPattern);
    QFETCH(QStringList, errLines);

    QProcessEnvironment env = m_x->environment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir->path());
    if (!display)
        env.remove(QStringLiteral("DISPLAY"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(buildPath(QStringLiteral("quorvel")), arguments);
    QVERIFY(process.waitForStarted(ConditionDeadlineMs));
    // Look for a window for as long as the program runs.
    bool windowSeen = false;
    QVERIFY(waitUntil([&] {
        windowSeen = windowSeen || !visibleWindows(*m_x).isEmpty();
        return process.state() == QProcess::NotRunning;
    }));
    QVERIFY(!windowSeen);
    QVERIFY(visibleWindows(*m_x).isEmpty());

    // An ordinary exit, not an abort.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), status);
    const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
    const QRegularExpression pattern(outPattern, QRegularExpression::DotMatchesEverythingOption);
    QVERIFY2(pattern.match(out).hasMatch(), qPrintable(out));
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    QCOMPARE(err.split(QLatin1Char('\n'), Qt::SkipEmptyParts), errLines);
    QVERIFY(errLines.isEmpty() || err.endsWith(QLatin1Char('\n')));
}

void TestE2eCli::portChoice_data()
{
    QTest::addColumn<bool>("option");      // --port A
    QTest::addColumn<bool>("environment"); // QUORVEL_PORT=B
    QTest::addColumn<bool>("emptyEnvironment"); // QUORVEL_PORT set but empty
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("qtOptions"); // Qt's own, around --port
    QTest::addColumn<QString>("form"); // how the option is written: DEV stands for A's path
    QTest::addColumn<bool>("notText"); // A's path ends in a byte that is not UTF-8

    const QString separate = QStringLiteral("--port DEV");
    QTest::newRow("--port over QUORVEL_PORT") << true << true << false << QStringLiteral("A") << QStringList()
                                              << separate << false;
    QTest::newRow("QUORVEL_PORT alone") << false << true << false << QStringLiteral("B") << QStringList()
                                        << separate << false;
    QTest::newRow("--port, QUORVEL_PORT empty") << true << false << true << QStringLiteral("A") << QStringList()
                                                << separate << false;
    QTest::newRow("--port among Qt's own options")
            << true << true << false << QStringLiteral("A")
            << QStringList{QStringLiteral("-style"), QStringLiteral("Fusion"), QStringLiteral("-name"),
                           QStringLiteral("quorvel-test")}
            << separate << false;
    // Every spelling the parser takes opens the device it names.
    for (const char *form : {"--port=DEV", "-port DEV", "-port=DEV"})
        QTest::newRow(qPrintable(QStringLiteral("%1 over QUORVEL_PORT").arg(QLatin1String(form))))
                << true << true << false << QStringLiteral("A") << QStringList() << QString::fromLatin1(form)
                << false;
    // A device's name is bytes, not text.
    for (const char *form : {"--port DEV", "--port=DEV", "-port=DEV"})
        QTest::newRow(qPrintable(QStringLiteral("%1, a name not in UTF-8").arg(QLatin1String(form))))
                << true << true << false << QStringLiteral("A") << QStringList() << QString::fromLatin1(form)
                << true;
}

void TestE2eCli::portChoice()
{
    QFETCH(bool, option);
    QFETCH(bool, environment);
    QFETCH(bool, emptyEnvironment);
    QFETCH(QString, expected);
    QFETCH(QStringList, qtOptions);
    QFETCH(QString, form);
    QFETCH(bool, notText);

    LinkedDevice a(*m_dir, QStringLiteral("dev-A"));
    LinkedDevice b(*m_dir, QStringLiteral("dev-B"));
    QVERIFY(a.isValid() && b.isValid());
    // A second link to A's terminal whose name ends in the byte 0xFF; it
    // reaches the program through the shell, since QProcess passes text.
    const QByteArray rawName = QFile::encodeName(a.path()) + "\xff";
    // QTemporaryDir cannot remove a name that is not UTF-8.
    struct Unlink
    {
        QByteArray path;
        ~Unlink() { ::unlink(path.constData()); }
    } unlink{rawName};
    if (notText)
        QCOMPARE(::symlink(QFile::encodeName(a.pty().slavePath()).constData(), rawName.constData()), 0);
    QStringList arguments = qtOptions.mid(0, 2);
    if (option) {
        const QString device = notText ? QStringLiteral("$1$(printf '\\377')") : a.path();
        for (const QString &word : form.split(QLatin1Char(' ')))
            arguments << QString(word).replace(QLatin1String("DEV"), device);
    }
    arguments << qtOptions.mid(2);
    QProcessEnvironment env;
    if (environment)
        env.insert(QStringLiteral("QUORVEL_PORT"), b.path());
    if (emptyEnvironment)
        env.insert(QStringLiteral("QUORVEL_PORT"), QString());
    if (notText) {
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir->path());
        QString script = QStringLiteral("exec \"$0\"");
        for (const QString &argument : std::as_const(arguments))
            script += QStringLiteral(" \"%1\"").arg(argument);
        m_program = std::make_unique<Program>(*m_x, QStringLiteral("/bin/sh"),
                                              QStringList{QStringLiteral("-c"), script,
                                                          buildPath(QStringLiteral("quorvel")), a.path()},
                                              env);
        QVERIFY(waitUntil([&] { return !m_program->running() || mainWindowInPlace(*m_x); }));
        QVERIFY(m_program->running());
    } else {
        m_program = startQuorvel(*m_x, m_dir->path(), arguments, env);
        QVERIFY(m_program);
    }

    LinkedDevice &chosen = expected == QLatin1String("A") ? a : b;
    LinkedDevice &other = expected == QLatin1String("A") ? b : a;
    QVERIFY(m_x->click(command2));
    QCOMPARE(chosen.read(1), QByteArray("d"));
    // Only the chosen port is open and locked.
    QVERIFY(QFile::exists(chosen.lockFile()));
    QVERIFY(!QFile::exists(other.lockFile()));
    QVERIFY(other.pty().readSentUntilNow().isEmpty());
    disconnectAndEnd(chosen);
    QVERIFY(!QFile::exists(chosen.lockFile()));
    QVERIFY(other.pty().readSentUntilNow().isEmpty());
}

void TestE2eCli::portChosenInTheWindowIsRemembered()
{
    LinkedDevice a(*m_dir, QStringLiteral("dev-A"));
    LinkedDevice b(*m_dir, QStringLiteral("dev-B"));
    QVERIFY(a.isValid() && b.isValid());
    const QString config = m_dir->filePath(QStringLiteral("config"));

    QProcessEnvironment env;
    env.insert(QStringLiteral("QUORVEL_PORT"), b.path());
    m_program = startQuorvel(*m_x, config, {}, env);
    QVERIFY(m_program);

    // Command2's menu, its last item 其他串口…, then the path in the dialog.
    const QStringList before = visibleWindows(*m_x);
    QVERIFY(rightClick(*m_x, command2.center()));
    QVERIFY(!waitForNewWindow(*m_x, before).isEmpty());
    // With no item active, Up goes to the last one.
    QVERIFY(keys(*m_x, {QStringLiteral("Up"), QStringLiteral("Return")}));
    const QString dialog = waitForOnlyWindow(*m_x, QStringLiteral("^Quorvel$"));
    QVERIFY(!dialog.isEmpty());
    QVERIFY(m_x->tool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), dialog}));
    QVERIFY(keys(*m_x, {QStringLiteral("ctrl+a")}));
    QVERIFY(typeText(*m_x, a.path()));
    QVERIFY(keys(*m_x, {QStringLiteral("Return")}));
    QVERIFY(waitUntil([&] { return m_x->windows(QStringLiteral("^Quorvel$")).isEmpty(); }));

    // The next connect opens it, not the one QUORVEL_PORT named.
    QVERIFY(m_x->click(command2));
    QCOMPARE(a.read(1), QByteArray("d"));
    QVERIFY(b.pty().readSentUntilNow().isEmpty());
    disconnectAndEnd(a);
    if (QTest::currentTestFailed())
        return;

    // A new run with neither --port nor QUORVEL_PORT connects to it again.
    m_program = startQuorvel(*m_x, config);
    QVERIFY(m_program);
    QVERIFY(m_x->click(command2));
    QCOMPARE(a.read(1), QByteArray("d"));
    disconnectAndEnd(a);
    QVERIFY(b.pty().readSentUntilNow().isEmpty());
}

void TestE2eCli::leavingWhileSamplingStopsTheDevice_data()
{
    QTest::addColumn<int>("signal"); // 0: the window manager's close button, -1: the X server goes
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("ordinary"); // run as an ordinary user, else as root

    QTest::newRow("close box") << 0 << 0 << false;
    QTest::newRow("SIGTERM") << int(SIGTERM) << 0 << false;
    QTest::newRow("SIGINT") << int(SIGINT) << 0 << false;
    QTest::newRow("SIGHUP") << int(SIGHUP) << 0 << false;
    // Ctrl+\, and the signals a script or a timer may send: by default each
    // would end the program on the spot.
    QTest::newRow("SIGQUIT") << int(SIGQUIT) << 0 << false;
    QTest::newRow("SIGUSR1") << int(SIGUSR1) << 0 << false;
    QTest::newRow("SIGUSR2") << int(SIGUSR2) << 0 << false;
    QTest::newRow("SIGALRM") << int(SIGALRM) << 0 << false;
    // Logging out can take the display away first; Qt then ends the
    // program at once with status 1, and the device must still hear "d".
    QTest::newRow("X server gone") << -1 << 1 << false;
    // The lock is the user's own to remove.
    QTest::newRow("close box, ordinary user") << 0 << 0 << true;
    for (int signal : {SIGTERM, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM})
        QTest::newRow(qPrintable(QStringLiteral("SIG%1, ordinary user").arg(QLatin1String(sigabbrev_np(signal)))))
                << signal << 0 << true;
}

void TestE2eCli::leavingWhileSamplingStopsTheDevice()
{
    QFETCH(int, signal);
    QFETCH(int, status);
    QFETCH(bool, ordinary);

    LinkedDevice device(*m_dir, QStringLiteral("dev-leave"));
    QVERIFY(device.isValid());
    if (ordinary)
        QVERIFY(handToOrdinaryUser(device.pty().slavePath()));
    m_program = startQuorvelAs(ordinary, *m_x, m_dir->path(), {QStringLiteral("--port"), device.path()});
    QVERIFY(m_program);
    connectAndStart(device);
    QVERIFY(QFile::exists(device.lockFile()));
    QVERIFY(device.pty().write(QByteArray(300, char(128))));

    if (signal == 0)
        QVERIFY(requestClose(*m_x, mainWindow(*m_x)));
    else if (signal < 0)
        QVERIFY(m_x->stopServer());
    else
        QCOMPARE(::kill(pid_t(m_program->process().processId()), signal), 0);
    QCOMPARE(device.read(1), QByteArray("d"));
    QVERIFY(waitUntil([&] { return !m_program->running(); }));
    QVERIFY(m_program->exitedWith(status));
    QVERIFY(!QFile::exists(device.lockFile()));
    QVERIFY(device.pty().readSentUntilNow().isEmpty());
}

void TestE2eCli::brokenPipeSignalIsIgnored()
{
    LinkedDevice device(*m_dir, QStringLiteral("dev-pipe"));
    QVERIFY(device.isValid());
    m_program = startQuorvel(*m_x, m_dir->path(), {QStringLiteral("--port"), device.path()});
    QVERIFY(m_program);
    connectAndStart(device);
    QVERIFY(device.pty().write(QByteArray(300, char(128))));

    // What a write to a reader that went away brings: it ends nothing.
    QCOMPARE(::kill(pid_t(m_program->process().processId()), SIGPIPE), 0);
    // The next click is taken after the signal came: sampling stops.
    QVERIFY(m_x->click(command1));
    QCOMPARE(device.read(1), QByteArray("d"));
    QVERIFY(m_program->running());
    QVERIFY(QFile::exists(device.lockFile()));
    disconnectAndEnd(device);
    QVERIFY(!QFile::exists(device.lockFile()));
}

void TestE2eCli::losingTheLineEndsSampling_data()
{
    QTest::addColumn<bool>("unplug"); // else Command2 disconnects

    QTest::newRow("disconnect") << false;
    QTest::newRow("device lost") << true;
}

void TestE2eCli::losingTheLineEndsSampling()
{
    QFETCH(bool, unplug);

    LinkedDevice device(*m_dir, QStringLiteral("dev-lose"));
    QVERIFY(device.isValid());
    m_program = startQuorvel(*m_x, m_dir->path(), {QStringLiteral("--port"), device.path()});
    QVERIFY(m_program);
    const QImage scrollBarRest = scrollBarAtRest(*m_x);
    QVERIFY2(!scrollBarRest.isNull(), "the window's first paint");
    connectAndStart(device);
    QVERIFY2(waitUntil([&] { return m_x->look(hScroll2) != scrollBarRest; }), "the scroll bar off while sampling");
    // A whole sweep of trace to put the cursor over (200 bytes fill the
    // start-up span of 400 units).
    QVERIFY(device.pty().write(QByteArray(200, char(100))));
    QVERIFY(waitUntil([&] { return ColourPixels(m_x->plotImage(), Red).count() > 300; }));

    if (unplug) {
        device.pty().closeMaster();
        device.replace();
        QVERIFY(device.isValid());
    } else {
        QVERIFY(m_x->click(command2));
        QCOMPARE(device.read(1), QByteArray("d"));
    }
    // The port is closed once its lock is gone; the window turns the scroll
    // bar on after that, when it hears of the loss.
    QVERIFY(waitUntil([&] { return !QFile::exists(device.lockFile()); }));
    QVERIFY2(!stoppedPlot(*m_x, scrollBarRest).isNull(), "the scroll bar at rest again");

    // The scroll bar works again: forty clicks on its arrow put the cursor
    // at 40 plot units. (While sampling it is disabled and ignores them.)
    QVERIFY(m_x->click(hScroll2RightArrow(), 40));
    const int cursorColumn = plotColumn(40);
    QVERIFY(waitUntil([&] {
        const QImage picture = m_x->plotImage();
        const ColourPixels white(picture.copy(0, 1, picture.width(), picture.height() - 1), White);
        return white.columns() == std::vector<int>{cursorColumn};
    }));

    // Connected again, the first click of Command1 starts: "o", not "d".
    QVERIFY(m_x->click(command2));
    QCOMPARE(device.read(1), QByteArray("d"));
    QVERIFY(m_x->click(command1));
    QCOMPARE(device.read(1), QByteArray("o"));
    QVERIFY(m_x->click(command1));
    QCOMPARE(device.read(1), QByteArray("d"));
    disconnectAndEnd(device);
}

QImage TestE2eCli::paintedWindow()
{
    if (scrollBarAtRest(*m_x).isNull())
        return {};
    return m_x->look(QRect(0, 0, controls::ClientWidthTwips / controls::TwipsPerPixel,
                           controls::ClientHeightTwips / controls::TwipsPerPixel));
}

void TestE2eCli::windowAlikeWhateverTheCache_data()
{
    QTest::addColumn<bool>("ordinary");
    QTest::addColumn<QString>("cache");
    QTest::addColumn<bool>("kept"); // the cache's files there after the start
    QTest::newRow("none yet") << false << QStringLiteral("none") << true;
    QTest::newRow("kept by the start before") << false << QStringLiteral("kept") << true;
    QTest::newRow("damaged") << false << QStringLiteral("damaged") << true;
    QTest::newRow("a file where its folder goes") << false << QStringLiteral("file") << false;
    QTest::newRow("ordinary user, none yet") << true << QStringLiteral("none") << true;
    QTest::newRow("ordinary user, kept by the start before") << true << QStringLiteral("kept") << true;
    QTest::newRow("ordinary user, folder not writable") << true << QStringLiteral("read-only") << false;
    QTest::newRow("ordinary user, folder closed") << true << QStringLiteral("closed") << false;
}

void TestE2eCli::windowAlikeWhateverTheCache()
{
    QFETCH(bool, ordinary);
    QFETCH(QString, cache);
    QFETCH(bool, kept);
    const QStringList files{QStringLiteral("captionfit"), QStringLiteral("appicon")};

    // The window as a start that can keep nothing draws it.
    QProcessEnvironment env;
    env.insert(QStringLiteral("XDG_CACHE_HOME"), m_dir->filePath(QStringLiteral("nowhere")));
    QVERIFY(QFile(m_dir->filePath(QStringLiteral("nowhere"))).open(QIODevice::WriteOnly));
    m_program = startQuorvel(*m_x, m_dir->filePath(QStringLiteral("config")), {}, env);
    QVERIFY(m_program);
    const QImage reference = paintedWindow();
    QVERIFY(!reference.isNull());
    m_program.reset();
    QVERIFY(waitUntil([&] { return mainWindow(*m_x).isEmpty(); }));

    // The cache as the row has it, where the user's start looks for it.
    const QString home = m_dir->filePath(ordinary ? QStringLiteral("home/.cache") : QStringLiteral("cache"));
    const QString folder = home + QStringLiteral("/Quorvel");
    QVERIFY(QDir().mkpath(home));
    QProcessEnvironment startEnv;
    startEnv.insert(QStringLiteral("XDG_CACHE_HOME"), home);
    if (cache == QLatin1String("file")) {
        QVERIFY(QFile(folder).open(QIODevice::WriteOnly));
    } else if (cache != QLatin1String("none")) {
        // What an earlier start of this user kept.
        m_program = startQuorvelAs(ordinary, *m_x, m_dir->path(), {}, startEnv);
        QVERIFY(m_program);
        QVERIFY(!paintedWindow().isNull());
        m_program.reset();
        QVERIFY(waitUntil([&] { return mainWindow(*m_x).isEmpty(); }));
        for (const QString &name : files)
            QVERIFY2(QFile::exists(folder + QLatin1Char('/') + name), qPrintable(name));
    }
    if (cache == QLatin1String("damaged")) {
        for (const QString &name : files) {
            QFile file(folder + QLatin1Char('/') + name);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QByteArray content = file.readAll();
            content[content.size() / 2] = char(content[content.size() / 2] ^ 0x55);
            QVERIFY(file.seek(0) && file.write(content) == content.size());
        }
    }
    QHash<QString, QByteArray> before;
    for (const QString &name : files) {
        QFile file(folder + QLatin1Char('/') + name);
        if (file.open(QIODevice::ReadOnly))
            before.insert(name, file.readAll());
    }
    if (cache == QLatin1String("read-only"))
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    if (cache == QLatin1String("closed"))
        QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions()));

    m_program = startQuorvelAs(ordinary, *m_x, m_dir->path(), {}, startEnv);
    QVERIFY(m_program);
    QVERIFY2(waitUntil([&] { return paintedWindow() == reference; }), "the window as a start without a cache draws it");
    m_program.reset();
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    for (const QString &name : files) {
        QFile file(folder + QLatin1Char('/') + name);
        const bool there = file.open(QIODevice::ReadOnly);
        QCOMPARE(there, kept || before.contains(name));
        const QByteArray after = there ? file.readAll() : QByteArray();
        // A damaged file is kept anew; one that could not be written stays.
        if (cache == QLatin1String("damaged"))
            QVERIFY(after != before.value(name));
        else if (before.contains(name))
            QCOMPARE(after, before.value(name));
    }
}

QTEST_GUILESS_MAIN(TestE2eCli)
#include "tst_e2e_cli.moc"
