// The two cursors from outside: on a stopped trace of the simulator's square
// wave, a click and a Shift+click at the two falling edges of one period put
// the period and its inverse in the status line, as a screen reader reads it.

#include "e2e/e2efeatures.h"

#include <QRegularExpression>
#include <QtTest>

#include <memory>

using namespace e2e;

class TestE2eCursors : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void twoClicksMeasureAPeriod();

private:
    int simulatorReceived(const char *command)
    {
        return m_sim->errors().count(QStringLiteral("received '%1'").arg(QLatin1String(command)));
    }
    // The left button at a column of the plot, with Shift held when asked.
    bool clickColumn(int column, bool shift);
    // Picture1's menu by the keyboard: the keys after it opens.
    void plotMenu(const QStringList &keyNames) { choosePlotMenu(*m_x, keyNames); }

    std::unique_ptr<XSession> m_x;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Program> m_bus;
    std::unique_ptr<Program> m_sim;
    std::unique_ptr<Program> m_program;
};

void TestE2eCursors::init()
{
    startCase(m_x, m_dir);
}

void TestE2eCursors::cleanup()
{
    endCase(m_x, m_dir, m_program, m_sim, m_bus);
}

bool TestE2eCursors::clickColumn(int column, bool shift)
{
    QStringList arguments{QStringLiteral("mousemove"), QString::number(plot.left() + column),
                          QString::number(plot.center().y())};
    if (shift)
        arguments << QStringLiteral("keydown") << QStringLiteral("shift");
    arguments << QStringLiteral("click") << QStringLiteral("1");
    if (shift)
        arguments << QStringLiteral("keyup") << QStringLiteral("shift");
    return m_x->tool(QStringLiteral("xdotool"), arguments);
}

void TestE2eCursors::twoClicksMeasureAPeriod()
{
    const QProcessEnvironment a11y = startAccessibilityBus(*m_x, m_bus);
    QVERIFY(!a11y.isEmpty());

    // 80 samples a period, 40 at 230 and 40 at 26: 160 positions, 6.4 ms at
    // the device's 0.08 ms a sample.
    const QString link = m_dir->filePath(QStringLiteral("sim"));
    m_sim = std::make_unique<Program>(*m_x, buildPath(QStringLiteral("tools/quorvel-sim")),
                                      QStringList{QStringLiteral("--wave"), QStringLiteral("square"),
                                                  QStringLiteral("--period"), QStringLiteral("80"),
                                                  QStringLiteral("--link"), link});
    QVERIFY(waitUntil([&] { return m_sim->firstLine().startsWith(QLatin1String("/dev/")); }));
    m_program = startQuorvel(*m_x, m_dir->filePath(QStringLiteral("config")), {QStringLiteral("--port"), link}, a11y);
    QVERIFY(m_program);
    const QImage scrollBarRest = scrollBarAtRest(*m_x);
    QVERIFY2(!scrollBarRest.isNull(), "the window's first paint");

    // 触发 → 上升沿 and 单次: one sweep that starts on a rising edge, so the
    // falling edges' midpoints stand at positions 79 and 239 of the 400,
    // and stops once full.
    plotMenu({QStringLiteral("Down"), QStringLiteral("Right"), QStringLiteral("Down"), QStringLiteral("Return")});
    plotMenu({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
    if (QTest::currentTestFailed())
        return;

    QVERIFY(m_x->click(command2));
    QVERIFY(waitUntil([&] { return simulatorReceived("d") == 1; }));
    QVERIFY(m_x->click(command1));
    QVERIFY(waitUntil([&] { return simulatorReceived("o") == 1; }));
    QVERIFY(waitUntil([&] { return simulatorReceived("d") == 2; }));

    // The stopped trace crosses the middle level where the clicks go. (The
    // full sweep's end shows it with the scroll bar turned on again.)
    const QImage stopped = stoppedPlot(*m_x, scrollBarRest);
    QVERIFY2(!stopped.isNull(), "the scroll bar at rest again after the single sweep");
    const int middleRow = plotRow(128);
    const auto crossesMiddle = [&](int column) {
        for (int x = column - 1; x <= column + 1; ++x)
            if (stopped.pixel(x, middleRow) == Red)
                return true;
        return false;
    };
    const int firstEdge = plotColumn(79);  // 78
    const int secondEdge = plotColumn(239); // 237
    QVERIFY2(crossesMiddle(firstEdge) && crossesMiddle(secondEdge), "no falling edges where expected");

    QVERIFY(clickColumn(firstEdge, false));
    QVERIFY(clickColumn(secondEdge, true));

    // The status line as a screen reader hears it.
    const QRegularExpression delta(QStringLiteral("^Δt=(-?[0-9.]+)ms ΔV=(-?[0-9.E+-]+)V 1/Δt=([0-9.]+)Hz$"));
    QStringList labels;
    const QRegularExpressionMatch match = waitForWindowLabel(*m_x, *m_bus, delta, labels);
    QVERIFY2(match.hasMatch(), qPrintable(labels.join(QLatin1Char('|'))));
    qInfo("status line: %s", qPrintable(match.captured(0)));
    const double periodMs = match.captured(1).toDouble();
    const double frequencyHz = match.captured(3).toDouble();
    // Within one position (0.04 ms) of the period, and the inverse of that.
    QVERIFY2(std::abs(periodMs - 6.4) <= 0.04 + 1e-9, qPrintable(match.captured(0)));
    QVERIFY2(frequencyHz >= 1000 / 6.44 - 0.5 && frequencyHz <= 1000 / 6.36 + 0.5, qPrintable(match.captured(0)));
    // Both clicks on the same level of the wave.
    QCOMPARE(match.captured(2), QStringLiteral("0.00"));

    // The second cursor shows in cyan on screen, beside the white first one.
    QVERIFY2(waitUntil([&] {
        const QImage measured = m_x->plotImage();
        return !ColourPixels(measured, qRgb(0, 255, 255)).rowsIn(secondEdge).empty()
               && !ColourPixels(measured, White).rowsIn(firstEdge).empty();
    }), "a cyan cursor at the second edge, a white one at the first");

    QVERIFY(m_x->click(command2));
    QVERIFY(waitUntil([&] { return simulatorReceived("d") == 3; }));
    QVERIFY(m_x->click(command3));
    QVERIFY(waitUntil([&] { return !m_program->running(); }));
    QVERIFY(m_program->exitedWith(0));
}

QTEST_GUILESS_MAIN(TestE2eCursors)
#include "tst_e2e_cursors.moc"
