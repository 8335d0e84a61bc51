// Picture1's menu from outside: an edge trigger chosen there holds a square
// wave from the simulator still, sweep after sweep, a single sweep stops
// the device once the picture is full, and the measurement box reads a
// known wave as a screen reader hears it: bytes of the test's own, where
// their timing must be exact, and the simulator's square wave caught by a
// single triggered sweep. The auto trigger draws the square wave with the
// level above it and says so in the status line, and holds it still with
// the level inside it; the hysteresis band keeps a noisy triangle wave
// still that jumps without it.

#include "e2e/e2efeatures.h"
#include "window/captions.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace e2e;


class TestE2eTrigger : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void risingEdgeHoldsTheSquareWaveStill();
    void singleSweepStopsWhenFull();
    void measurementBoxReadsAKnownWave_data();
    void measurementBoxReadsAKnownWave();
    void singleTriggeredSweepOfTheSimulatorMeasured_data();
    void singleTriggeredSweepOfTheSimulatorMeasured();
    void triangleOfTwoAndAHalfPeriodsMeasured();
    void autoTriggerShowsTheSignalWhateverTheLevel();
    void noiseMovesTheTriggerWithoutABand_data();
    void noiseMovesTheTriggerWithoutABand();

private:
    // A session bus of the test's own carries the accessibility bus; the
    // program publishes its widgets there as it does for a screen reader.
    // The environment that makes the program do so.
    QProcessEnvironment startAccessibilityBus() { return e2e::startAccessibilityBus(*m_x, m_bus); }
    // The lines of the measurement box on screen, as a screen reader hears
    // them; checks the box's levels and period (0: none) and closes it.
    void checkMeasurementBox(const QStringList &levels, double periodMs,
                             const QString &interval = QStringLiteral("0.08"));
    // With 单次 chosen: connects, captures one sweep of xSpan units (the
    // device told to stop once it is full), checks the measurement box as
    // checkMeasurementBox does, disconnects and leaves.
    void measureOneSweep(int xSpan, const QStringList &levels, double periodMs,
                         const QString &interval = QStringLiteral("0.08"));
    // Picture1's menu by the keyboard: the keys after it opens.
    void plotMenu(const QStringList &keyNames) { choosePlotMenu(*m_x, keyNames); }
    // The simulator's square wave of 80 samples (40 at 230, 40 at 26) and
    // the program started on it, not yet connected.
    void startOnSquareWave(const QProcessEnvironment &environment = {});
    // The simulator with these options, and the program started on it.
    void startOnSimulator(const QStringList &options, const QProcessEnvironment &environment = {});
    // 触发 → 触发电平…: the level in volts typed in, and the band when given.
    void enterLevel(const QString &volts, const QString &bandVolts = {});
    // The labels of the main window as a screen reader reads them: the
    // status line among them.
    QStringList windowLabels() { return screenReaderLabels(*m_x, *m_bus); }
    void connectAndStart();
    void stopAndLeave();
    // Stopped already: disconnects (the device told "d" a third time) and
    // leaves with status 0.
    void leaveAfterStop();
    // An export holds what the sweep on screen has written so far, so it is
    // taken again until its sweep has written this many positions.
    QList<int> exportWritten(const QString &path, int positions);
    int simulatorReceived(const char *command)
    {
        return m_sim->errors().count(QStringLiteral("received '%1'").arg(QLatin1String(command)));
    }

    std::unique_ptr<XSession> m_x;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Program> m_sim;
    std::unique_ptr<Program> m_program;
    std::unique_ptr<Program> m_bus;
};

void TestE2eTrigger::init()
{
    startCase(m_x, m_dir);
}

void TestE2eTrigger::cleanup()
{
    endCase(m_x, m_dir, m_program, m_sim, m_bus);
}

