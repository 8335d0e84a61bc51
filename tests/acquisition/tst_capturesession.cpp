// The capture session on its own, with no window: which sweep its readers
// read, what it says as bytes come, how settings reach the live sweep and a
// screen browsed, and how a line opens.

#include "acquisition/capturesession.h"
#include "support/ptypair.h"

#include <QSignalSpy>
#include <QTest>

#include <vector>

namespace {

QByteArray level(int count, int value)
{
    return QByteArray(count, char(quint8(value)));
}

// A square of period samples, half at high (first), half at low.
QByteArray square(int count, int period, int low, int high)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes.append(char(quint8(i % period < period / 2 ? high : low)));
    return bytes;
}

// The received samples a sweep wrote, as its readers take them.
std::vector<int> samplesOf(const Sweep &sweep)
{
    std::vector<int> samples;
    const TraceRange written = sweep.writtenPositions();
    for (int p = written.first + (written.first & 1); p <= written.last; p += 2)
        samples.push_back(sweep.valueAt(p));
    return samples;
}

std::vector<int> samplesOf(const QByteArray &bytes)
{
    return std::vector<int>(reinterpret_cast<const quint8 *>(bytes.constData()),
                            reinterpret_cast<const quint8 *>(bytes.constData()) + bytes.size());
}

// Takes the blocks as received while sampling, with no line open.
void sample(CaptureSession &session, const QList<QByteArray> &blocks)
{
    session.startSampling();
    for (const QByteArray &block : blocks)
        session.take(block);
}

} // namespace

using Measured = CaptureSession::Measured;
Q_DECLARE_METATYPE(Measured)

class TestCaptureSession : public QObject
{
    Q_OBJECT

private slots:
    void measuredWhileSampling_data();
    void measuredWhileSampling();
    void measuredWhenStopped_data();
    void measuredWhenStopped();
    void singleSweepHoldsAndStops();
    void whatItSaysOfEachBlock();
    void settingsReachTheLiveSweep();
    void aSettingsChangeDropsTheCompleteSweep();
    void aTriggersSweepIsHeld_data();
    void aTriggersSweepIsHeld();
    void holdoffInBytes_data();
    void holdoffInBytes();
    void whatCameBeforeAStopDoesNotLeadUp();
    void forcedStartOnAFlatLine();
    void browsingTheHistory();
    void aScreenIsSweptAgainFromItsByte();
    void aScreenSweptFromAnyByte();
    void openingTheLine();
};

void TestCaptureSession::measuredWhileSampling_data()
{
    QTest::addColumn<QList<QByteArray>>("blocks");
    QTest::addColumn<QByteArray>("expected"); // the samples read
    QTest::addColumn<Measured>("measured");
    QTest::addColumn<QList<QByteArray>>("completions"); // what measured() read at each sweepCompleted

    // The start-up span, 400 units: 200 samples fill a sweep, the byte after
    // them only clears; a later sweep starts at position 2, 199 samples.
    const QByteArray first = square(200, 40, 51, 204);
    QTest::newRow("nothing complete: the part on screen")
            << QList<QByteArray>{level(30, 9)} << level(30, 9) << Measured::OnScreenIncomplete << QList<QByteArray>{};
    QTest::newRow("just full") << QList<QByteArray>{first} << first << Measured::LastComplete
                               << QList<QByteArray>{first};
    QTest::newRow("the next under way")
            << QList<QByteArray>{first, level(1, 0) + level(40, 7)} << first << Measured::LastComplete
            << QList<QByteArray>{first};
    QTest::newRow("the next under way, one block")
            << QList<QByteArray>{first + level(1, 0) + level(40, 7)} << first << Measured::LastComplete
            << QList<QByteArray>{first};
    // Each sweep is said, the earlier one too, before the block's next byte clears it.
    QTest::newRow("the later of two in one block")
            << QList<QByteArray>{first + level(1, 0) + level(199, 88) + level(1, 0) + level(3, 250)}
            << level(199, 88) << Measured::LastComplete << QList<QByteArray>{first, level(199, 88)};
    QTest::newRow("the later, in pieces")
            << QList<QByteArray>{first.left(150), first.mid(150) + level(1, 0), level(100, 88), level(99, 88),
                                 level(2, 1)}
            << level(199, 88) << Measured::LastComplete << QList<QByteArray>{first, level(199, 88)};
    QTest::newRow("four in one block")
            << QList<QByteArray>{first + level(1, 0) + level(199, 10) + level(1, 0) + level(199, 20) + level(1, 0)
                                 + level(199, 30)}
            << level(199, 30) << Measured::LastComplete
            << QList<QByteArray>{first, level(199, 10), level(199, 20), level(199, 30)};
}

