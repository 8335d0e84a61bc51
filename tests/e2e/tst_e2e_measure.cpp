// quorvel --measure as a person runs it from a shell, with no display:
// against the simulator's square, from a recording of it, ended by a count,
// a duration, a signal or a closed pipe, and refused with a missing or busy
// device or bad arguments.

#include "analysis/measurementlog.h"
#include "e2e/e2esession.h"
#include "support/ordinaryuser.h"

#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace e2e;

namespace {

// The environment of a shell with no display at all; the settings in a
// folder of the test's own.
QProcessEnvironment noDisplay(const QString &configDir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The first three would point Qt at a display or a platform plugin. QUORVEL_PORT and LANGUAGE
    // go too, so that nothing set in the tester's own shell reaches the runs, whose error lines
    // are compared byte for byte.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QUORVEL_PORT", "LANGUAGE"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configDir);
    // HOME is the same folder, so a file written under the home directory instead of
    // XDG_CONFIG_HOME still lands where nothingRememberedIsUsed() lists the contents.
    env.insert(QStringLiteral("HOME"), configDir);
    return env;
}

// A process of the test's; what it wrote is kept, and shown when the test fails.
class Run
{
public:
    // The first word of the command is the program and the rest are its arguments, so the list
    // must not be empty. Waiting for the start means that running() and pid() can be used as soon
    // as the constructor returns.
    Run(const QStringList &command, const QProcessEnvironment &env)
    {
        m_process.setProcessEnvironment(env);
        QStringList arguments = command;
        const QString program = arguments.takeFirst();
        m_process.start(program, arguments);
        m_process.waitForStarted(ConditionDeadlineMs);
    }
    // Asks with SIGTERM first and kills only after 5 seconds; the last wait collects the killed
    // process before its QProcess is destroyed. The output is read after that, so a failed test
    // also shows what the process wrote while ending.
    ~Run()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
        if (QTest::currentTestFailed())
            qInfo("%s:\nstdout:\n%s\nstderr:\n%s", qPrintable(m_process.program()), out().constData(),
                  err().constData());
    }
    Run(const Run &) = delete;
    Run &operator=(const Run &) = delete;

    QProcess &process() { return m_process; }
    // QProcess gives 0 once the process has ended, and kill() with 0 signals the test's own
    // process group. Check running() before using this, as the tests here do.
    pid_t pid() const { return pid_t(m_process.processId()); }
    bool running() const { return m_process.state() == QProcess::Running; }
    // The state is looked at first because waitForFinished() returns false for a process that has
    // already ended.
    bool finished(int timeoutMs = ConditionDeadlineMs)
    {
        return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(timeoutMs);
    }
    // A process ended by a signal counts as CrashExit and matches no status here. A program told
    // to stop by SIGTERM therefore passes exitedWith(0) only if it handles the signal and exits by
    // itself.
    bool exitedWith(int status) const
    {
        return m_process.state() == QProcess::NotRunning && m_process.exitStatus() == QProcess::NormalExit
               && m_process.exitCode() == status;
    }
    // Reading takes the bytes out of QProcess's buffer, so they are gathered in m_out. Each call
    // returns everything since the start, which lets a test poll this and still compare the whole
    // output afterwards.
    QByteArray out()
    {
        m_out += m_process.readAllStandardOutput();
        return m_out;
    }
    QByteArray err()
    {
        m_err += m_process.readAllStandardError();
        return m_err;
    }
    QList<QByteArray> outLines() { return out().split('\n'); }

private:
    QProcess m_process;
    QByteArray m_out;
    QByteArray m_err;
};

// The commands the simulator logged, in order: "do d".
QByteArray heard(Run &sim)
{
    // Built anew from the whole log on every call, so the result is the history since the
    // simulator started: lines with received 'd', 'o' and 'd' give "dod". A line still being
    // written does not match until its closing quote has arrived.
    QByteArray commands;
    static const QRegularExpression received(QStringLiteral("received '(.)'"));
    auto matches = received.globalMatch(QString::fromUtf8(sim.err()));
    while (matches.hasNext())
        commands += matches.next().captured(1).toLatin1();
    return commands;
}

