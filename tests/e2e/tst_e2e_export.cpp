// What leaves the program as files: the picture and the trace saved through
// the real file dialog, and a recording of every byte the device sent.

#include "e2e/e2efeatures.h"
#include "e2e/ordinaryuser.h"
#include "support/smalldisk.h"

#include <QRandomGenerator>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/stat.h>

using namespace e2e;

class TestE2eExport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void savesThePictureThroughTheDialog();
    void exportsTheTraceThroughTheDialog();
    void shortcutsWhereverTheFocusIs_data();
    void shortcutsWhereverTheFocusIs();
    void recordingHoldsEveryByteOfAFlood_data();
    void recordingHoldsEveryByteOfAFlood();
    void recordingThatCannotBeOpened_data();
    void recordingThatCannotBeOpened();
    void recordingLostAtExitIsReported_data();
    void recordingLostAtExitIsReported();

private:
    std::unique_ptr<XSession> m_x;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<LinkedDevice> m_device;
    std::unique_ptr<Program> m_program;
};

void TestE2eExport::init()
{
    startCase(m_x, m_dir);
    if (QTest::currentTestFailed())
        return;
    m_device = std::make_unique<LinkedDevice>(*m_dir, QStringLiteral("dev"));
    QVERIFY(m_device->isValid());
}

void TestE2eExport::cleanup()
{
    endCase(m_x, m_dir, m_program, m_device);
}

void TestE2eExport::savesThePictureThroughTheDialog()
{
    startWithKnownTrace(*m_x, *m_dir, *m_device, m_program);
    if (QTest::currentTestFailed())
        return;
    const QString path = m_dir->filePath(QStringLiteral("saved picture.png"));
    saveThroughDialog(*m_x, QStringLiteral("ctrl+s"), path);
    if (QTest::currentTestFailed())
        return;

    QImage saved(path, "PNG");
    QVERIFY(!saved.isNull());
    QCOMPARE(saved.size(), QSize(397, 317));
    // What the screen shows, once the dialog has gone from over it.
    saved = saved.convertToFormat(QImage::Format_RGB32);
    QVERIFY(ColourPixels(saved, Red).count() > 300);
    int differing = -1;
    QVERIFY2(waitUntil([&] {
        const QImage shown = m_x->plotImage();
        if (shown.size() != saved.size())
            return false;
        differing = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                differing += (saved.pixel(x, y) & 0xFFFFFF) != (shown.pixel(x, y) & 0xFFFFFF);
        return differing == 0;
    }), qPrintable(QStringLiteral("%1 pixels of the saved picture differ from the screen's").arg(differing)));
}

void TestE2eExport::exportsTheTraceThroughTheDialog()
{
    startWithKnownTrace(*m_x, *m_dir, *m_device, m_program);
    if (QTest::currentTestFailed())
        return;
    const QString path = m_dir->filePath(QStringLiteral("trace.csv"));
    saveThroughDialog(*m_x, QStringLiteral("ctrl+e"), path);
    if (QTest::currentTestFailed())
        return;

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // The header, one row per position the sweep wrote, 0..398 (399 and
    // 400, past the last sample, are never written), and the last line's end.
    QCOMPARE(lines.size(), 1 + 399 + 1);
    QCOMPARE(lines.first(), QByteArray("position,time_ms,volts,value,received"));
    QVERIFY(lines.last().isEmpty());
    const QByteArray sent = knownTrace();
    for (int p = 0; p <= 398; ++p) {
        const QList<QByteArray> fields = lines[1 + p].split(',');
        QCOMPARE(fields.size(), 5);
        QCOMPARE(fields[0].toInt(), p);
        const int value = fields[3].toInt();
        // Even positions hold the samples, marked received, odd ones the
        // midpoints between, marked not.
        if (p % 2 == 0)
            QCOMPARE(value, int(quint8(sent[p / 2])));
        else
            QVERIFY(std::abs(2 * value - int(quint8(sent[p / 2])) - int(quint8(sent[p / 2 + 1]))) <= 1);
        QCOMPARE(fields[4], QByteArray(p % 2 == 0 ? "1" : "0"));
        // Volts as the readout shows them: two decimals of value * 5 / 255.
        QVERIFY2(std::abs(fields[2].toDouble() - value * 5.0 / 255) <= 0.0051, lines[1 + p].constData());
    }
}