void TestCaptureSession::measuredWhileSampling()
{
    QFETCH(QList<QByteArray>, blocks);
    QFETCH(QByteArray, expected);
    QFETCH(Measured, measured);
    QFETCH(QList<QByteArray>, completions);

    CaptureSession session;
    std::vector<std::vector<int>> seen;
    connect(&session, &CaptureSession::sweepCompleted, this, [&] {
        QCOMPARE(session.measuredIs(), Measured::LastComplete);
        seen.push_back(samplesOf(session.measured()));
    });
    sample(session, blocks);
    QVERIFY(session.isSampling());
    QCOMPARE(session.measuredIs(), measured);
    QCOMPARE(samplesOf(session.measured()), samplesOf(expected));
    std::vector<std::vector<int>> expectedCompletions;
    for (const QByteArray &sweep : completions)
        expectedCompletions.push_back(samplesOf(sweep));
    QCOMPARE(seen, expectedCompletions);
    QCOMPARE(session.completedSweeps(), quint64(completions.size()));
    // The sweep on screen is still the one under way.
    QCOMPARE(&session.shown(), &session.live());
}

void TestCaptureSession::measuredWhenStopped_data()
{
    QTest::addColumn<QList<QByteArray>>("blocks");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<Measured>("measured");

    const QByteArray first = square(200, 40, 51, 204);
    QTest::newRow("stopped under way: the part on screen")
            << QList<QByteArray>{first, level(1, 0) + level(40, 7)} << level(40, 7) << Measured::OnScreenIncomplete;
    QTest::newRow("stopped full") << QList<QByteArray>{first} << first << Measured::OnScreen;
    QTest::newRow("stopped right after a wrap: nothing")
            << QList<QByteArray>{first + level(1, 0)} << QByteArray() << Measured::OnScreenIncomplete;
}

void TestCaptureSession::measuredWhenStopped()
{
    QFETCH(QList<QByteArray>, blocks);
    QFETCH(QByteArray, expected);
    QFETCH(Measured, measured);

    CaptureSession session;
    sample(session, blocks);
    session.stopSampling();
    QCOMPARE(session.measuredIs(), measured);
    QCOMPARE(samplesOf(session.measured()), samplesOf(expected));
    QCOMPARE(&session.measured(), &session.live());
    // Bytes that come while stopped leave it alone.
    session.take(level(50, 255));
    QCOMPARE(samplesOf(session.measured()), samplesOf(expected));
}

void TestCaptureSession::singleSweepHoldsAndStops()
{
    CaptureSession session;
    QSignalSpy held(&session, &CaptureSession::singleSweepHeld);
    QSignalSpy sampling(&session, &CaptureSession::samplingChanged);
    session.setSingleSweep(true);
    session.startSampling();
    QVERIFY(session.settings().hold);
    // The block goes past the sweep's end: the rest is not taken.
    session.take(level(150, 60) + level(100, 61));
    QCOMPARE(held.count(), 1);
    QCOMPARE(sampling.count(), 2);
    QCOMPARE(sampling.at(1).at(0).toBool(), false);
    QVERIFY(!session.isSampling());
    QCOMPARE(session.measuredIs(), Measured::OnScreen);
    QCOMPARE(samplesOf(session.measured()), samplesOf(level(150, 60) + level(50, 61)));
    // Only what the sweep took is kept in the history.
    QCOMPARE(session.history().end(), qint64(200));
    session.setSingleSweep(false);
    QVERIFY(!session.settings().hold);
}

