// The real program on its own X server, the trigger as a person uses it from
// Picture1's menu: with an edge a sweep stays on screen after the signal
// ends, with auto at the line's rate every picture after the first sweep
// holds the trace, at 中间 a single pulse is drawn at the centre with the
// flat line before it, and 强制触发 starts a sweep on a flat line. The test
// plays the device on a pseudo-terminal of its own, or runs the simulator.

#include "e2e/e2efeatures.h"
#include "window/captions.h"

#include <QtTest>

#include <memory>

using namespace e2e;

namespace {

QByteArray flat(int count, int value)
{
    return QByteArray(count, char(quint8(value)));
}

// A square of 40 samples, high (230, 4.5 V) first, then low (26, 0.5 V).
QByteArray square(int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes.append(char(quint8(i % 40 < 20 ? 230 : 26)));
    return bytes;
}

// 触发's entries from the plot menu's top: 自由, 上升沿, 下降沿 and 自动,
// then past a separator 触发电平…, 触发释抑… and 触发位置, and past another
// 强制触发.
QStringList triggerEntry(int downs)
{
    QStringList keys{QStringLiteral("Down"), QStringLiteral("Right")};
    for (int i = 0; i < downs; ++i)
        keys << QStringLiteral("Down");
    return keys;
}

const QStringList RisingEdge = triggerEntry(1) << QStringLiteral("Return");
const QStringList AutoTrigger = triggerEntry(3) << QStringLiteral("Return");
const QStringList Centre = triggerEntry(6) << QStringLiteral("Right") << QStringLiteral("Down")
                                           << QStringLiteral("Down") << QStringLiteral("Return");
const QStringList ForceTrigger = triggerEntry(7) << QStringLiteral("Return");
// 按线路速率, the fifth entry of the menu itself.
const QStringList LineRate{QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
                           QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")};

} // namespace

class TestE2eHeldSweep : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void anEdgesSweepStaysAfterTheSignalEnds();
    void autoAtTheLineRateNeverShowsABarePlot();
    void aPulseAtTheCentreWithWhatCameBefore();
    void forceTriggerStartsOnAFlatLine();

private:
    void startOnDevice();
    void connectAndStart();
    void leave();
    void send(const QByteArray &bytes);
    void enterLevel(const QString &volts);
    QList<int> exportedValues();

    std::unique_ptr<XSession> m_x;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<LinkedDevice> m_device;
    std::unique_ptr<Program> m_sim;
    std::unique_ptr<Program> m_program;
};

void TestE2eHeldSweep::init()
{
    startCase(m_x, m_dir);
}

void TestE2eHeldSweep::cleanup()
{
    endCase(m_x, m_dir, m_program, m_sim, m_device);
}

void TestE2eHeldSweep::startOnDevice()
{
    m_device = std::make_unique<LinkedDevice>(*m_dir, QStringLiteral("device"));
    QVERIFY(m_device->isValid());
    m_program = startQuorvel(*m_x, m_dir->filePath(QStringLiteral("config")), {QStringLiteral("--port"), m_device->path()});
    QVERIFY(m_program);
}

void TestE2eHeldSweep::connectAndStart()
{
    QVERIFY(m_x->click(command2));
    QCOMPARE(m_device->read(1), QByteArray("d"));
    QVERIFY(m_x->click(command1));
    QCOMPARE(m_device->read(1), QByteArray("o"));
}

void TestE2eHeldSweep::leave()
{
    QVERIFY(m_x->click(command1));
    QVERIFY(m_x->click(command2));
    QVERIFY(m_x->click(command3));
    QVERIFY(waitUntil([&] { return !m_program->running(); }));
    QVERIFY(m_program->exitedWith(0));
}

// Sent, and read by the program to the last byte.
void TestE2eHeldSweep::send(const QByteArray &bytes)
{
    QVERIFY(writeWithin(m_device->pty(), bytes, ConditionDeadlineMs));
    QVERIFY2(m_device->pty().waitUntilTaken(ConditionDeadlineMs), "the program did not read what was sent");
}