// Under X the line edits' own key bindings include Ctrl+E (end of line):
// the window's shortcuts still win wherever the focus is.
void TestE2eExport::shortcutsWhereverTheFocusIs_data()
{
    QTest::addColumn<QPoint>("control"); // clicked to give it the focus
    QTest::addColumn<QString>("shortcut");

    const QRect text2 = controls::windowRect(controls::byName("Text2"));
    const QRect text6 = controls::windowRect(controls::byName("Text6"));
    const std::pair<const char *, QPoint> places[] = {
        {"Text2", text2.center()}, {"Text6", text6.center()}, {"Command4", command4.center()},
        {"HScroll2", hScroll2RightArrow()}, {"Picture1", plotPoint()}};
    for (const auto &[name, at] : places) {
        for (const char *shortcut : {"ctrl+s", "ctrl+e"})
            QTest::addRow("%s %s", name, shortcut) << at << QString::fromLatin1(shortcut);
    }
}

void TestE2eExport::shortcutsWhereverTheFocusIs()
{
    QFETCH(QPoint, control);
    QFETCH(QString, shortcut);
    m_program = startQuorvel(*m_x, m_dir->filePath(QStringLiteral("config")),
                             {QStringLiteral("--port"), m_device->path()});
    QVERIFY(m_program);
    const QString window = mainWindow(*m_x);
    QVERIFY(m_x->tool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}));
    QVERIFY(m_x->click(control));
    const QStringList before = visibleWindows(*m_x);
    QVERIFY(keys(*m_x, {shortcut}));
    QVERIFY2(!waitForNewWindow(*m_x, before).isEmpty(), "no save dialog");
    QVERIFY(keys(*m_x, {QStringLiteral("Escape")}));
    QVERIFY(waitUntil([&] { return visibleWindows(*m_x) == before; }));
}

void TestE2eExport::recordingHoldsEveryByteOfAFlood_data()
{
    QTest::addColumn<bool>("signal"); // SIGTERM, else disconnect and 结束

    QTest::newRow("disconnect") << false;
    QTest::newRow("SIGTERM") << true;
}