void TestCaptureSession::whatItSaysOfEachBlock()
{
    CaptureSession session;
    QStringList said;
    connect(&session, &CaptureSession::received, this,
            [&](const QByteArray &bytes) { said << QStringLiteral("received %1").arg(bytes.size()); });
    connect(&session, &CaptureSession::taken, this, [&](const Sweep::Change &change) {
        said << QStringLiteral("taken %1 last %2").arg(change.taken).arg(change.lastSample);
    });
    connect(&session, &CaptureSession::sweepStarted, this, [&] { said << QStringLiteral("started"); });

    // Stopped, a block only shows its last byte; nothing is kept.
    session.take(level(3, 5));
    session.take(QByteArray());
    QCOMPARE(said, (QStringList{QStringLiteral("received 3"), QStringLiteral("taken 0 last 5"),
                                QStringLiteral("received 0")}));
    QVERIFY(session.receivedSinceStart());
    QCOMPARE(session.history().end(), qint64(0));

    said.clear();
    session.startSampling();
    QVERIFY(!session.receivedSinceStart());
    session.take(level(4, 6));
    QCOMPARE(said, (QStringList{QStringLiteral("received 4"), QStringLiteral("taken 4 last 6"),
                                QStringLiteral("started")}));
    QCOMPARE(session.history().end(), qint64(4));
}

void TestCaptureSession::settingsReachTheLiveSweep()
{
    CaptureSession session;
    QSignalSpy changed(&session, &CaptureSession::settingsChanged);
    QStringList order;
    connect(&session, &CaptureSession::aboutToChange, this, [&] {
        order << QStringLiteral("about %1").arg(session.live().xSpan());
    });
    connect(&session, &CaptureSession::settingsChanged, this, [&] {
        order << QStringLiteral("changed %1").arg(session.live().xSpan());
    });
    session.setXSpan(1600);
    QCOMPARE(order, (QStringList{QStringLiteral("about 400"), QStringLiteral("changed 1600")}));
    session.setYSpan(200);
    session.setTrigger(Sweep::Trigger::Falling);
    session.setTriggerLevel(1.0, 0.2);
    session.setTrigger(Sweep::Trigger::Auto);
    session.setSampleInterval(0.5);

    const SweepSettings s = session.settings();
    QCOMPARE(s.xSpan, 1600);
    QCOMPARE(s.ySpan, 200);
    QCOMPARE(s.trigger, Sweep::Trigger::Auto);
    // Auto looks for the edge chosen last.
    QCOMPARE(s.edge, Sweep::Trigger::Falling);
    QCOMPARE(s.level, 51);
    QCOMPARE(s.band, 10);
    QCOMPARE(s.autoWait, 200); // 100 ms at 0.5 ms a sample
    QVERIFY(session.live().settings() == s);
    QCOMPARE(session.triggerVolts(), 1.0);
    QCOMPARE(session.bandVolts(), 0.2);
    QCOMPARE(session.millisecondsPerUnit(), 0.25);
    QCOMPARE(changed.count(), 6);
}

void TestCaptureSession::aSettingsChangeDropsTheCompleteSweep()
{
    CaptureSession session;
    sample(session, {square(200, 40, 51, 204), level(1, 0) + level(20, 3)});
    QCOMPARE(session.measuredIs(), Measured::LastComplete);
    // The time per sample changes only how it is read.
    session.setSampleInterval(0.1);
    QCOMPARE(session.measuredIs(), Measured::LastComplete);
    // Another span or trigger: what was complete is not the signal now.
    session.setXSpan(800);
    QCOMPARE(session.measuredIs(), Measured::OnScreenIncomplete);
    QCOMPARE(&session.measured(), &session.live());
    sample(session, {level(379, 3), level(1, 0)});
    QCOMPARE(session.measuredIs(), Measured::LastComplete);
    session.setTrigger(Sweep::Trigger::Rising);
    QCOMPARE(session.measuredIs(), Measured::OnScreenIncomplete);
}