// Complete rows of the output so far, the header not among them.
QList<QByteArray> rowsOf(const QByteArray &out)
{
    // For "header\nrow1\nro" the split gives three parts, the unfinished "ro" is dropped and then
    // the header, which leaves row1. Empty output splits into one empty part, so there is always a
    // last one to remove.
    QList<QByteArray> lines = out.split('\n');
    lines.removeLast(); // after the last line end: empty, or a line not yet whole
    // The header ends with its line end, which the split took away, so it is put back for the
    // comparison. Any other first line is kept as a row; tests that care about the header check it
    // separately.
    if (!lines.isEmpty() && lines.first() + '\n' == measurementLogHeader())
        lines.removeFirst();
    return lines;
}

// A row's fields after the time.
QList<QByteArray> figuresOf(const QByteArray &row)
{
    // Drops the row number as well as the time, leaving the period at index 0 and the frequency at
    // index 1. Times differ between a live run, which has dates, and a recording, which has
    // seconds from its start; these fields can be compared.
    return row.split(',').mid(2);
}

} // namespace

// Each test gets a new directory with an empty settings folder and a path for the simulator's
// link, and starts a simulator only if it needs one. What the program did is judged from outside:
// by its output, its exit status and the commands the simulator logged.
class TestE2eMeasure : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void measuresTheSimulatorsSquare_data();
    void measuresTheSimulatorsSquare();
    void aRecordingGivesTheSameRows();
    void endsWhenAskedTo_data();
    void endsWhenAskedTo();
    void aDeviceThatGoesEndsTheRun();
    void nothingRememberedIsUsed();
    void refusesADeviceItCannotHave_data();
    void refusesADeviceItCannotHave();
    void badArguments_data();
    void badArguments();

private:
    // The simulator's square of 80 samples a cycle behind a link of the
    // test's; for the ordinary user, its terminal is the user's.
    bool startSimulator(bool ordinary);
    // The caller owns the process. The tests hold it in a local variable, so it has ended before
    // cleanup() takes the simulator and the directory away.
    std::unique_ptr<Run> startMeasuring(bool ordinary, const QStringList &arguments);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Run> m_sim;
    // Only a path until startSimulator() has run; the simulator makes the link there.
    QString m_link;
    QString m_config;
};

void TestE2eMeasure::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The user passes through to the link and writes its settings, were
    // anything written, where the test looks.
    QCOMPARE(::chmod(QFile::encodeName(m_dir->path()).constData(), 0755), 0);
    m_config = m_dir->filePath(QStringLiteral("config"));
    QVERIFY(QDir().mkpath(m_config));
    // The folder has to exist before it can be handed over, hence after mkpath().
    QVERIFY(handToOrdinaryUser(m_config));
    m_link = m_dir->filePath(QStringLiteral("sim"));
}

void TestE2eMeasure::cleanup()
{
    // The simulator goes before the directory that holds its link. Tests that started none leave
    // the pointer null, which reset() accepts.
    m_sim.reset();
    m_dir.reset();
}

bool TestE2eMeasure::startSimulator(bool ordinary)
{
    m_sim = std::make_unique<Run>(QStringList{buildPath(QStringLiteral("tools/quorvel-sim")), QStringLiteral("--wave"),
                                              QStringLiteral("square"), QStringLiteral("--period"),
                                              QStringLiteral("80"), QStringLiteral("--link"), m_link},
                                  QProcessEnvironment::systemEnvironment());
    // The wait also ends when the simulator does, so that a failed start is noticed at once and
    // not at the timeout. Hence the second look at running(), which tells a terminal ready for use
    // from a dead simulator.
    if (!waitUntil([&] { return m_sim->out().endsWith('\n') || !m_sim->running(); }) || !m_sim->running())
        return false;
    // All of the output so far is taken as the terminal's path, so the simulator must print that
    // one line and nothing else before it.
    const QString terminal = QString::fromUtf8(m_sim->out().trimmed());
    return !ordinary || handToOrdinaryUser(terminal);
}