void TestE2eHeldSweep::enterLevel(const QString &volts)
{
    const QStringList before = visibleWindows(*m_x);
    choosePlotMenu(*m_x, triggerEntry(4) << QStringLiteral("Return"));
    const QString dialog = waitForNewWindow(*m_x, before);
    QVERIFY(!dialog.isEmpty());
    QVERIFY(keys(*m_x, {QStringLiteral("ctrl+a")}));
    QVERIFY(typeText(*m_x, volts));
    QVERIFY(keys(*m_x, {QStringLiteral("Return")}));
    QVERIFY(waitUntil([&] { return visibleWindows(*m_x) == before; }));
}

// The value column of the exported sweep (导出数据…, Ctrl+E).
QList<int> TestE2eHeldSweep::exportedValues()
{
    const QString path = m_dir->filePath(QStringLiteral("sweep.csv"));
    QFile::remove(path);
    if (!m_x->tool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), mainWindow(*m_x)}))
        return {};
    const QStringList before = visibleWindows(*m_x);
    if (!keys(*m_x, {QStringLiteral("ctrl+e")}) || waitForNewWindow(*m_x, before).isEmpty())
        return {};
    keys(*m_x, {QStringLiteral("ctrl+a")});
    typeText(*m_x, path);
    keys(*m_x, {QStringLiteral("Return")});
    if (!waitUntil([&] { return QFile::exists(path) && visibleWindows(*m_x) == before; }))
        return {};
    return e2e::exportedValues(path);
}

void TestE2eHeldSweep::anEdgesSweepStaysAfterTheSignalEnds()
{
    startOnDevice();
    if (QTest::currentTestFailed())
        return;
    choosePlotMenu(*m_x, RisingEdge);
    connectAndStart();
    if (QTest::currentTestFailed())
        return;

    // The first sweep starts at the square's first rising edge and takes its
    // 200 samples; the byte after ends it, the next edge (40 later) starts
    // the second, which runs into the flat line after the square: 160
    // samples of square, then 40 flat. The flat line never crosses 2.5 V.
    send(flat(50, 26) + square(400) + flat(600, 26));
    if (QTest::currentTestFailed())
        return;
    const auto heldShown = [this] {
        const ColourPixels red(m_x->plotImage(), Red);
        // Both levels of the square, and the flat line over the last fifth.
        return red.count() > 300 && red.minRow() <= plotRow(230) + 1 && red.maxRow() >= plotRow(26) - 1
               && !red.rowsIn(plotColumn(390)).empty();
    };
    QVERIFY2(waitUntil(heldShown), "the last sweep is not on screen once the signal ended");
    const QList<int> held = exportedValues();
    QCOMPARE(held.size(), 399); // positions 0 to 398
    for (int p = 0; p <= 318; p += 2)
        QVERIFY2(held.at(p) == ((p / 2) % 40 < 20 ? 230 : 26), qPrintable(QString::number(p)));
    for (int p = 320; p <= 398; p += 2)
        QCOMPARE(held.at(p), 26);

    // Long after, more of the flat line: the sweep is still there.
    send(flat(2000, 27));
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(waitUntil(heldShown), "the held sweep went");
    QCOMPARE(exportedValues(), held);
    leave();
}