void TestCaptureSession::aTriggersSweepIsHeld_data()
{
    QTest::addColumn<bool>("stop");
    QTest::addColumn<bool>("clear");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<Measured>("measured");

    // Rising at 2.5 V: a square of 40 (high first) from its first rising
    // edge fills the 200 samples of a sweep; the flat line after it never
    // crosses.
    const QByteArray sweep = square(200, 40, 51, 204);
    QTest::newRow("sampling: the held sweep") << false << false << sweep << Measured::LastComplete;
    QTest::newRow("stopped: the held sweep on screen") << true << false << sweep << Measured::OnScreen;
    QTest::newRow("stopped and cleared: nothing") << true << true << QByteArray() << Measured::OnScreenIncomplete;
}

void TestCaptureSession::aTriggersSweepIsHeld()
{
    QFETCH(bool, stop);
    QFETCH(bool, clear);
    QFETCH(QByteArray, expected);
    QFETCH(Measured, measured);

    CaptureSession session;
    session.setTrigger(Sweep::Trigger::Rising);
    std::vector<Sweep::Change> taken;
    connect(&session, &CaptureSession::taken, this, [&](const Sweep::Change &change) { taken.push_back(change); });
    sample(session, {level(5, 20), square(200, 40, 51, 204) + level(300, 20)});
    QVERIFY(session.live().isHeld());
    QCOMPARE(taken.size(), std::size_t(2));
    QVERIFY(taken.back().cleared); // at the crossing
    QCOMPARE(session.live().writtenPositions().first, 0);
    QCOMPARE(session.live().writtenPositions().last, 398);
    // Bytes after the one that ended it clear nothing: the picture stays.
    session.take(level(50, 20));
    QVERIFY(!taken.back().cleared);
    QVERIFY(!taken.back().drawsSegments());
    if (stop)
        session.stopSampling();
    if (clear)
        session.dropHeldSweep();
    QCOMPARE(session.measuredIs(), measured);
    QCOMPARE(samplesOf(session.measured()), samplesOf(expected));
    QCOMPARE(samplesOf(session.shown()), samplesOf(expected));
}

void TestCaptureSession::holdoffInBytes_data()
{
    QTest::addColumn<double>("holdoffMs");
    QTest::addColumn<double>("intervalMs");
    QTest::addColumn<double>("kept");
    QTest::addColumn<int>("bytes");

    QTest::newRow("none") << 0.0 << 0.08 << 0.0 << 0;
    QTest::newRow("a part of a sample is one") << 0.01 << 0.08 << 0.01 << 1;
    QTest::newRow("rounded up") << 0.5 << 0.08 << 0.5 << 7;
    QTest::newRow("a whole number stays") << 0.24 << 0.08 << 0.24 << 3;
    QTest::newRow("the longest") << 1000.0 << 0.08 << 1000.0 << 12500;
    QTest::newRow("longer is the longest") << 5000.0 << 0.08 << 1000.0 << 12500;
    QTest::newRow("below none is none") << -3.0 << 0.08 << 0.0 << 0;
}

void TestCaptureSession::holdoffInBytes()
{
    QFETCH(double, holdoffMs);
    QFETCH(double, intervalMs);
    QFETCH(double, kept);
    QFETCH(int, bytes);

    CaptureSession session;
    session.setSampleInterval(intervalMs);
    session.setHoldoff(holdoffMs);
    QCOMPARE(session.holdoffMs(), kept);
    QCOMPARE(session.settings().holdoff, bytes);
    QCOMPARE(session.live().holdoff(), bytes);
    // Another time per sample counts the same time again.
    session.setSampleInterval(intervalMs * 2);
    QCOMPARE(session.settings().holdoff, bytesLasting(kept, intervalMs * 2));
    QCOMPARE(session.live().holdoff(), session.settings().holdoff);
}