std::unique_ptr<Run> TestE2eMeasure::startMeasuring(bool ordinary, const QStringList &arguments)
{
    const QString program = buildPath(QStringLiteral("quorvel"));
    const QStringList command = ordinary ? asOrdinaryUser(program, arguments) : QStringList{program} + arguments;
    return std::make_unique<Run>(command, noDisplay(m_config));
}

void TestE2eMeasure::measuresTheSimulatorsSquare_data()
{
    // Empty leaves the program its default of 0.08 ms a sample. The simulator plays the same 80
    // samples a cycle either way; only the time the program gives each sample changes.
    QTest::addColumn<QStringList>("interval"); // --sample-interval, or nothing
    QTest::addColumn<QByteArray>("period");
    // 1000 divided by the period in milliseconds, to six significant digits: 1000 / 6.4 = 156.25,
    // and 1000 / 41.664 = 24.00154, written 24.0015.
    QTest::addColumn<QByteArray>("frequency");
    QTest::addColumn<bool>("ordinary");

    for (const bool ordinary : {false, true}) {
        const char *who = ordinary ? ", ordinary user" : "";
        // 80 samples of 0.08 ms.
        QTest::addRow("default time per sample%s", who) << QStringList() << QByteArray("6.4") << QByteArray("156.25")
                                                        << ordinary;
        // The line rate as it is usually written: 80 x 0.5208 ms, 41.7 ms
        // in the measurement box's three figures.
        QTest::addRow("0.5208 ms a sample%s", who)
                << QStringList{QStringLiteral("--sample-interval"), QStringLiteral("0.5208")} << QByteArray("41.664")
                << QByteArray("24.0015") << ordinary;
    }
}