void TestE2eHeldSweep::autoAtTheLineRateNeverShowsABarePlot()
{
    // The simulator's sine of 50 samples between 0.5 and 4.5 V at the line's
    // 1920 bytes a second, the level at 4.9 V above it: every sweep starts
    // untriggered after auto's wait of 200 bytes (104 ms), as long as the
    // sweep itself.
    const QString link = m_dir->filePath(QStringLiteral("sim"));
    m_sim = std::make_unique<Program>(*m_x, buildPath(QStringLiteral("tools/quorvel-sim")),
                                      QStringList{QStringLiteral("--link"), link});
    QVERIFY(waitUntil([&] { return m_sim->firstLine().startsWith(QLatin1String("/dev/")); }));
    m_program = startQuorvel(*m_x, m_dir->filePath(QStringLiteral("config")), {QStringLiteral("--port"), link});
    QVERIFY(m_program);
    choosePlotMenu(*m_x, LineRate);
    choosePlotMenu(*m_x, AutoTrigger);
    enterLevel(QStringLiteral("4.9"));
    if (QTest::currentTestFailed())
        return;
    QVERIFY(m_x->click(command2));
    QVERIFY(m_x->click(command1));

    // Once a whole sweep has been drawn, the plot is bare no more: a sweep
    // stays until the next starts, which clears it and draws at once what
    // came with its first byte. Only a frame that ends with that byte shows
    // its first point alone (about one sweep in a hundred, for one frame of
    // the two a sweep lasts), where a cleared plot waiting out auto's 104 ms
    // was half the looks before.
    QVERIFY(waitUntil([&] { return ColourPixels(m_x->plotImage(), Red).count() > 300; }));
    int bare = 0;
    for (int look = 0; look < 40; ++look)
        bare += ColourPixels(m_x->plotImage(), Red).count() == 0;
    qInfo("%d of 40 looks bare", bare);
    QVERIFY2(bare <= 2, qPrintable(QStringLiteral("%1 of 40 looks bare").arg(bare)));
    QVERIFY(m_x->click(command1));
    QVERIFY(m_x->click(command2));
    QVERIFY(m_x->click(command3));
    QVERIFY(waitUntil([&] { return !m_program->running(); }));
}

void TestE2eHeldSweep::aPulseAtTheCentreWithWhatCameBefore()
{
    startOnDevice();
    if (QTest::currentTestFailed())
        return;
    // 1ms: 50 units, the crossing at 24 with the 12 bytes before it at 0 to
    // 22.
    QVERIFY(m_x->click(controls::windowRect(controls::byName("Option14"))));
    choosePlotMenu(*m_x, RisingEdge);
    choosePlotMenu(*m_x, Centre);
    connectAndStart();
    if (QTest::currentTestFailed())
        return;
    send(flat(100, 60) + flat(5, 200) + flat(100, 60));
    if (QTest::currentTestFailed())
        return;

    // The edge at the centre column, the flat line at 60 to its left, the
    // pulse's top to its right.
    const int centre = plotColumn(24, 50);
    QVERIFY2(waitUntil([&] {
        const ColourPixels red(m_x->plotImage(), Red);
        const std::vector<int> left = red.rowsIn(centre - plotColumn(14, 50));
        const std::vector<int> right = red.rowsIn(centre + plotColumn(4, 50));
        return !left.empty() && std::abs(left.front() - plotRow(60)) <= 1 && !right.empty()
               && std::abs(right.front() - plotRow(200)) <= 1;
    }), "the pulse is not at the centre with the flat line before it");
    const QList<int> values = exportedValues();
    QCOMPARE(values.size(), 49);
    for (int p = 0; p <= 22; p += 2)
        QCOMPARE(values.at(p), 60);
    for (int p = 24; p <= 32; p += 2)
        QCOMPARE(values.at(p), 200);
    QCOMPARE(values.at(34), 60);
    leave();
}

void TestE2eHeldSweep::forceTriggerStartsOnAFlatLine()
{
    startOnDevice();
    if (QTest::currentTestFailed())
        return;
    choosePlotMenu(*m_x, RisingEdge);
    connectAndStart();
    if (QTest::currentTestFailed())
        return;
    send(flat(300, 90));
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(ColourPixels(m_x->plotImage(), Red).count(), 0);

    choosePlotMenu(*m_x, ForceTrigger);
    if (QTest::currentTestFailed())
        return;
    send(flat(300, 90));
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(waitUntil([&] {
        const ColourPixels red(m_x->plotImage(), Red);
        return red.count() > 300 && std::abs(red.minRow() - plotRow(90)) <= 1;
    }), "no sweep after 强制触发");
    leave();
}

QTEST_GUILESS_MAIN(TestE2eHeldSweep)
#include "tst_e2e_heldsweep.moc"