void TestCaptureSession::whatCameBeforeAStopDoesNotLeadUp()
{
    // The crossing at the centre, 200 of 400 units: the 100 bytes before it
    // must have come since sampling started.
    CaptureSession session;
    session.setTrigger(Sweep::Trigger::Rising);
    session.setTriggerPosition(SweepSettings::TriggerPosition::Centre);
    sample(session, {level(150, 20)});
    session.stopSampling();
    sample(session, {level(99, 30) + level(1, 200)});
    QVERIFY2(session.live().waitingForTrigger(), "a crossing with 99 bytes of its own before it");
    session.take(level(1, 20) + level(1, 200));
    QVERIFY(!session.live().waitingForTrigger());
    QCOMPARE(session.live().sweepStart(), 0);
    QCOMPARE(session.live().valueAt(0), 30);
    QCOMPARE(session.live().valueAt(196), 200); // the first crossing, not taken
    QCOMPARE(session.live().valueAt(198), 20);
    QCOMPARE(session.live().valueAt(200), 200);
}

void TestCaptureSession::forcedStartOnAFlatLine()
{
    CaptureSession session;
    session.setTrigger(Sweep::Trigger::Falling);
    QSignalSpy started(&session, &CaptureSession::sweepStarted);
    sample(session, {level(500, 90)});
    QVERIFY(session.live().waitingForTrigger());
    QCOMPARE(started.count(), 0);
    session.forceTrigger();
    session.take(level(1, 91));
    QCOMPARE(started.count(), 1);
    QCOMPARE(session.live().writtenPositions().first, 0);
    QCOMPARE(session.live().valueAt(0), 91);
    // Free running has nothing to force.
    CaptureSession free;
    free.forceTrigger();
    QVERIFY(!free.live().isForced());
}

void TestCaptureSession::browsingTheHistory()
{
    CaptureSession session;
    // Three whole screens, each ended by the byte that clears it, and the
    // live one under way; a sweep after the first starts at position 2.
    const QByteArray bytes = level(200, 10) + level(1, 0) + level(199, 11) + level(1, 0) + level(199, 12)
            + level(1, 0) + level(30, 99);
    sample(session, {bytes});
    // Not while sampling.
    session.previousScreen();
    QVERIFY(!session.isBrowsing());
    session.stopSampling();

    QSignalSpy changed(&session, &CaptureSession::screenChanged);
    QCOMPARE(session.screenCount(), 4);
    session.previousScreen();
    QVERIFY(session.isBrowsing());
    QCOMPARE(session.shownScreen(), 2);
    QCOMPARE(session.measuredIs(), Measured::Screen);
    QCOMPARE(&session.measured(), &session.shown());
    QCOMPARE(samplesOf(session.shown()), samplesOf(level(199, 12)));
    // The live sweep is left as it was.
    QCOMPARE(samplesOf(session.live()), samplesOf(level(30, 99)));
    session.previousScreen();
    session.previousScreen();
    QCOMPARE(session.shownScreen(), 0);
    QCOMPARE(samplesOf(session.shown()), samplesOf(level(200, 10)));
    session.previousScreen(); // none before the first
    QCOMPARE(session.shownScreen(), 0);
    session.nextScreen();
    QCOMPARE(session.shownScreen(), 1);
    QCOMPARE(changed.count(), 4);
    session.newestScreen();
    QVERIFY(!session.isBrowsing());
    QCOMPARE(&session.shown(), &session.live());
    QCOMPARE(changed.count(), 5);
    // Starting goes back to the live sweep too.
    session.previousScreen();
    QVERIFY(session.isBrowsing());
    session.startSampling();
    QVERIFY(!session.isBrowsing());
}