void TestE2eMeasure::measuresTheSimulatorsSquare()
{
    QFETCH(QStringList, interval);
    QFETCH(QByteArray, period);
    QFETCH(QByteArray, frequency);
    QFETCH(bool, ordinary);

    QVERIFY(startSimulator(ordinary));
    auto run = startMeasuring(ordinary, QStringList{QStringLiteral("--measure"), QStringLiteral("--port"), m_link,
                                                    QStringLiteral("--sweeps"), QStringLiteral("20"),
                                                    QStringLiteral("--time-base"), QStringLiteral("8ms")}
                                                + interval);
    // While it measures, no platform plugin (nor a platform theme) is in
    // its memory; the libraries the program links stay unused.
    QVERIFY(waitUntil([&] { return rowsOf(run->out()).size() >= 1 || !run->running(); }));
    // The wait above also ends if the program dies early. It has to be alive here, as /proc has no
    // maps for a process that is gone.
    QVERIFY(run->running());
    QFile maps(QStringLiteral("/proc/%1/maps").arg(run->pid()));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    // Shows that the maps were really read and are those of a Qt program; with an empty file the
    // absences checked below would prove nothing.
    QVERIFY(mapped.contains("libQt6Core"));
    for (const char *library : {"/platforms/", "/platformthemes/", "libqxcb", "libqoffscreen", "libqwayland"})
        QVERIFY2(!mapped.contains(library), library);

    QVERIFY(run->finished());
    QVERIFY(run->exitedWith(0));
    // The log comes through the simulator's own pipe and may arrive after the program has exited,
    // so it is waited for. "do" is heard when measuring starts and the last "d" when it ends.
    QVERIFY(waitUntil([&] { return heard(*m_sim) == "dod"; }));
    QCOMPARE(run->err(), QByteArray());

    const QByteArray out = run->out();
    QVERIFY(out.startsWith(measurementLogHeader()));
    QVERIFY(out.endsWith('\n'));
    const QList<QByteArray> rows = rowsOf(out);
    QCOMPARE(rows.size(), 20);
    static const QRegularExpression localTime(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d$"));
    QDateTime before;
    for (int i = 0; i < rows.size(); ++i) {
        const QList<QByteArray> fields = rows[i].split(',');
        QCOMPARE(fields.size(), 12);
        QVERIFY2(localTime.match(QString::fromLatin1(fields[0])).hasMatch(), fields[0].constData());
        const QDateTime completed = QDateTime::fromString(QString::fromLatin1(fields[0]), Qt::ISODateWithMs);
        QVERIFY(completed.isValid());
        // Equal times are allowed, since two sweeps may complete within one millisecond. The first
        // row has nothing before it to be compared with.
        QVERIFY(!before.isValid() || completed >= before);
        before = completed;
        QCOMPARE(fields[1], QByteArray::number(i + 1));
        QCOMPARE(fields[2], period);
        QCOMPARE(fields[3], frequency);
        // 4 Vpp about 2.5 V, half the time high.
        QCOMPARE(fields[4], QByteArray("4"));
        QCOMPARE(fields[9], QByteArray("50"));
    }
}

void TestE2eMeasure::aRecordingGivesTheSameRows()
{
    QVERIFY(startSimulator(false));
    const QString recording = m_dir->filePath(QStringLiteral("square.raw"));
    // Both runs need it: the recording is bare samples, one byte each, and does not say how far
    // apart they are.
    const QStringList interval{QStringLiteral("--sample-interval"), QStringLiteral("0.5208")};
    auto live = startMeasuring(false, QStringList{QStringLiteral("--measure"), QStringLiteral("--port"), m_link,
                                                  QStringLiteral("--sweeps"), QStringLiteral("10"),
                                                  QStringLiteral("--record"), recording}
                                              + interval);
    QVERIFY(live->finished());
    QVERIFY(live->exitedWith(0));
    const QList<QByteArray> liveRows = rowsOf(live->out());
    QCOMPARE(liveRows.size(), 10);
    // The log must be complete before the recording is opened, so that the comparison at the end
    // can show that the second run added nothing to it.
    QVERIFY(waitUntil([&] { return heard(*m_sim) == "dod"; }));

    // What the device sent until it heard "d" was recorded too: the file
    // holds the ten sweeps and may hold the start of another.
    auto opened = startMeasuring(false, QStringList{QStringLiteral("--measure"), QStringLiteral("--open"), recording}
                                                + interval);
    QVERIFY(opened->finished());
    QVERIFY(opened->exitedWith(0));
    QCOMPARE(opened->err(), QByteArray());
    QVERIFY(opened->out().startsWith(measurementLogHeader()));
    const QList<QByteArray> openedRows = rowsOf(opened->out());
    QVERIFY(openedRows.size() >= 10);
    // One row for every 200 whole samples and none for a remainder: a file of 2150 bytes gives 10
    // rows, one of 2450 gives 12.
    QCOMPARE(qint64(openedRows.size()), QFileInfo(recording).size() / 200);
    for (int i = 0; i < 10; ++i) {
        QCOMPARE(figuresOf(openedRows[i]), figuresOf(liveRows[i]));
        // Free running, each sweep is 200 samples of 0.5208 ms from the file's start.
        QCOMPARE(openedRows[i].split(',').first(), QByteArray::number((i + 1) * 200 * 0.5208 / 1000, 'f', 3));
    }
    // The device was not asked for anything.
    QCOMPARE(heard(*m_sim), QByteArray("dod"));
}

void TestE2eMeasure::endsWhenAskedTo_data()
{
    // Selects the branches of the test: a signal's name, "closed" for a reader that goes away, or
    // "duration" for a run that ends by itself.
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("ordinary");

    for (const bool ordinary : {false, true}) {
        const char *who = ordinary ? ", ordinary user" : "";
        QTest::addRow("SIGTERM%s", who) << QStringLiteral("SIGTERM") << ordinary;
        QTest::addRow("SIGINT%s", who) << QStringLiteral("SIGINT") << ordinary;
        // The reader of its pipe goes away (head -n 5, say).
        QTest::addRow("output closed%s", who) << QStringLiteral("closed") << ordinary;
        QTest::addRow("duration%s", who) << QStringLiteral("duration") << ordinary;
    }
}

void TestE2eMeasure::endsWhenAskedTo()
{
    QFETCH(QString, how);
    QFETCH(bool, ordinary);

    QVERIFY(startSimulator(ordinary));
    QStringList arguments{QStringLiteral("--measure"), QStringLiteral("--port"), m_link};
    if (how == QLatin1String("duration"))
        arguments << QStringLiteral("--duration") << QStringLiteral("1.5");
    std::unique_ptr<Run> run;
    if (how == QLatin1String("closed")) {
        // Into a pipe whose reader takes the header and three rows, then
        // goes; the pipeline's status is the program's once head's is 0.
        const QString program = buildPath(QStringLiteral("quorvel"));
        // In single quotes bash passes each word on unchanged, spaces included, as long as the
        // word has no single quote of its own.
        QStringList quoted;
        for (const QString &word : ordinary ? asOrdinaryUser(program, arguments) : QStringList{program} + arguments)
            quoted << QLatin1Char('\'') + word + QLatin1Char('\'');
        // Without pipefail the status would be head's alone. With it, a program killed by SIGPIPE
        // would show as 141 and fail the check for 0 below.
        run = std::make_unique<Run>(QStringList{QStringLiteral("bash"), QStringLiteral("-c"),
                                                QStringLiteral("set -o pipefail; %1 | head -n 4").arg(quoted.join(QLatin1Char(' ')))},
                                    noDisplay(m_config));
    } else {
        run = startMeasuring(ordinary, arguments);
    }
    if (how != QLatin1String("duration") && how != QLatin1String("closed")) {
        // Rows come, one at a time as the sweeps complete.
        QVERIFY(waitUntil([&] { return rowsOf(run->out()).size() >= 3 || !run->running(); }));
        // Nothing but the signal may end this run, and pid() is valid only while it is running.
        QVERIFY(run->running());
        QCOMPARE(heard(*m_sim), QByteArray("do"));
        QCOMPARE(::kill(run->pid(), how == QLatin1String("SIGTERM") ? SIGTERM : SIGINT), 0);
    }
    QVERIFY(run->finished());
    QVERIFY(run->exitedWith(0));
    QVERIFY(waitUntil([&] { return heard(*m_sim) == "dod"; }));
    QCOMPARE(run->err(), QByteArray());
    // Whole rows only, every one as the format has it.
    const QByteArray out = run->out();
    QVERIFY(out.startsWith(measurementLogHeader()));
    QVERIFY(out.endsWith('\n'));
    const QList<QByteArray> rows = rowsOf(out);
    // The program may have measured more, but only what head let through is seen here: four lines,
    // less the header.
    if (how == QLatin1String("closed"))
        QCOMPARE(rows.size(), 3);
    // Without a single row the loop below would compare nothing and pass.
    QVERIFY(!rows.isEmpty());
    for (const QByteArray &row : rows)
        QCOMPARE(figuresOf(row).mid(0, 2), (QList<QByteArray>{"6.4", "156.25"}));
    // Its lock is gone: the device is free for the next program.
    QVERIFY(!QFile::exists(QStringLiteral("/var/lock/LCK..") + QFile::symLinkTarget(m_link).mid(5).replace(
                                   QLatin1Char('/'), QLatin1Char('_'))));
}

void TestE2eMeasure::aDeviceThatGoesEndsTheRun()
{
    QVERIFY(startSimulator(false));
    auto run = startMeasuring(false, {QStringLiteral("--measure"), QStringLiteral("--port"), m_link});
    QVERIFY(waitUntil([&] { return rowsOf(run->out()).size() >= 2 || !run->running(); }));
    // No count or duration was given, so the run can end only because the device goes.
    QVERIFY(run->running());
    // The simulator ends: its terminal goes, as an unplugged adapter does.
    m_sim->process().terminate();
    QVERIFY(m_sim->finished());
    QVERIFY(run->finished());
    QVERIFY(run->exitedWith(1));
    // The device is named as it was given on the command line, by its link, not by the terminal
    // the link leads to.
    QCOMPARE(run->err(), "quorvel: " + QFile::encodeName(m_link) + ": Device disappeared from the system\n");
    // What was measured stays, in whole rows.
    QVERIFY(run->out().startsWith(measurementLogHeader()));
    QVERIFY(run->out().endsWith('\n'));
    QVERIFY(rowsOf(run->out()).size() >= 2);
}

void TestE2eMeasure::nothingRememberedIsUsed()
{
    // The window remembered the simulator as its device; --measure reads
    // none of it (and, without a port, gets none it can open here).
    QVERIFY(startSimulator(true));
    const QString settings = m_config + QStringLiteral("/Quorvel/Quorvel.conf");
    QVERIFY(QDir().mkpath(QFileInfo(settings).path()));
    const QByteArray remembered = "[General]\nport=" + QFile::encodeName(m_link) + "\n";
    {
        QFile file(settings);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(remembered), remembered.size());
    }
    // The folder and the file both become the user's, so that the program could have changed them.
    // Finding them as they were then says something about the program, not about permissions.
    QVERIFY(handToOrdinaryUser(QFileInfo(settings).path()));
    QVERIFY(handToOrdinaryUser(settings));
    auto run = startMeasuring(true, {QStringLiteral("--measure"), QStringLiteral("--duration"), QStringLiteral("1")});
    QVERIFY(run->finished());
    QVERIFY(!run->err().contains(QFile::encodeName(m_link)));
    QCOMPARE(heard(*m_sim), QByteArray());
    QFile file(settings);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), remembered);
    // Hidden entries are listed too, so a dot file or dot folder left in the home directory, which
    // is this same folder, would show up.
    QCOMPARE(QDir(m_config).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
             QStringList{QStringLiteral("Quorvel")});
    QCOMPARE(QDir(QFileInfo(settings).path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
             QStringList{QStringLiteral("Quorvel.conf")});
}

