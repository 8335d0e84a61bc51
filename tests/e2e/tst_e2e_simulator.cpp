// The real program on an X server with the device simulator on its serial
// port 1: a whole session as an operator runs it, watched on the screen.

#include "e2e/e2esession.h"

#include <QtTest>

#include <cstdlib>
#include <memory>

using namespace e2e;

class TestE2eSimulator : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void liveTraceThenCursorOnTheStoppedTrace();

private:
    std::unique_ptr<XSession> m_x;
    std::unique_ptr<Program> m_sim;
    std::unique_ptr<Program> m_program;
};

void TestE2eSimulator::init()
{
    m_x = std::make_unique<XSession>();
    QVERIFY2(m_x->isValid(), qPrintable(m_x->serverErrors()));
}

void TestE2eSimulator::cleanup()
{
    if (m_x)
        keepScreenOnFailure(*m_x);
    m_program.reset();
    m_sim.reset();
    m_x.reset();
}

void TestE2eSimulator::liveTraceThenCursorOnTheStoppedTrace()
{
    // The simulator's default: a sine of period 50 between samples 26 and 230.
    m_sim = std::make_unique<Program>(*m_x, buildPath(QStringLiteral("tools/quorvel-sim")));
    QTRY_VERIFY_WITH_TIMEOUT(m_sim->firstLine().startsWith(QLatin1String("/dev/")), ConditionDeadlineMs);
    QProcessEnvironment env;
    env.insert(QStringLiteral("QUORVEL_PORT"), m_sim->firstLine());
    m_program = std::make_unique<Program>(*m_x, buildPath(QStringLiteral("quorvel")), QStringList(), env);
    QTRY_COMPARE_WITH_TIMEOUT(m_x->windows(QStringLiteral("^300$")).size(), 1, ConditionDeadlineMs);
    QVERIFY(mainWindowInPlace(*m_x));
    const QImage scrollBarRest = scrollBarAtRest(*m_x);
    QVERIFY2(!scrollBarRest.isNull(), "the window's first paint");

    const auto received = [this](const char *command) {
        return m_sim->errors().count(QStringLiteral("received '%1'").arg(QLatin1String(command)));
    };
    QVERIFY(m_x->click(command2));
    QTRY_COMPARE_WITH_TIMEOUT(received("d"), 1, ConditionDeadlineMs);
    QVERIFY(m_x->click(command1));
    QTRY_COMPARE_WITH_TIMEOUT(received("o"), 1, ConditionDeadlineMs);

    // A live red trace, at least one whole cycle: from the crest near the top
    // to the trough near the bottom. Each later sweep's first segment rises
    // from the bottom-left corner, so the leftmost columns are left out.
    const int crest = plotRow(230);
    const int trough = plotRow(26);
    const auto traceOf = [](const QImage &plotPicture) {
        return ColourPixels(plotPicture.copy(3, 0, plotPicture.width() - 3, plotPicture.height()), Red);
    };
    const auto wholeCycle = [&](const ColourPixels &red) {
        return red.count() > 100 && red.minRow() <= crest + 2 && red.maxRow() >= trough - 2;
    };
    QImage live;
    QVERIFY(waitUntil([&] { return wholeCycle(traceOf(live = m_x->plotImage())); }));
    QVERIFY(traceOf(live).minRow() >= crest - 2);
    QVERIFY(traceOf(live).maxRow() <= trough + 2);
    // It keeps moving while the device sends.
    QVERIFY(waitUntil([&] { return m_x->plotImage() != live; }));

    // Stop: the last bytes are drawn with the scroll bar turned on again,
    // and the picture holds still from then on.
    QVERIFY(m_x->click(command1));
    QTRY_COMPARE_WITH_TIMEOUT(received("d"), 2, ConditionDeadlineMs);
    const QImage stopped = stoppedPlot(*m_x, scrollBarRest);
    QVERIFY2(!stopped.isNull(), "the scroll bar at rest again after the stop");

    // Forty clicks on the right arrow put the cursor at 40 plot units.
    QVERIFY(m_x->click(hScroll2RightArrow(), 40));
    const int cursorColumn = plotColumn(40);
    const auto cursorShown = [&](const QImage &picture) {
        // The graticule's top row is white of its own; the cursor is below.
        const ColourPixels white(picture.copy(0, 1, picture.width(), picture.height() - 1), White);
        return white.columns() == std::vector<int>{cursorColumn} && white.count() > 100;
    };
    QImage cursor;
    QVERIFY(waitUntil([&] { return cursorShown(cursor = m_x->plotImage()); }));
    const ColourPixels white(cursor.copy(0, 1, cursor.width(), cursor.height() - 1), White);
    const std::vector<int> rows = white.rowsIn(cursorColumn);
    // Dashed, from the bottom edge up through the top edge.
    QVERIFY2(runCount(rows) >= 20, qPrintable(QString::number(runCount(rows))));
    const int bottomRow = plot.height() - 2; // the plot's last row, in the picture below the top row
    QVERIFY(rows.front() <= 8 && rows.back() >= bottomRow - 8);
    // The stored trace is drawn again up to the next write position, one
    // segment past where the live trace had reached; dashed, so its last
    // pixels may fall in a gap of the pattern (three pixels at most).
    // (A stop right after a sweep ended leaves the live picture empty.)
    const ColourPixels redrawn(cursor, Red);
    const ColourPixels liveTrace(stopped, Red);
    QVERIFY(redrawn.count() > 0);
    const int redrawnEnd = redrawn.columns().back();
    const int liveEnd = liveTrace.count() > 0 ? liveTrace.columns().back() : 0;
    QVERIFY2(std::abs(redrawnEnd - liveEnd) <= 3,
             qPrintable(QStringLiteral("redrawn to column %1, live to %2").arg(redrawnEnd).arg(liveEnd)));

    // Disconnect, then 结束: the program ends with success.
    QVERIFY(m_x->click(command2));
    QTRY_COMPARE_WITH_TIMEOUT(received("d"), 3, ConditionDeadlineMs);
    QVERIFY(m_x->click(command3));
    QTRY_VERIFY_WITH_TIMEOUT(!m_program->running(), ConditionDeadlineMs);
    QVERIFY(m_program->exitedWith(0));
    QCOMPARE(received("o"), 1);
}

QTEST_GUILESS_MAIN(TestE2eSimulator)
#include "tst_e2e_simulator.moc"