void TestE2eTrigger::startOnSquareWave(const QProcessEnvironment &environment)
{
    startOnSimulator({QStringLiteral("--wave"), QStringLiteral("square"), QStringLiteral("--period"),
                      QStringLiteral("80")},
                     environment);
}

void TestE2eTrigger::startOnSimulator(const QStringList &options, const QProcessEnvironment &environment)
{
    const QString link = m_dir->filePath(QStringLiteral("sim"));
    m_sim = std::make_unique<Program>(*m_x, buildPath(QStringLiteral("tools/quorvel-sim")),
                                      options + QStringList{QStringLiteral("--link"), link});
    QVERIFY(waitUntil([&] { return m_sim->firstLine().startsWith(QLatin1String("/dev/")); }));
    m_program = startQuorvel(*m_x, m_dir->filePath(QStringLiteral("config")), {QStringLiteral("--port"), link},
                             environment);
    QVERIFY(m_program);
}

void TestE2eTrigger::enterLevel(const QString &volts, const QString &bandVolts)
{
    // 触发电平… follows 自由, 上升沿, 下降沿 and 自动, past a separator.
    const QStringList before = visibleWindows(*m_x);
    QVERIFY(rightClick(*m_x, plotPoint()));
    const QString menu = waitForNewWindow(*m_x, before);
    QVERIFY(!menu.isEmpty());
    QVERIFY(keys(*m_x, {QStringLiteral("Down"), QStringLiteral("Right"), QStringLiteral("Down"), QStringLiteral("Down"),
                        QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")}));
    const QString dialog = waitForNewWindow(*m_x, before);
    QVERIFY(!dialog.isEmpty());
    // The level's field has the focus; the band's is next.
    QVERIFY(keys(*m_x, {QStringLiteral("ctrl+a")}));
    QVERIFY(typeText(*m_x, volts));
    if (!bandVolts.isEmpty()) {
        QVERIFY(keys(*m_x, {QStringLiteral("Tab"), QStringLiteral("ctrl+a")}));
        QVERIFY(typeText(*m_x, bandVolts));
    }
    QVERIFY(keys(*m_x, {QStringLiteral("Return")}));
    QVERIFY(waitUntil([&] { return visibleWindows(*m_x) == before; }));
}

void TestE2eTrigger::connectAndStart()
{
    QVERIFY(m_x->click(command2));
    QVERIFY(waitUntil([&] { return simulatorReceived("d") == 1; }));
    QVERIFY(m_x->click(command1));
    QVERIFY(waitUntil([&] { return simulatorReceived("o") == 1; }));
}

void TestE2eTrigger::stopAndLeave()
{
    QVERIFY(m_x->click(command1));
    QVERIFY(waitUntil([&] { return simulatorReceived("d") == 2; }));
    leaveAfterStop();
}

void TestE2eTrigger::leaveAfterStop()
{
    QVERIFY(m_x->click(command2));
    QVERIFY(waitUntil([&] { return simulatorReceived("d") == 3; }));
    QVERIFY(m_x->click(command3));
    QVERIFY(waitUntil([&] { return !m_program->running(); }));
    QVERIFY(m_program->exitedWith(0));
}

QList<int> TestE2eTrigger::exportWritten(const QString &path, int positions)
{
    QList<int> values;
    waitUntil([&] {
        QFile::remove(path);
        saveThroughDialog(*m_x, QStringLiteral("ctrl+e"), path);
        values = exportedValues(path);
        return QTest::currentTestFailed() || values.size() >= positions;
    }, 60000);
    return values;
}

void TestE2eTrigger::risingEdgeHoldsTheSquareWaveStill()
{
    // 40 samples at 4.5 V, then 40 at 0.5 V (230 and 26), 1920 a second:
    // a sweep of the start-up 400 units is 200 samples, two and a half
    // cycles, so a free-running sweep starts at a new phase each time.
    startOnSquareWave();
    if (QTest::currentTestFailed())
        return;

    // 触发 → 上升沿: the level's yellow tick shows at the plot's right edge,
    // at 2.50 V, row 154 of the 250 units.
    plotMenu({QStringLiteral("Down"), QStringLiteral("Right"), QStringLiteral("Down"), QStringLiteral("Return")});
    const QRgb yellow = qRgb(255, 255, 0);
    QVERIFY(waitUntil([&] {
        const QImage picture = m_x->plotImage();
        return (picture.pixel(plot.width() - 1, 154) | 0xFF000000) == yellow
               && (picture.pixel(plot.width() - 8, 154) | 0xFF000000) == yellow;
    }));

    connectAndStart();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(waitUntil([&] { return ColourPixels(m_x->plotImage(), Red).count() > 300; }));

    // The sweep on screen at two moments, sweeps apart (a sweep lasts an
    // eighth of a second).
    const auto exportPast160 = [this](const QString &path) { return exportWritten(path, 161); };
    const QString first = m_dir->filePath(QStringLiteral("first.csv"));
    const QString second = m_dir->filePath(QStringLiteral("second.csv"));
    QElapsedTimer timer;
    timer.start();
    const QList<int> a = exportPast160(first);
    QVERIFY(waitUntil([&] { return timer.elapsed() > 1000; }));
    const QList<int> b = exportPast160(second);
    if (QTest::currentTestFailed())
        return;
    // At most the positions a sweep writes, 0 to 398.
    QVERIFY2(a.size() >= 161 && a.size() <= 399, qPrintable(QString::number(a.size())));
    QVERIFY2(b.size() >= 161 && b.size() <= 399, qPrintable(QString::number(b.size())));

    // Each sweep starts on a rising edge: 40 samples high (positions 0 to
    // 78), the step's midpoint at 79, then 40 low.
    for (const QList<int> *values : {&a, &b}) {
        for (int p = 0; p <= 78; p += 1)
            QVERIFY2(values->at(p) == 230, qPrintable(QStringLiteral("position %1: %2").arg(p).arg(values->at(p))));
        QCOMPARE(values->at(79), 128);
        for (int p = 80; p <= 158; p += 1)
            QVERIFY2(values->at(p) == 26, qPrintable(QStringLiteral("position %1: %2").arg(p).arg(values->at(p))));
    }
    QCOMPARE(a.mid(0, 160), b.mid(0, 160));

    stopAndLeave();
}

void TestE2eTrigger::singleSweepStopsWhenFull()
{
    // A device of the test's own, so what it hears and when is exact.
    LinkedDevice device(*m_dir, QStringLiteral("dev"));
    QVERIFY(device.isValid());
    m_program = startQuorvel(*m_x, m_dir->filePath(QStringLiteral("config")), {QStringLiteral("--port"), device.path()});
    QVERIFY(m_program);
    QVERIFY(m_x->click(command2));
    QCOMPARE(device.read(1), QByteArray("d"));

    // 单次, the menu's second item.
    plotMenu({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});

    for (int sweep = 0; sweep < 2; ++sweep) {
        QVERIFY(m_x->click(command1));
        QCOMPARE(device.read(1), QByteArray("o"));
        // 199 samples reach position 396 of 400: drawn, and not yet full.
        const char level = char(sweep == 0 ? 60 : 200);
        QVERIFY(device.pty().write(QByteArray(199, level)));
        QVERIFY(waitUntil([&] {
            const std::vector<int> rows = ColourPixels(m_x->plotImage(), Red).rowsIn(plotColumn(396));
            return !rows.empty() && std::abs(rows.front() - plotRow(quint8(level))) <= 1;
        }));
        QVERIFY(device.pty().readSentUntilNow().isEmpty());
        // The 200th fills the sweep: the device is told to stop.
        QVERIFY(device.pty().write(QByteArray(1, level)));
        QCOMPARE(device.read(1), QByteArray("d"));
        QVERIFY(device.pty().readSentUntilNow().isEmpty());
    }
    // Stopped, the next click of Command1 starts again rather than stopping.
    QVERIFY(m_x->click(command1));
    QCOMPARE(device.read(1), QByteArray("o"));
    QVERIFY(m_x->click(command1));
    QCOMPARE(device.read(1), QByteArray("d"));

    QVERIFY(m_x->click(command2));
    QCOMPARE(device.read(1), QByteArray("d"));
    QVERIFY(m_x->click(command3));
    QVERIFY(waitUntil([&] { return !m_program->running(); }));
    QVERIFY(m_program->exitedWith(0));
}

void TestE2eTrigger::checkMeasurementBox(const QStringList &levels, double periodMs, const QString &interval)
{
    // 测量…, the menu's third item: a box titled Quorvel.
    plotMenu({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
    QVERIFY(waitUntil([&] { return m_x->windows(QStringLiteral("^Quorvel$")).size() == 1; }));
    QProcessEnvironment readerEnv = m_x->environment();
    readerEnv.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus->firstLine());
    QStringList lines;
    QVERIFY(waitUntil([&] {
        QProcess reader;
        reader.setProcessEnvironment(readerEnv);
        reader.start(QStringLiteral("/usr/bin/python3"),
                     {QFileInfo(xclientScript()).absolutePath() + QStringLiteral("/alerttext.py"),
                      QStringLiteral("Quorvel")});
        if (!reader.waitForFinished(ConditionDeadlineMs) || reader.exitCode() != 0)
            return false;
        lines = QString::fromUtf8(reader.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return lines.size() >= 12;
    }, 30000));
    // Ten figures, the whole cycles when there are any, which sweep was
    // measured (stopped on a full one, each time here) and the time per
    // sample the times count in.
    QCOMPARE(lines.size(), periodMs == 0 ? 12 : 13);
    QCOMPARE(lines.at(lines.size() - 2), QStringLiteral("测量：屏幕上的扫描"));
    QCOMPARE(lines.last(), QStringLiteral("采样间隔 %1ms").arg(interval));
    QCOMPARE(lines.mid(0, 4), levels);

    const QRegularExpression period(QStringLiteral("^周期 (\\d+\\.?\\d*)ms$"));
    const QRegularExpression frequency(QStringLiteral("^频率 (\\d+\\.?\\d*)Hz$"));
    if (periodMs == 0) {
        QCOMPARE(lines[4], QStringLiteral("周期 —（不足一个周期）"));
        QCOMPARE(lines[5], QStringLiteral("频率 —（不足一个周期）"));
    } else {
        const QRegularExpressionMatch p = period.match(lines[4]);
        const QRegularExpressionMatch f = frequency.match(lines[5]);
        QVERIFY2(p.hasMatch(), qPrintable(lines[4]));
        QVERIFY2(f.hasMatch(), qPrintable(lines[5]));
        QVERIFY2(std::abs(p.captured(1).toDouble() / periodMs - 1) <= 0.02, qPrintable(lines[4]));
        QVERIFY2(std::abs(f.captured(1).toDouble() * periodMs / 1000 - 1) <= 0.02, qPrintable(lines[5]));
    }

    QVERIFY(keys(*m_x, {QStringLiteral("Return")}));
    QVERIFY(waitUntil([&] { return m_x->windows(QStringLiteral("^Quorvel$")).isEmpty(); }));
}

void TestE2eTrigger::measurementBoxReadsAKnownWave_data()
{
    QTest::addColumn<QByteArray>("samples"); // 200: the start-up sweep, full
    QTest::addColumn<QStringList>("levels"); // 最大值, 最小值, 峰峰值, 平均值
    QTest::addColumn<double>("periodMs");    // 0: none to measure

    // 10 low, then 25 high and 25 low: rising edges every 50 samples, 100
    // units of 0.04 ms. 204 is 4.00 V, 51 is 1.00 V.
    QByteArray square(10, char(51));
    while (square.size() < 200)
        square += QByteArray(25, char(204)) + QByteArray(25, char(51));
    square.truncate(200);
    QTest::newRow("square, 4 ms") << square
                                  << QStringList{QStringLiteral("最大值 4.00V"), QStringLiteral("最小值 1.00V"),
                                                 QStringLiteral("峰峰值 3.00V"), QStringLiteral("平均值 2.50V")}
                                  << 4.0;
    QTest::newRow("flat") << QByteArray(200, char(153))
                          << QStringList{QStringLiteral("最大值 3.00V"), QStringLiteral("最小值 3.00V"),
                                         QStringLiteral("峰峰值 0.00V"), QStringLiteral("平均值 3.00V")}
                          << 0.0;
}

void TestE2eTrigger::measurementBoxReadsAKnownWave()
{
    QFETCH(QByteArray, samples);
    QFETCH(QStringList, levels);
    QFETCH(double, periodMs);

    const QProcessEnvironment a11y = startAccessibilityBus();
    QVERIFY(!a11y.isEmpty());

    LinkedDevice device(*m_dir, QStringLiteral("dev"));
    QVERIFY(device.isValid());
    m_program = startQuorvel(*m_x, m_dir->filePath(QStringLiteral("config")),
                             {QStringLiteral("--port"), device.path()}, a11y);
    QVERIFY(m_program);
    QVERIFY(m_x->click(command2));
    QCOMPARE(device.read(1), QByteArray("d"));
    QVERIFY(m_x->click(command1));
    QCOMPARE(device.read(1), QByteArray("o"));
    QVERIFY(device.pty().write(samples));
    QVERIFY(waitUntil([&] { return !ColourPixels(m_x->plotImage(), Red).rowsIn(plotColumn(398)).empty(); }));
    QVERIFY(m_x->click(command1));
    QCOMPARE(device.read(1), QByteArray("d"));

    checkMeasurementBox(levels, periodMs);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(m_x->click(command2));
    QCOMPARE(device.read(1), QByteArray("d"));
    QVERIFY(m_x->click(command3));
    QVERIFY(waitUntil([&] { return !m_program->running(); }));
    QVERIFY(m_program->exitedWith(0));
    m_program.reset();
}

void TestE2eTrigger::singleTriggeredSweepOfTheSimulatorMeasured_data()
{
    QTest::addColumn<bool>("lineRate");
    QTest::addColumn<double>("periodMs");
    QTest::addColumn<QString>("interval");

    // 80 samples: 6.40 ms (156 Hz) at the default 0.08 ms a sample, 41.7 ms
    // (24.0 Hz) at the line's 10 bits a byte at 19200 baud.
    QTest::newRow("default time per sample") << false << 6.4 << "0.08";
    QTest::newRow("按线路速率") << true << 80 * 10 * 1000.0 / 19200 << "0.5208";
}

void TestE2eTrigger::singleTriggeredSweepOfTheSimulatorMeasured()
{
    QFETCH(bool, lineRate);
    QFETCH(double, periodMs);
    QFETCH(QString, interval);
    // The simulator's square wave, 40 samples at 230 and 40 at 26, caught
    // on a rising edge in one sweep of 800 units (400 samples, the 16ms
    // option): five whole periods of 160 units, 6.4 ms.
    const QProcessEnvironment a11y = startAccessibilityBus();
    QVERIFY(!a11y.isEmpty());
    startOnSquareWave(a11y);
    if (QTest::currentTestFailed())
        return;

    QVERIFY(m_x->click(controls::windowRect(controls::byName("Option2")))); // 16ms
    plotMenu({QStringLiteral("Down"), QStringLiteral("Right"), QStringLiteral("Down"), QStringLiteral("Return")});
    plotMenu({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")}); // 单次
    if (lineRate) {
        plotMenu({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
                  QStringLiteral("Down"), QStringLiteral("Return")}); // 按线路速率
    }
    measureOneSweep(800,
                    {QStringLiteral("最大值 4.51V"), QStringLiteral("最小值 0.51V"), QStringLiteral("峰峰值 4.00V"),
                     QStringLiteral("平均值 2.51V")},
                    periodMs, interval);
}

void TestE2eTrigger::measureOneSweep(int xSpan, const QStringList &levels, double periodMs,
                                     const QString &interval)
{
    connectAndStart();
    if (QTest::currentTestFailed())
        return;
    // Full after xSpan / 2 samples: the device is told to stop, once, and
    // the sweep stays on screen.
    QVERIFY(waitUntil([&] { return simulatorReceived("d") == 2; }));
    QVERIFY(waitUntil([&] {
        return !ColourPixels(m_x->plotImage(), Red).rowsIn(plotColumn(xSpan - 2, xSpan)).empty();
    }));

    checkMeasurementBox(levels, periodMs, interval);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(simulatorReceived("d"), 2);
    leaveAfterStop();
}

// The simulator's triangle of 80 samples (26 to 230), free running, one
// sweep of the start-up 200 samples: two and a half periods, of which the
// two whole ones are measured.
void TestE2eTrigger::triangleOfTwoAndAHalfPeriodsMeasured()
{
    const QProcessEnvironment a11y = startAccessibilityBus();
    QVERIFY(!a11y.isEmpty());
    startOnSimulator({QStringLiteral("--wave"), QStringLiteral("triangle"), QStringLiteral("--period"),
                      QStringLiteral("80")},
                     a11y);
    if (QTest::currentTestFailed())
        return;
    plotMenu({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")}); // 单次
    measureOneSweep(400,
                    {QStringLiteral("最大值 4.51V"), QStringLiteral("最小值 0.51V"), QStringLiteral("峰峰值 4.00V"),
                     QStringLiteral("平均值 2.50V")},
                    6.4);
}

void TestE2eTrigger::autoTriggerShowsTheSignalWhateverTheLevel()
{
    const QProcessEnvironment a11y = startAccessibilityBus();
    QVERIFY(!a11y.isEmpty());
    startOnSquareWave(a11y);
    if (QTest::currentTestFailed())
        return;

    // 触发 → 自动, after 下降沿; the level at 4.8 V, above the wave's 4.5 V.
    plotMenu({QStringLiteral("Down"), QStringLiteral("Right"), QStringLiteral("Down"), QStringLiteral("Down"),
              QStringLiteral("Down"), QStringLiteral("Return")});
    enterLevel(QStringLiteral("4.8"));
    if (QTest::currentTestFailed())
        return;
    connectAndStart();
    if (QTest::currentTestFailed())
        return;

    // The wave is drawn all the same, both its levels, and the status line
    // says no crossing started it.
    const QString untriggered = QString::fromUtf8(status::AutoUntriggered);
    QVERIFY(waitUntil([&] {
        const ColourPixels red(m_x->plotImage(), Red);
        return red.count() > 300 && red.minRow() <= plotRow(230) + 1 && red.maxRow() >= plotRow(26) - 1;
    }));
    QVERIFY(waitUntil([&] { return windowLabels().contains(untriggered); }));

    // The level inside the wave: each sweep starts on a rising edge, and the
    // status is the start's again.
    enterLevel(QStringLiteral("2.5"));
    if (QTest::currentTestFailed())
        return;
    QVERIFY(waitUntil([&] {
        const QStringList labels = windowLabels();
        return labels.contains(QString::fromUtf8(status::Started)) && !labels.contains(untriggered);
    }));
    // Every picture with its first 40 samples drawn shows them high.
    int seen = 0;
    int low = 0;
    QVERIFY(waitUntil([&] {
        const std::vector<int> rows = ColourPixels(m_x->plotImage(), Red).rowsIn(plotColumn(40));
        if (!rows.empty()) {
            ++seen;
            low += rows.front() < plotRow(230) - 1 || rows.back() > plotRow(230) + 1;
        }
        return seen >= 10;
    }, 30000));
    QCOMPARE(low, 0);
    // Two stored sweeps, a second apart, the same from the edge on.
    const QString first = m_dir->filePath(QStringLiteral("first.csv"));
    const QString second = m_dir->filePath(QStringLiteral("second.csv"));
    QElapsedTimer timer;
    timer.start();
    const QList<int> a = exportWritten(first, 161);
    QVERIFY(waitUntil([&] { return timer.elapsed() > 1000; }));
    const QList<int> b = exportWritten(second, 161);
    if (QTest::currentTestFailed())
        return;
    for (const QList<int> *values : {&a, &b}) {
        for (int p = 0; p <= 78; ++p)
            QVERIFY2(values->at(p) == 230, qPrintable(QStringLiteral("position %1: %2").arg(p).arg(values->at(p))));
        QCOMPARE(values->at(79), 128);
        QCOMPARE(values->at(80), 26);
    }
    QCOMPARE(a.mid(0, 160), b.mid(0, 160));
    QCOMPARE(windowLabels().contains(untriggered), false);

    stopAndLeave();
}

void TestE2eTrigger::noiseMovesTheTriggerWithoutABand_data()
{
    QTest::addColumn<QString>("band"); // typed into the level dialog; empty: the default
    QTest::addColumn<bool>("steady");
    QTest::newRow("the default band of 0.08 V: steady") << QString() << true;
    QTest::newRow("no band: jumps") << QStringLiteral("0") << false;
}

// The simulator's triangle of 160 samples from 0.55 to 4.47 V (28 to 228),
// 2.5 units a sample, with noise of up to 3 units either way (--noise): it
// rises through 2.5 V at sample 40 and falls through it at 120. Ten samples
// after a rising start the wave is near 2.99 V (153), after a falling one
// near 2.02 V (103).
void TestE2eTrigger::noiseMovesTheTriggerWithoutABand()
{
    QFETCH(QString, band);
    QFETCH(bool, steady);
    startOnSimulator({QStringLiteral("--wave"), QStringLiteral("triangle"), QStringLiteral("--period"),
                      QStringLiteral("160"), QStringLiteral("--vpp"), QStringLiteral("3.92"), QStringLiteral("--offset"),
                      QStringLiteral("2.51"), QStringLiteral("--noise"), QStringLiteral("3")});
    if (QTest::currentTestFailed())
        return;

    // 触发 → 上升沿 at 2.5 V; the band as the row has it.
    plotMenu({QStringLiteral("Down"), QStringLiteral("Right"), QStringLiteral("Down"), QStringLiteral("Return")});
    if (!band.isEmpty())
        enterLevel(QStringLiteral("2.5"), band);
    if (QTest::currentTestFailed())
        return;
    connectAndStart();
    if (QTest::currentTestFailed())
        return;

    // Each picture whose sweep has reached position 20 shows how it began.
    int rising = 0;
    int falling = 0;
    const int levelRow = plotRow(128);
    QVERIFY(waitUntil([&] {
        const std::vector<int> rows = ColourPixels(m_x->plotImage(), Red).rowsIn(plotColumn(20));
        if (!rows.empty() && rows.back() < levelRow)
            ++rising;
        else if (!rows.empty() && rows.front() > levelRow)
            ++falling;
        return steady ? rising + falling >= 25 : falling > 0;
    }, 40000));
    qInfo("%d sweeps seen starting on the rise, %d on the fall", rising, falling);
    if (steady)
        QCOMPARE(falling, 0);
    else
        QVERIFY(falling > 0);

    stopAndLeave();
}

QTEST_GUILESS_MAIN(TestE2eTrigger)
#include "tst_e2e_trigger.moc"