void TestE2eMeasure::refusesADeviceItCannotHave_data()
{
    QTest::addColumn<bool>("held"); // else missing
    QTest::addColumn<bool>("ordinary");

    for (const bool ordinary : {false, true}) {
        const char *who = ordinary ? ", ordinary user" : "";
        QTest::addRow("missing%s", who) << false << ordinary;
        QTest::addRow("held by another program%s", who) << true << ordinary;
    }
}

void TestE2eMeasure::refusesADeviceItCannotHave()
{
    QFETCH(bool, held);
    QFETCH(bool, ordinary);

    std::unique_ptr<Run> holder;
    QString device = m_dir->filePath(QStringLiteral("nothing-here"));
    QByteArray line = "quorvel: cannot open " + QFile::encodeName(device) + ": No such file or directory\n";
    if (held) {
        QVERIFY(startSimulator(ordinary));
        device = m_link;
        // Started directly even in the ordinary user's rows, so that pid() is the program's own,
        // the number the refusal has to name.
        holder = startMeasuring(false, {QStringLiteral("--measure"), QStringLiteral("--port"), m_link});
        // A first row proves that the holder has the device open before the second program tries
        // for it.
        QVERIFY(waitUntil([&] { return rowsOf(holder->out()).size() >= 1 || !holder->running(); }));
        QVERIFY(holder->running());
        line = "quorvel: cannot open " + QFile::encodeName(device) + ": in use by another program (process "
               + QByteArray::number(holder->pid()) + ")\n";
    }
    auto run = startMeasuring(ordinary, {QStringLiteral("--measure"), QStringLiteral("--port"), device});
    QVERIFY(run->finished());
    QVERIFY(run->exitedWith(1));
    QCOMPARE(run->err(), line);
    // Not even the header is written when the device is refused.
    QCOMPARE(run->out(), QByteArray());
    if (held) {
        // The holder goes on undisturbed; the device heard nothing more.
        QVERIFY(holder->running());
        QCOMPARE(heard(*m_sim), QByteArray("do"));
    }
}

