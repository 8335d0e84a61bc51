// The real program on an X server, its serial port 1 a pseudo-terminal that
// this test plays as the device: what the operator's clicks send, and what
// the device's bytes put on the screen.

#include "e2e/e2esession.h"
#include "support/ptypair.h"

#include <QtTest>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <sys/ioctl.h>
#include <termios.h>

using namespace e2e;

class TestE2eDevice : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startUpShowsTheBareGraticule();
    void deviceBytesBecomeTheTrace();
    void guardsAnswerWithAMessageBox();
    void connectsAgainAndAfterARestart();

private:
    // Starts the program on the pseudo-terminal and waits for its window.
    bool startProgram();
    // 串口断开 (the stop byte reaches the device), then 结束: the program ends
    // with success and sends nothing more. A failure returns from here only,
    // so this is the last step of a test.
    void disconnectAndEnd();

    std::unique_ptr<XSession> m_x;
    std::unique_ptr<PtyPair> m_device;
    std::unique_ptr<Program> m_program;
};

void TestE2eDevice::init()
{
    m_x = std::make_unique<XSession>();
    QVERIFY2(m_x->isValid(), qPrintable(m_x->serverErrors()));
    m_device = std::make_unique<PtyPair>();
    QVERIFY(m_device->isValid());
}

void TestE2eDevice::cleanup()
{
    if (m_x)
        keepScreenOnFailure(*m_x);
    m_program.reset();
    m_device.reset();
    m_x.reset();
}

bool TestE2eDevice::startProgram()
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("QUORVEL_PORT"), m_device->slavePath());
    m_program = std::make_unique<Program>(*m_x, buildPath(QStringLiteral("quorvel")), QStringList(), env);
    if (!waitUntil([&] { return !m_program->running() || !m_x->windows(QStringLiteral("^300$")).isEmpty(); }))
        return false;
    return m_program->running() && mainWindowInPlace(*m_x);
}

void TestE2eDevice::disconnectAndEnd()
{
    QVERIFY(m_x->click(command2));
    QCOMPARE(m_device->read(1), QByteArray("d"));
    QVERIFY(m_x->click(command3));
    QTRY_VERIFY_WITH_TIMEOUT(!m_program->running(), ConditionDeadlineMs);
    QVERIFY(m_program->exitedWith(0));
    QVERIFY(m_device->readSentUntilNow().isEmpty());
}

void TestE2eDevice::startUpShowsTheBareGraticule()
{
    // startProgram() has found the window "300" at the origin, 590 by 421.
    QVERIFY(startProgram());

    // The graticule's own pixels, shown unscaled from the plot's top-left:
    // the first paint holds every mark.
    QImage picture;
    QString why;
    QVERIFY2(waitUntil([&] { return bareGraticuleShown(picture = m_x->plotImage(), &why); }), qPrintable(why));
    // Below the graticule's last row the picture box's own colour shows.
    QVERIFY(picture.pixel(200, 316) != picture.pixel(200, 315));
    QCOMPARE(ColourPixels(picture, Red).count(), 0);

    // The port stays closed until Command2: the device hears nothing.
    QVERIFY(m_device->readSentUntilNow().isEmpty());
}

void TestE2eDevice::deviceBytesBecomeTheTrace()
{
    QVERIFY(startProgram());
    QImage bare;
    QString why;
    QVERIFY2(waitUntil([&] { return bareGraticuleShown(bare = m_x->plotImage(), &why); }), qPrintable(why));

    QVERIFY(m_x->click(command2));
    QCOMPARE(m_device->read(1), QByteArray("d"));
    QVERIFY(m_x->click(command1));
    QCOMPARE(m_device->read(1), QByteArray("o"));

    // A first sweep of the start-up 400 units: 100 samples at 200, then 100
    // at 60, stored at positions 0 to 398.
    const QByteArray high(100, char(200));
    const QByteArray low(100, char(60));
    QVERIFY(m_device->write(high + low));

    const int highRow = plotRow(200);
    const int lowRow = plotRow(60);
    const int lastColumn = plotColumn(398);
    QImage picture;
    QVERIFY(waitUntil([&] { return !ColourPixels(picture = m_x->plotImage(), Red).rowsIn(lastColumn).empty(); }));
    const ColourPixels red(picture, Red);
    const auto onlyNear = [&red](int column, int row) {
        const std::vector<int> rows = red.rowsIn(column);
        return !rows.empty() && rows.front() >= row - 1 && rows.back() <= row + 1;
    };
    for (int column = plotColumn(2); column <= plotColumn(196); ++column)
        QVERIFY2(onlyNear(column, highRow), qPrintable(QStringLiteral("column %1").arg(column)));
    for (int column = plotColumn(202); column <= lastColumn; ++column)
        QVERIFY2(onlyNear(column, lowRow), qPrintable(QStringLiteral("column %1").arg(column)));
    // The step between the halves is unbroken, and nothing lies past the
    // last sample.
    for (int row = highRow + 1; row < lowRow; ++row) {
        bool covered = false;
        for (int column = plotColumn(198); column <= plotColumn(200); ++column)
            covered = covered || picture.pixel(column, row) == Red;
        QVERIFY2(covered, qPrintable(QStringLiteral("step row %1").arg(row)));
    }
    QCOMPARE(red.columns().back(), lastColumn);

    // Stop, and forty clicks on the scroll bar's right arrow: the cursor at
    // 40 plot units, dashed white from the bottom edge through the top.
    QVERIFY(m_x->click(command1));
    QCOMPARE(m_device->read(1), QByteArray("d"));
    QVERIFY(m_x->click(hScroll2RightArrow(), 40));
    const int cursorColumn = plotColumn(40);
    // The graticule's top row is white of its own; the cursor shows below.
    const auto belowTopRow = [](const QImage &plotPicture) {
        return plotPicture.copy(0, 1, plotPicture.width(), plotPicture.height() - 1);
    };
    QVERIFY(waitUntil([&] {
        return ColourPixels(belowTopRow(picture = m_x->plotImage()), White).columns()
               == std::vector<int>{cursorColumn};
    }));
    const std::vector<int> cursorRows = ColourPixels(belowTopRow(picture), White).rowsIn(cursorColumn);
    QVERIFY2(runCount(cursorRows) >= 30, qPrintable(QString::number(runCount(cursorRows))));
    QVERIFY(cursorRows.size() > 150);
    const int bottomRow = plot.height() - 2; // the plot's last row, in the picture below the top row
    QVERIFY(cursorRows.front() <= 8 && cursorRows.back() >= bottomRow - 8);

    // The stored trace comes back dashed, on the same rows as before.
    const ColourPixels redrawn(picture, Red);
    std::vector<int> highColumns;
    for (const QPoint &p : redrawn.points) {
        if (p.x() >= plotColumn(2) && p.x() <= plotColumn(196)) {
            QVERIFY2(std::abs(p.y() - highRow) <= 1, qPrintable(QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y())));
            highColumns.push_back(p.x());
        } else if (p.x() >= plotColumn(202) && p.x() < lastColumn) {
            QVERIFY2(std::abs(p.y() - lowRow) <= 1, qPrintable(QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y())));
        }
    }
    // It runs through the next write position, 400, which no byte has
    // reached yet: its last segments fall to 0 at the right-hand edge.
    const std::vector<int> fall = redrawn.rowsIn(plotColumn(399));
    QVERIFY(!fall.empty() && fall.back() >= plotRow(0) - 8);
    std::sort(highColumns.begin(), highColumns.end());
    QVERIFY2(runCount(highColumns) >= 15, qPrintable(QString::number(runCount(highColumns))));
    QVERIFY(highColumns.size() > 80);

    // 信息清除 wipes the drawing back to the bare graticule.
    QVERIFY(m_x->click(command4));
    QTRY_COMPARE_WITH_TIMEOUT(m_x->plotImage(), bare, ConditionDeadlineMs);

    // Disconnect, then 结束 ends the program with success.
    disconnectAndEnd();
}