void TestE2eExport::recordingHoldsEveryByteOfAFlood()
{
    QFETCH(bool, signal);

    const QString recording = m_dir->filePath(QStringLiteral("flood.bin"));
    m_program = startQuorvel(*m_x, m_dir->filePath(QStringLiteral("config")),
                             {QStringLiteral("--port"), m_device->path(), QStringLiteral("--record"), recording});
    QVERIFY(m_program);
    QVERIFY(m_x->click(command2));
    QCOMPARE(m_device->read(1), QByteArray("d"));
    QVERIFY(m_x->click(command1));
    QCOMPARE(m_device->read(1), QByteArray("o"));

    // 10 MB of every byte value, as fast as the terminal takes them.
    QByteArray flood(10 * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator random(20240517);
    random.fillRange(reinterpret_cast<quint32 *>(flood.data()), flood.size() / 4);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(writeWithin(m_device->pty(), flood, 120000));
    const qint64 writtenMs = timer.elapsed();
    // All of it taken: the recording, written out every second, has it all.
    QVERIFY(waitUntil([&] { return QFileInfo(recording).size() >= flood.size(); }, 60000));
    qInfo("10 MB written in %lld ms, recorded after %lld ms", writtenMs, timer.elapsed());

    if (signal) {
        QCOMPARE(::kill(pid_t(m_program->process().processId()), SIGTERM), 0);
        QCOMPARE(m_device->read(1), QByteArray("d"));
        QVERIFY(waitUntil([&] { return !m_program->running(); }));
        QVERIFY(m_program->exitedWith(0));
    } else {
        QVERIFY(m_x->click(command2));
        QCOMPARE(m_device->read(1), QByteArray("d"));
        QVERIFY(m_x->click(command3));
        QVERIFY(waitUntil([&] { return !m_program->running(); }));
        QVERIFY(m_program->exitedWith(0));
    }
    QFile file(recording);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray recorded = file.readAll();
    QCOMPARE(recorded.size(), flood.size());
    QVERIFY(recorded == flood);
}

void TestE2eExport::recordingThatCannotBeOpened_data()
{
    QTest::addColumn<QString>("name"); // under the test's folder
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("ordinary"); // run as an ordinary user, else as root

    const QString notRegular = QStringLiteral("Not a regular file");
    QTest::newRow("missing folder") << QStringLiteral("no such folder/rec.bin")
                                    << QStringLiteral("No such file or directory") << false;
    QTest::newRow("a folder") << QStringLiteral(".") << QString() << false; // whatever the system says, but something
    // Opening a FIFO for writing waits for a reader; with one, a reader
    // that stops would stop the window and one that goes would end it.
    QTest::newRow("a FIFO, no reader") << QStringLiteral("fifo") << notRegular << false;
    QTest::newRow("a FIFO, its reader stopped") << QStringLiteral("fifo stopped reader") << notRegular << false;
    QTest::newRow("a device") << QStringLiteral("/dev/null") << notRegular << false;
    QTest::newRow("a FIFO, no reader, ordinary user") << QStringLiteral("fifo") << notRegular << true;
    QTest::newRow("a device, ordinary user") << QStringLiteral("/dev/null") << notRegular << true;
    // Root may write any file; a user is refused.
    QTest::newRow("a read-only file, ordinary user") << QStringLiteral("read-only")
                                                     << QStringLiteral("Permission denied") << true;
}

void TestE2eExport::recordingThatCannotBeOpened()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QFETCH(bool, ordinary);

    const bool fifo = name.startsWith(QLatin1String("fifo"));
    QString path = name;
    if (name == QLatin1String("."))
        path = m_dir->path();
    else if (!name.startsWith(QLatin1Char('/')))
        path = m_dir->filePath(name);
    std::unique_ptr<QProcess> reader;
    if (fifo) {
        path = m_dir->filePath(QStringLiteral("fifo"));
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0666), 0);
    } else if (name == QLatin1String("read-only")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    }
    if (name == QLatin1String("fifo stopped reader")) {
        // A reader that opened the FIFO, then was stopped.
        reader = std::make_unique<QProcess>();
        reader->start(QStringLiteral("/usr/bin/python3"),
                      {QStringLiteral("-c"),
                       QStringLiteral("import os, signal, sys\n"
                                      "fd = os.open(sys.argv[1], os.O_RDONLY | os.O_NONBLOCK)\n"
                                      "os.kill(os.getpid(), signal.SIGSTOP)\n"
                                      "os.set_blocking(fd, True)\n"
                                      "sys.stdout.buffer.write(os.read(fd, 4096))\n"),
                       path});
        QVERIFY(reader->waitForStarted(ConditionDeadlineMs));
        QVERIFY(waitUntil([&] {
            QFile status(QStringLiteral("/proc/%1/stat").arg(reader->processId()));
            return status.open(QIODevice::ReadOnly) && status.readAll().contains(") T ");
        }));
    }
    QProcessEnvironment env = m_x->environment();
    if (ordinary) {
        QVERIFY(handToOrdinaryUser(m_device->pty().slavePath()));
        const QProcessEnvironment home = ordinaryHome(m_dir->path());
        for (const QString &key : home.keys())
            env.insert(key, home.value(key));
    } else {
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir->filePath(QStringLiteral("config")));
    }
    env.insert(QStringLiteral("QUORVEL_PORT"), m_device->path());
    const QStringList arguments{QStringLiteral("--record"), path};
    QProcess process;
    process.setProcessEnvironment(env);
    QStringList command = ordinary ? asOrdinaryUser(buildPath(QStringLiteral("quorvel")), arguments)
                                   : QStringList{buildPath(QStringLiteral("quorvel"))} + arguments;
    process.start(command.takeFirst(), command);
    QVERIFY(process.waitForStarted(ConditionDeadlineMs));
    bool windowSeen = false;
    QVERIFY(waitUntil([&] {
        windowSeen = windowSeen || !visibleWindows(*m_x).isEmpty();
        return process.state() == QProcess::NotRunning;
    }));
    QVERIFY(!windowSeen);
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    QVERIFY(process.readAllStandardOutput().isEmpty());

    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    const QStringList lines = err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    const QString prefix = QStringLiteral("quorvel: cannot record to %1: ").arg(path);
    QVERIFY2(lines.first().startsWith(prefix), qPrintable(lines.first()));
    const QString given = lines.first().mid(prefix.size());
    QVERIFY2(!given.trimmed().isEmpty(), qPrintable(lines.first()));
    if (!reason.isEmpty())
        QCOMPARE(given, reason);
    // Nothing was made or written, and the device heard nothing.
    if (name != QLatin1String("read-only"))
        QVERIFY(!QFileInfo(path).isFile());
    else
        QCOMPARE(QFileInfo(path).size(), 0);
    if (fifo) {
        struct stat status = {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &status), 0);
        QVERIFY(S_ISFIFO(status.st_mode));
    }
    if (reader) {
        QCOMPARE(::kill(pid_t(reader->processId()), SIGCONT), 0);
        QVERIFY(reader->waitForFinished(ConditionDeadlineMs));
        QCOMPARE(reader->readAllStandardOutput(), QByteArray());
    }
    QVERIFY(m_device->pty().readSentUntilNow().isEmpty());
}