void TestE2eMeasure::badArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("reason");

    // The reasons below are the bare sentence; the test adds the program's name before it and the
    // hint after it.
    const auto measure = [](const QStringList &more) { return QStringList{QStringLiteral("--measure")} + more; };
    QTest::newRow("time base") << measure({QStringLiteral("--time-base"), QStringLiteral("5ms")})
                               << QByteArray("--time-base takes 1ms, 4ms, 8ms, 16ms, 32ms, 64ms, not '5ms'.");
    QTest::newRow("no sweeps") << measure({QStringLiteral("--sweeps"), QStringLiteral("0")})
                               << QByteArray("--sweeps takes a whole number of sweeps from 1, not '0'.");
    QTest::newRow("sweeps not a number") << measure({QStringLiteral("--sweeps"), QStringLiteral("many")})
                                         << QByteArray("--sweeps takes a whole number of sweeps from 1, not 'many'.");
    QTest::newRow("negative duration") << measure({QStringLiteral("--duration"), QStringLiteral("-1")})
                                       << QByteArray("--duration takes a number of seconds above 0, not '-1'.");
    QTest::newRow("duration with a comma") << measure({QStringLiteral("--duration"), QStringLiteral("1,5")})
                                           << QByteArray("--duration takes a number of seconds above 0, not '1,5'.");
    QTest::newRow("time per sample") << measure({QStringLiteral("--sample-interval"), QStringLiteral("0")})
                                     << QByteArray("--sample-interval takes milliseconds from 0.0001 to 1000, not '0'.");
    QTest::newRow("trigger") << measure({QStringLiteral("--trigger"), QStringLiteral("edge")})
                             << QByteArray("--trigger takes free, rising, falling or auto, not 'edge'.");
    QTest::newRow("level") << measure({QStringLiteral("--level"), QStringLiteral("5.5")})
                           << QByteArray("--level takes volts from 0 to 5, not '5.5'.");
    QTest::newRow("band") << measure({QStringLiteral("--band"), QStringLiteral("-0.1")})
                          << QByteArray("--band takes volts from 0 to 5, not '-0.1'.");
    QTest::newRow("missing value") << measure({QStringLiteral("--sweeps")})
                                   << QByteArray("Missing value after '--sweeps'.");
    QTest::newRow("without --measure") << QStringList{QStringLiteral("--sweeps"), QStringLiteral("3")}
                                       << QByteArray("--sweeps goes with --measure.");
    QTest::newRow("port and recording")
            << measure({QStringLiteral("--port"), QStringLiteral("/dev/null"), QStringLiteral("--open"),
                        QStringLiteral("/tmp/x.raw")})
            << QByteArray("--port and --open cannot be used together with --measure: a device or a recording is "
                          "measured, not both.");
    QTest::newRow("list ports") << measure({QStringLiteral("--list-ports")})
                                << QByteArray("--measure and --list-ports cannot be used together.");
    QTest::newRow("unknown option") << measure({QStringLiteral("--rows"), QStringLiteral("3")})
                                    << QByteArray("Unknown option 'rows'.");
}

void TestE2eMeasure::badArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, reason);

    auto run = startMeasuring(false, arguments);
    QVERIFY(run->finished());
    // Bad arguments end with 2, a device that cannot be had with 1, so a script can tell them
    // apart. No simulator is running in these rows.
    QVERIFY(run->exitedWith(2));
    QCOMPARE(run->out(), QByteArray());
    QCOMPARE(run->err(), "quorvel: " + reason + "\nTry 'quorvel --help'.\n");
}

// Runs on QCoreApplication, so this test needs no display itself, unlike those with QTEST_MAIN.
QTEST_GUILESS_MAIN(TestE2eMeasure)
#include "tst_e2e_measure.moc"