void TestE2eDevice::guardsAnswerWithAMessageBox()
{
    QVERIFY(startProgram());
    const QString box = QStringLiteral("^Quorvel$");

    // 采样开始 with the port closed: a message box, and nothing is sent.
    QVERIFY(m_x->click(command1));
    QTRY_COMPARE_WITH_TIMEOUT(m_x->windows(box).size(), 1, ConditionDeadlineMs);
    QVERIFY(m_device->readSentUntilNow().isEmpty());
    QVERIFY(m_x->key(QStringLiteral("Return")));
    QTRY_VERIFY_WITH_TIMEOUT(m_x->windows(box).isEmpty(), ConditionDeadlineMs);
    QVERIFY(m_program->running());

    // 结束 while connected: a message box, and the program keeps running.
    QVERIFY(m_x->click(command2));
    QCOMPARE(m_device->read(1), QByteArray("d"));
    QVERIFY(m_x->click(command3));
    QTRY_COMPARE_WITH_TIMEOUT(m_x->windows(box).size(), 1, ConditionDeadlineMs);
    QVERIFY(m_x->key(QStringLiteral("Return")));
    QTRY_VERIFY_WITH_TIMEOUT(m_x->windows(box).isEmpty(), ConditionDeadlineMs);
    QVERIFY(m_program->running());
    QCOMPARE(m_x->windows(QStringLiteral("^300$")).size(), 1);

    // After disconnecting, 结束 ends it.
    disconnectAndEnd();
}

QTEST_GUILESS_MAIN(TestE2eDevice)
void TestE2eDevice::connectsAgainAndAfterARestart()
{
    // The device stays open at this test's end all along, as the simulator
    // keeps its side; the line is found at 9600 baud, canonical.
    termios found{};
    QCOMPARE(::tcgetattr(m_device->slaveFd(), &found), 0);
    found.c_lflag |= ICANON | ECHO;
    ::cfsetispeed(&found, B9600);
    ::cfsetospeed(&found, B9600);
    QCOMPARE(::tcsetattr(m_device->slaveFd(), TCSANOW, &found), 0);
    QCOMPARE(::tcgetattr(m_device->slaveFd(), &found), 0);

    QVERIFY(startProgram());
    // 串口连接, 串口断开, 串口连接: each connect tells the device "d".
    QVERIFY(m_x->click(command2));
    QCOMPARE(m_device->read(1), QByteArray("d"));
    QVERIFY(m_x->click(command2));
    QCOMPARE(m_device->read(1), QByteArray("d"));
    QVERIFY(m_x->click(command2));
    QCOMPARE(m_device->read(1), QByteArray("d"));
    disconnectAndEnd();
    if (QTest::currentTestFailed())
        return;

    // The line as it was found, open to anyone.
    int exclusive = -1;
    QCOMPARE(::ioctl(m_device->slaveFd(), TIOCGEXCL, &exclusive), 0);
    QCOMPARE(exclusive, 0);
    termios left{};
    QCOMPARE(::tcgetattr(m_device->slaveFd(), &left), 0);
    QCOMPARE(cfgetospeed(&left), speed_t(B9600));
    QCOMPARE(left.c_lflag & (ICANON | ECHO), tcflag_t(ICANON | ECHO));

    // A second instance after the first closed.
    QVERIFY(startProgram());
    QVERIFY(m_x->click(command2));
    QCOMPARE(m_device->read(1), QByteArray("d"));
    disconnectAndEnd();
}

#include "tst_e2e_device.moc"