void TestE2eExport::recordingLostAtExitIsReported_data()
{
    QTest::addColumn<QString>("way"); // how the program is left
    QTest::addColumn<bool>("ordinary"); // run as an ordinary user, else as root

    for (const char *way : {"close box", "SIGTERM", "SIGINT", "Command3"})
        QTest::newRow(way) << QString::fromLatin1(way) << false;
    // The box the failed write brought is up and waits for an answer.
    QTest::newRow("SIGTERM, the failure box up") << QStringLiteral("SIGTERM, box up") << false;
    for (const char *way : {"close box", "SIGTERM", "Command3"})
        QTest::newRow(qPrintable(QStringLiteral("%1, ordinary user").arg(QLatin1String(way))))
                << QString::fromLatin1(way) << true;
    // Nobody reads standard error: the report cannot be given, and the
    // write that fails must not end the program by SIGPIPE.
    QTest::newRow("SIGTERM, standard error not read") << QStringLiteral("SIGTERM, no reader") << false;
}

void TestE2eExport::recordingLostAtExitIsReported()
{
    QFETCH(QString, way);
    QFETCH(bool, ordinary);

    SmallDisk disk(64);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.errorText()));
    const QString recording = disk.filePath(QStringLiteral("rec.bin"));
    if (ordinary)
        QVERIFY(handToOrdinaryUser(m_device->pty().slavePath()));
    const QStringList arguments{QStringLiteral("--port"), m_device->path(), QStringLiteral("--record"), recording};
    const bool noReader = way.endsWith(QLatin1String("no reader"));
    if (noReader) {
        // Standard error a pipe whose reader is gone from the start: every
        // line written there (Qt's warnings, the report) fails with EPIPE.
        QProcessEnvironment env;
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir->filePath(QStringLiteral("config")));
        m_program = std::make_unique<Program>(*m_x, buildPath(QStringLiteral("quorvel")), arguments, env, [] {
            int ends[2];
            if (::pipe(ends) == 0) {
                ::dup2(ends[1], STDERR_FILENO);
                ::close(ends[0]);
                ::close(ends[1]);
            }
        });
        QVERIFY(waitUntil([&] { return !m_program->running() || mainWindowInPlace(*m_x); }));
        QVERIFY(m_program->running());
    } else {
        m_program = startQuorvelAs(ordinary, *m_x, m_dir->path(), arguments);
        QVERIFY(m_program);
    }
    QVERIFY(m_x->click(command2));
    QCOMPARE(m_device->read(1), QByteArray("d"));
    QVERIFY(m_x->click(command1));
    QCOMPARE(m_device->read(1), QByteArray("o"));

    // The first part reaches the disk; then the disk is full.
    const QByteArray first(16 * 1024, char(0x5A));
    QVERIFY(writeWithin(m_device->pty(), first, ConditionDeadlineMs));
    QVERIFY(waitUntil([&] { return QFileInfo(recording).size() == first.size(); }));
    QVERIFY(disk.fill());
    const QByteArray rest(5000, char(0xA5));
    QVERIFY(writeWithin(m_device->pty(), rest, ConditionDeadlineMs));
    // All of it in the program's hands before it is left.
    QVERIFY(m_device->pty().waitUntilTaken());

    // The failure box comes from the next write: the once-a-second one, the
    // disconnect's, or none if the program is left before either.
    const auto dismissBox = [&] {
        const QStringList boxes = m_x->windows(QStringLiteral("^Quorvel$"));
        if (boxes.isEmpty())
            return false;
        m_x->tool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), boxes.first()});
        keys(*m_x, {QStringLiteral("Return")});
        return waitUntil([&] { return m_x->windows(QStringLiteral("^Quorvel$")).isEmpty(); });
    };
    const pid_t pid = pid_t(m_program->process().processId());
    if (way == QLatin1String("close box")) {
        // A window under a box takes no close request: the box is answered first.
        QVERIFY(requestClose(*m_x, mainWindow(*m_x)));
        QVERIFY(waitUntil([&] {
            if (dismissBox())
                requestClose(*m_x, mainWindow(*m_x));
            return !m_program->running();
        }));
        QCOMPARE(m_device->read(1), QByteArray("d"));
    } else if (way == QLatin1String("Command3")) {
        QVERIFY(m_x->click(command2));
        QCOMPARE(m_device->read(1), QByteArray("d"));
        // The disconnect writes what is held: the box is up by now.
        QVERIFY(waitUntil([&] { return !m_x->windows(QStringLiteral("^Quorvel$")).isEmpty(); }));
        QVERIFY(dismissBox());
        QVERIFY(m_x->click(command3));
    } else {
        if (way.endsWith(QLatin1String("box up")))
            QVERIFY(waitUntil([&] { return !m_x->windows(QStringLiteral("^Quorvel$")).isEmpty(); }));
        QCOMPARE(::kill(pid, way.startsWith(QLatin1String("SIGINT")) ? SIGINT : SIGTERM), 0);
        QCOMPARE(m_device->read(1), QByteArray("d"));
    }
    QVERIFY(waitUntil([&] { return !m_program->running(); }));
    QVERIFY(m_program->exitedWith(1));
    QVERIFY(!QFile::exists(lockFilePath(m_device->pty().slavePath())));
    QCOMPARE(QFileInfo(recording).size(), first.size());
    if (noReader)
        return;
    // One line says what was lost, where and why (the system's words for a
    // full disk, in the language the program speaks).
    QStringList said;
    for (const QString &line : m_program->errors().split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("quorvel:")))
            said << line;
    QCOMPARE(said.size(), 1);
    const QRegularExpression report(
            QStringLiteral("^quorvel: recording to %1 incomplete: %2 bytes lost \\(.+\\)$")
                    .arg(QRegularExpression::escape(recording), QString::number(rest.size())));
    QVERIFY2(report.match(said.first()).hasMatch(), qPrintable(said.first()));
}

QTEST_GUILESS_MAIN(TestE2eExport)
#include "tst_e2e_export.moc"