void TestCaptureSession::aScreenIsSweptAgainFromItsByte()
{
    CaptureSession session;
    QByteArray bytes = square(200, 50, 20, 200) + level(1, 0);
    for (int s = 1; s < 8; ++s)
        bytes += square(199, 50, 20 + s, 200) + level(1, 0);
    bytes += level(10, 5);
    sample(session, {bytes});
    session.stopSampling();
    session.previousScreen();
    session.previousScreen();
    session.previousScreen();
    const int shown = session.shownScreen();
    const qint64 first = session.shownFirstByte();
    QCOMPARE(shown, 5);
    QSignalSpy changed(&session, &CaptureSession::screenChanged);
    // Twice as wide: the screen that holds the same byte, swept afresh.
    session.setXSpan(800);
    QCOMPARE(changed.count(), 1);
    QVERIFY(session.isBrowsing());
    QCOMPARE(session.shown().xSpan(), 800);
    QVERIFY(session.shownFirstByte() <= first);
    QVERIFY(session.shownFirstByte() + 400 > first);
    // The vertical span is only how it is drawn: the same screen.
    const int wide = session.shownScreen();
    session.setYSpan(200);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(session.shown().ySpan(), 200);
    QCOMPARE(session.shownScreen(), wide);
}

void TestCaptureSession::aScreenSweptFromAnyByte()
{
    CaptureSession session;
    // Bytes that count up, so that each one names its offset; a rising
    // trigger at 100 would wait for each screen's crossing.
    QByteArray bytes;
    for (int i = 0; i < 2000; ++i)
        bytes.append(char(quint8(i % 251)));
    session.setTrigger(CaptureSession::Trigger::Rising);
    session.setTriggerLevel(100 * 5.0 / 255, 0);
    session.setXSpan(400);
    sample(session, {bytes});
    // Not while sampling.
    session.showFrom(700);
    QVERIFY(!session.isBrowsing());
    session.stopSampling();

    // From the byte asked for, with no wait: 200 samples from 700 on.
    session.showFrom(700);
    QVERIFY(session.isBrowsing());
    QCOMPARE(session.shownFirstByte(), 700);
    std::vector<int> expected;
    for (int i = 700; i < 900; ++i)
        expected.push_back(i % 251);
    QCOMPARE(samplesOf(session.shown()), expected);
    // Numbered as the screen that holds it, and the next one follows it.
    session.showScreenHolding(700);
    const int holding = session.shownScreen();
    session.showFrom(700);
    QCOMPARE(session.shownScreen(), holding);
    session.nextScreen();
    QCOMPARE(session.shownScreen(), holding + 1);

    // A time base changed sweeps it again from the same byte.
    session.showFrom(1500);
    session.setXSpan(800);
    QCOMPARE(session.shownFirstByte(), 1500);
    QCOMPARE(int(samplesOf(session.shown()).size()), 400);
    // Near the end it holds what is left; past it, the last byte.
    session.showFrom(1900);
    QCOMPARE(int(samplesOf(session.shown()).size()), 100);
    session.showFrom(5000);
    QCOMPARE(session.shownFirstByte(), 1999);
}

void TestCaptureSession::openingTheLine()
{
    PtyPair device;
    QVERIFY(device.isValid());
    CaptureSession session;
    QSignalSpy opened(&session, &CaptureSession::lineOpened);
    const QByteArray path = device.path();

    QVERIFY(!session.open("/nonexistent/quorvel-session-port"));
    QVERIFY(!session.isConnected());
    QCOMPARE(opened.count(), 0);

    QVERIFY(session.open(path));
    QVERIFY(session.isConnected());
    QCOMPARE(opened.count(), 1);
    QCOMPARE(opened.at(0).at(0).toByteArray(), path);
    QCOMPARE(device.read(1), QByteArray("d"));
    session.startSampling();
    QCOMPARE(device.read(1), QByteArray("o"));
    session.stopSampling();
    QCOMPARE(device.read(1), QByteArray("d"));
    QVERIFY(!session.isSampling());
    session.startSampling();
    QCOMPARE(device.read(1), QByteArray("o"));
    session.close();
    QVERIFY(!session.isConnected());
    QVERIFY(!session.isSampling());
    // The stop goes out before the close.
    QCOMPARE(device.read(1), QByteArray("d"));
}

QTEST_GUILESS_MAIN(TestCaptureSession)

#include "tst_capturesession.moc"
