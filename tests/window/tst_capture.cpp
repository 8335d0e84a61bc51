// Capture beyond the plain sweep: a stopped picture that stays still, the
// end of sampling at a disconnect or loss, the hints when nothing comes, the
// edge and auto triggers (the sweep they hold on screen, where the crossing
// is stored, a forced start, 信息清除 over a held sweep), the single sweep and
// the measurements.
#include "devicewindow.h"
#include "support/ownsettings.h"

#include "display/cursorreadout.h"
#include "display/tracepainter.h"
#include "support/imagetools.h"
#include "app/settingskeys.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <utility>

Q_DECLARE_METATYPE(Sweep::Trigger)

namespace {

QString utf8(const char *text)
{
    return QString::fromUtf8(text);
}

// The window's wait before it says that no byte has come (form1.cpp).
constexpr int NoDataHintMs = 2000;

// Whether the open context menu shows the item checked; the menu is then
// closed without choosing anything.
bool menuItemChecked(QWidget *widget, const QString &item)
{
    bool checked = false;
    whenShown([&checked, item] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return false;
        if (QAction *action = menuAction(menu, item))
            checked = action->isChecked();
        menu->close();
        return true;
    });
    openContextMenu(widget);
    return checked;
}

// What drawing one sweep as it came leaves on the bare plot (the start-up
// vertical span): its first sample as the black point, then a red line on
// through each of the others, stored from position first two apart.
QImage sweepDrawing(const QImage &bare, int xSpan, int first, const QByteArray &samples)
{
    PlotSurface drawn(bare);
    drawn.setSpans(xSpan, 250);
    drawn.point(first, quint8(samples[0]), tracepainter::PointColour);
    for (qsizetype i = 1; i < samples.size(); ++i)
        drawn.lineTo(first + 2 * int(i), quint8(samples[i]), tracepainter::TraceColour);
    return drawn.image();
}

// The value a sweep of these samples, stored from position first, holds at
// position: a sample, or between two the point halfway, ties to even.
int sweepValue(const QByteArray &samples, int first, int position)
{
    const qsizetype i = (position - first) / 2;
    if ((position - first) % 2 == 0)
        return quint8(samples[i]);
    return midpointTiesToEven(quint8(samples[i]), quint8(samples[i + 1]));
}

// Notes, at each paint of a widget, whether a picture is the bare one.
class BarePaints : public QObject
{
public:
    BarePaints(QWidget *widget, const QImage &picture, const QImage &bare)
        : m_picture(picture), m_bare(bare)
    {
        widget->installEventFilter(this);
    }
    int paints = 0;
    int bare = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            bare += m_picture == m_bare;
        }
        return false;
    }

private:
    const QImage &m_picture;
    const QImage m_bare;
};

} // namespace

class TestCapture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void stoppedPictureStaysFrozen();
    void disconnectOrLossEndsSampling_data();
    void disconnectOrLossEndsSampling();
    void noDataHintAfterSilence();
    void noHintWhileDataFlows();
    void noDataHintGivesWayToData();
    void stalledLineHintTakesPrecedence_data();
    void stalledLineHintTakesPrecedence();
    void risingTriggerStartsEachSweepAtTheEdge_data();
    void risingTriggerStartsEachSweepAtTheEdge();
    void waitingForTheTriggerIsShown();
    void levelMarkOnlyWithAnEdge();
    void autoTriggerDrawsWhereNoCrossingComes();
    void autoLooksForTheEdgeChosenLast_data();
    void autoLooksForTheEdgeChosenLast();
    void autoWaitsTheTimeOfTheTimePerSample();
    void lastSweepStaysDrawnAndRead_data();
    void lastSweepStaysDrawnAndRead();
    void autoNeverLeavesThePlotBlank();
    void crossingStoredAtTheTriggerPosition_data();
    void crossingStoredAtTheTriggerPosition();
    void forcedTriggerStartsASweep_data();
    void forcedTriggerStartsASweep();
    void clearingLetsTheHeldSweepGo();
    void singleSweepStopsAfterOneFullSweep_data();
    void singleSweepStopsAfterOneFullSweep();
    void readoutFollowsAStopAtZero();
    void measurementsOfASquareWave();
    void measurementsWithoutAWholePeriod();

private:
    QTemporaryDir m_config;
};

void TestCapture::initTestCase()
{
    // The trigger's choices are remembered: this test's own settings, fresh
    // for each test.
    QCoreApplication::setOrganizationName(QLatin1String(settingskeys::Organization));
    QCoreApplication::setApplicationName(QLatin1String(settingskeys::Application));
}

void TestCapture::init()
{
    qunsetenv("QUORVEL_PORT");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_config.path());
    QSettings().clear();
}

void TestCapture::stoppedPictureStaysFrozen()
{
    DeviceWindow w;
    QVERIFY(w.exposed);
    QVERIFY(w.connectAndStart());
    QVERIFY(w.feed(squareWave(150, 20, 30, 220)));
    w.command1->click(); // stop
    QCOMPARE(w.receive(1), QByteArray("d"));
    const Sweep sweep = w.form.session().shown();
    const QImage picture = plotSurface(w.form).image().copy();
    const QString readout = w.text6->text();

    // Bytes already on their way when "d" left, and then some.
    QByteArray late = squareWave(499, 7, 0, 255);
    late.append(char(77));
    QVERIFY(w.feed(late));
    QCOMPARE(w.text2->text(), QStringLiteral(" 77"));
    QVERIFY(w.form.session().shown() == sweep);
    QCOMPARE(plotSurface(w.form).image(), picture);
    QCOMPARE(w.text6->text(), readout);
    // The cursor reads the stopped trace.
    w.hScroll2->setValue(10);
    QCOMPARE(w.text6->text(), cursorReadout(10, sweep.valueAt(10)));
}

void TestCapture::disconnectOrLossEndsSampling_data()
{
    QTest::addColumn<bool>("loss");
    QTest::newRow("disconnect") << false;
    QTest::newRow("device lost") << true;
}

void TestCapture::disconnectOrLossEndsSampling()
{
    QFETCH(bool, loss);
    DeviceWindow w;
    QVERIFY(w.connectAndStart());
    QVERIFY(w.feed(squareWave(60, 10, 0, 200)));
    w.hScroll2->setEnabled(false);
    if (loss) {
        w.device.closeMaster();
        QTRY_VERIFY(!w.form.session().line().isOpen());
        QTRY_COMPARE(w.status(), utf8(status::ConnectionLost));
    } else {
        w.command2->click();
        QCOMPARE(w.receive(1), QByteArray("d"));
        QCOMPARE(w.status(), utf8(status::Disconnected));
    }
    QVERIFY(!w.form.session().isSampling());
    QCOMPARE(w.command1->text(), utf8(caption::StartSampling));
    QCOMPARE(w.command2->text(), utf8(caption::Connect));
    QVERIFY(w.hScroll2->isEnabled());
    QCOMPARE(w.hScroll2->value(), 0);
    if (loss)
        return;
    // Nothing more was sent; the next start sends "o" at once.
    QCOMPARE(receiveRest(w.device), QByteArray());
    w.command2->click();
    QCOMPARE(w.receive(1), QByteArray("d"));
    w.command1->click();
    QCOMPARE(w.receive(1), QByteArray("o"));
    QVERIFY(w.form.session().isSampling());
}

void TestCapture::noDataHintAfterSilence()
{
    DeviceWindow w;
    QVERIFY(w.connectAndStart());
    QCOMPARE(w.status(), utf8(status::Started));
    QTRY_COMPARE_WITH_TIMEOUT(w.status(), utf8(status::NoDataPrefix) + w.device.slavePath(), ConditionDeadlineMs);
    // The next status text replaces it as usual.
    w.command1->click();
    QCOMPARE(w.status(), utf8(status::Stopped));
}

void TestCapture::noHintWhileDataFlows()
{
    DeviceWindow w;
    QVERIFY(w.connectAndStart());
    TimerMark pastTheHint(NoDataHintMs);
    QVERIFY(w.feed(QByteArray(10, char(100))));
    QVERIFY(pastTheHint.wait());
    QCOMPARE(w.status(), utf8(status::Started));
}

void TestCapture::noDataHintGivesWayToData()
{
    DeviceWindow w;
    QVERIFY(w.connectAndStart());
    QTRY_COMPARE_WITH_TIMEOUT(w.status(), utf8(status::NoDataPrefix) + w.device.slavePath(), ConditionDeadlineMs);
    // Data after all: the hint goes, what the start said is back.
    QVERIFY(w.feed(QByteArray(10, char(100))));
    QCOMPARE(w.status(), utf8(status::Started));
}

void TestCapture::stalledLineHintTakesPrecedence_data()
{
    QTest::addColumn<bool>("kernelFindsRoom");
    // The kernel takes the waiting commands, but the device still reads
    // nothing and sends nothing: the no-data timer comes after the line's.
    QTest::newRow("room found after the hint") << true;
    // Nothing leaves: a start clicked then is no success either.
    QTest::newRow("click while nothing leaves") << false;
}

void TestCapture::stalledLineHintTakesPrecedence()
{
    QFETCH(bool, kernelFindsRoom);
    DeviceWindow w;
    w.command2->click();
    QCOMPARE(w.receive(1), QByteArray("d"));
    QVERIFY(w.device.fillTowardsDevice());
    // A command that cannot leave starts the line's 2 s before the start
    // click starts the window's.
    w.line().send("d");
    QVERIFY(w.line().sendPending());
    // A gap of the event loop's time, not a wait for anything: longer on a
    // busy machine, which only puts the two timers further apart.
    QTest::qWait(1500);
    w.command1->click();
    TimerMark pastTheHint(NoDataHintMs);
    QTRY_COMPARE_WITH_TIMEOUT(w.status(), utf8(status::DeviceNotReading), ConditionDeadlineMs);
    if (kernelFindsRoom) {
        // Some room towards the device, well before the no-data hint is due.
        QVERIFY(!w.device.readAvailable().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!w.line().sendPending(), ConditionDeadlineMs);
        // Past the no-data timer, 2 s after the start.
        QVERIFY(pastTheHint.wait());
        QCOMPARE(w.status(), utf8(status::DeviceNotReading));
        return;
    }
    QVERIFY(w.line().sendPending());
    w.command1->click();
    QCOMPARE(w.status(), utf8(status::Stopped));
    w.command1->click();
    QCOMPARE(w.status(), utf8(status::DeviceNotReading));
}

void TestCapture::risingTriggerStartsEachSweepAtTheEdge_data()
{
    QTest::addColumn<int>("phase");
    QTest::newRow("starting high") << 0;
    QTest::newRow("starting low") << 40;
    QTest::newRow("mid-period") << 17;
}

void TestCapture::risingTriggerStartsEachSweepAtTheEdge()
{
    QFETCH(int, phase);
    DeviceWindow w;
    QVERIFY(chooseFromContextMenu(w.picture1, utf8(caption::RisingEdge)));
    QCOMPARE(w.form.session().shown().trigger(), Sweep::Trigger::Rising);
    QVERIFY(w.connectAndStart());

    // 80 samples a period; 200 samples to a sweep, which rolls a free sweep.
    const QByteArray wave = squareWave(2000, 80, 20, 230, phase);
    QList<std::array<int, 8>> starts;
    const Sweep &sweep = w.form.session().shown();
    int lastPosition = 0;
    bool captured = false;
    for (qsizetype at = 0; at < wave.size(); at += 50) {
        QVERIFY(w.feed(wave.mid(at, 50)));
        if (sweep.position() < lastPosition)
            captured = false; // a new sweep
        lastPosition = sweep.position();
        if (!captured && sweep.position() > 16) {
            std::array<int, 8> first{};
            for (int i = 0; i < 8; ++i)
                first[std::size_t(i)] = sweep.valueAt(2 * i);
            starts << first;
            captured = true;
        }
    }
    QVERIFY(starts.size() >= 5);
    for (const auto &first : starts) {
        // Each sweep starts on the first high sample after a low one.
        QCOMPARE(first[0], 230);
        QCOMPARE(first, starts.first());
    }
}

void TestCapture::waitingForTheTriggerIsShown()
{
    DeviceWindow w;
    QVERIFY(chooseFromContextMenu(w.picture1, utf8(caption::RisingEdge)));
    QVERIFY(w.connectAndStart());
    // Bytes that never reach the level.
    QVERIFY(w.feed(QByteArray(40, char(10))));
    QCOMPARE(w.form.session().shown().position(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(w.status(), utf8(status::WaitingForTrigger), ConditionDeadlineMs);
    QCOMPARE(w.text2->text(), QStringLiteral(" 10"));
    // The crossing starts the sweep and brings the status back.
    QVERIFY(w.feed(QByteArray(3, char(200))));
    QCOMPARE(w.form.session().shown().position(), 6);
    QCOMPARE(w.status(), utf8(status::Started));
}

void TestCapture::levelMarkOnlyWithAnEdge()
{
    DeviceWindow w;
    auto *view = qobject_cast<PlotView *>(w.picture1);
    QVERIFY(view);
    QCOMPARE(view->levelMark(), -1);
    QVERIFY(chooseFromContextMenu(w.picture1, utf8(caption::FallingEdge)));
    // 2.5 V is 128 of 255; under 250 units that is row (250 - 128) * 316 / 250.
    QCOMPARE(view->levelMark(), qRound((250 - 128) * 316 / 250.0));
    QVERIFY(chooseFromContextMenu(w.picture1, utf8(caption::FreeRun)));
    QCOMPARE(view->levelMark(), -1);
}

void TestCapture::autoTriggerDrawsWhereNoCrossingComes()
{
    DeviceWindow w;
    const Sweep &sweep = w.form.session().shown();
    QVERIFY(chooseFromContextMenu(w.picture1, utf8(caption::AutoTrigger)));
    QCOMPARE(sweep.trigger(), Sweep::Trigger::Auto);
    QVERIFY(menuItemChecked(w.picture1, utf8(caption::AutoTrigger)));
    QVERIFY(!menuItemChecked(w.picture1, utf8(caption::RisingEdge)));
    QCOMPARE(sweep.edge(), Sweep::Trigger::Rising);
    QCOMPARE(qobject_cast<PlotView *>(w.picture1)->levelMark(), qRound((250 - 128) * 316 / 250.0));
    QVERIFY(w.connectAndStart());

    // Never up to 2.5 V: 100 ms of 0.08 ms samples are 1250 bytes of waiting.
    QVERIFY(w.feed(levelBytes(1250, 10)));
    QCOMPARE(sweep.position(), 0);
    QCOMPARE(w.status(), utf8(status::Started));
    QCOMPARE(countPixels(w.picture(), qRgb(255, 0, 0)), 0);
    // The next byte starts the sweep anyway, and the status says so.
    QVERIFY(w.feed(levelBytes(100, 10)));
    QCOMPARE(sweep.position(), 200);
    QVERIFY(sweep.startedUntriggered());
    QCOMPARE(w.status(), utf8(status::AutoUntriggered));
    QVERIFY(countPixels(w.picture(), qRgb(255, 0, 0)) > 100);

    // The rest of that sweep and the byte that ends it; then a crossing
    // starts the next, and the status is the start's again.
    QVERIFY(w.feed(levelBytes(101, 10) + levelBytes(30, 10) + levelBytes(5, 200)));
    QCOMPARE(sweep.position(), 10);
    QVERIFY(!sweep.startedUntriggered());
    QCOMPARE(sweep.valueAt(0), 200);
    QCOMPARE(w.status(), utf8(status::Started));

    // Untriggered again, then free running: the hint goes with auto.
    QVERIFY(w.feed(levelBytes(195, 200) + levelBytes(1252, 10)));
    QCOMPARE(w.status(), utf8(status::AutoUntriggered));
    QVERIFY(chooseFromContextMenu(w.picture1, utf8(caption::FreeRun)));
    QCOMPARE(w.status(), utf8(status::Started));
    // A stop says what it did, over the hint.
    QVERIFY(chooseFromContextMenu(w.picture1, utf8(caption::AutoTrigger)));
    QVERIFY(w.feed(levelBytes(199 + 1 + 1250 + 1, 10))); // the sweep, its end, the wait, a start
    QCOMPARE(w.status(), utf8(status::AutoUntriggered));
    w.command1->click();
    QCOMPARE(w.receive(1), QByteArray("d"));
    QCOMPARE(w.status(), utf8(status::Stopped));
}

void TestCapture::autoLooksForTheEdgeChosenLast_data()
{
    QTest::addColumn<QStringList>("choices"); // from the menu, in order
    QTest::addColumn<Sweep::Trigger>("edge");
    const QString rising = utf8(caption::RisingEdge);
    const QString falling = utf8(caption::FallingEdge);
    const QString autoTrigger = utf8(caption::AutoTrigger);
    const QString freeRun = utf8(caption::FreeRun);
    QTest::newRow("rising by default") << QStringList{autoTrigger} << Sweep::Trigger::Rising;
    QTest::newRow("falling") << QStringList{falling, autoTrigger} << Sweep::Trigger::Falling;
    QTest::newRow("falling, then free run") << QStringList{falling, freeRun, autoTrigger} << Sweep::Trigger::Falling;
    QTest::newRow("falling, then rising") << QStringList{falling, rising, autoTrigger} << Sweep::Trigger::Rising;
}

// A square wave that starts high: the sweep starts on its first edge of the
// kind chosen last.
void TestCapture::autoLooksForTheEdgeChosenLast()
{
    QFETCH(QStringList, choices);
    QFETCH(Sweep::Trigger, edge);
    DeviceWindow w;
    for (const QString &choice : choices)
        QVERIFY(chooseFromContextMenu(w.picture1, choice));
    const Sweep &sweep = w.form.session().shown();
    QCOMPARE(sweep.trigger(), Sweep::Trigger::Auto);
    QCOMPARE(sweep.edge(), edge);
    QVERIFY(w.connectAndStart());
    QVERIFY(w.feed(squareWave(100, 80, 20, 230)));
    QVERIFY(!sweep.startedUntriggered());
    // High for samples 0 to 39, low from 40, high again from 80.
    QCOMPARE(sweep.valueAt(0), edge == Sweep::Trigger::Rising ? 230 : 20);
    QCOMPARE(sweep.position(), 2 * (edge == Sweep::Trigger::Rising ? 20 : 60));
}

// 100 ms of samples, however long a sample is: 1250 of the design's
// 0.08 ms, 192 at the line's rate (0.5208 ms); never less than a sweep.
void TestCapture::autoWaitsTheTimeOfTheTimePerSample()
{
    QTemporaryDir config;
    useSettingsIn(config.path());

    DeviceWindow w;
    const Sweep &sweep = w.form.session().shown();
    QCOMPARE(sweep.autoWait(), 1250);
    QVERIFY(chooseFromContextMenu(w.picture1, utf8(caption::LineRateInterval)));
    QCOMPARE(sweep.autoWait(), 192);
    QCOMPARE(sweep.autoTimeout(), 200); // the start-up sweep of 200 samples is longer
    w.option(14)->click();                // 1ms: 25 samples a sweep
    QCOMPARE(sweep.autoTimeout(), 192);
    QVERIFY(chooseFromContextMenu(w.picture1, utf8(caption::AutoTrigger)));
    QVERIFY(w.connectAndStart());
    QVERIFY(w.feed(levelBytes(192, 10)));
    QCOMPARE(sweep.position(), 0);
    QVERIFY(w.feed(levelBytes(1, 10)));
    QCOMPARE(sweep.position(), 2);
    QVERIFY(sweep.startedUntriggered());
}

void TestCapture::lastSweepStaysDrawnAndRead_data()
{
    QTest::addColumn<QString>("edge");
    QTest::addColumn<QByteArray>("before"); // what comes before the crossing
    QTest::addColumn<QByteArray>("wave");   // the sweep's 200 samples, from the crossing on
    QTest::addColumn<QByteArray>("after");  // a flat line that crosses nothing

    // 1 V and 4 V about the 2.5 V level, 40 samples a period; the wave ends
    // on the side the crossing comes from.
    QTest::newRow("rising") << utf8(caption::RisingEdge) << levelBytes(10, 51) << squareWave(200, 40, 51, 204)
                            << levelBytes(300, 51);
    QTest::newRow("falling") << utf8(caption::FallingEdge) << levelBytes(10, 204) << squareWave(200, 40, 204, 51)
                             << levelBytes(300, 204);
}

// Once full, a trigger's sweep stays on screen while the next one is waited
// for, and the cursor reads it after a stop.
void TestCapture::lastSweepStaysDrawnAndRead()
{
    QFETCH(QString, edge);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, wave);
    QFETCH(QByteArray, after);

    DeviceWindow w;
    QVERIFY(w.exposed);
    QVERIFY(chooseFromContextMenu(w.picture1, edge));
    QVERIFY(w.connectAndStart());
    QVERIFY(w.feed(before + wave));
    QVERIFY(w.feed(after));
    const Sweep &sweep = w.form.session().shown();
    QCOMPARE(sweep.position(), 0);
    const QImage drawn = sweepDrawing(w.bare, 400, 0, wave);
    QCOMPARE(w.picture(), drawn);

    w.command1->click();
    QCOMPARE(w.receive(1), QByteArray("d"));
    QCOMPARE(w.picture(), drawn);
    QCOMPARE(w.text6->text(), cursorReadout(0, quint8(wave[0])));
    // A sample, the point halfway across an edge, the last sample.
    for (const int v : {100, 41, 398}) {
        w.hScroll2->setValue(v);
        QCOMPARE(w.text6->text(), cursorReadout(v, sweepValue(wave, 0, v)));
    }
}

// Auto with no crossing: between two sweeps, each started after auto's
// wait, the last one stays on screen.
void TestCapture::autoNeverLeavesThePlotBlank()
{
    DeviceWindow w;
    QVERIFY(w.exposed);
    QVERIFY(chooseFromContextMenu(w.picture1, utf8(caption::AutoTrigger)));
    QVERIFY(w.connectAndStart());
    // 0.2 V to 2 V, below the 2.5 V level: 1250 bytes of waiting, then 200
    // samples fill the 400-unit sweep.
    const QByteArray wave = squareWave(4400, 40, 10, 100);
    QVERIFY(w.feed(wave.first(1450)));
    const CaptureSession &session = w.form.session();
    QCOMPARE(session.completedSweeps(), quint64(1));
    QVERIFY(session.shown().startedUntriggered());

    BarePaints painted(w.picture1, w.picture(), w.bare);
    int bareFrames = 0;
    for (qsizetype at = 1450; at < wave.size(); at += 100) {
        QVERIFY(w.feed(wave.mid(at, 100)));
        bareFrames += w.picture() == w.bare;
    }
    // Two more sweeps, and the waits after each.
    QCOMPARE(session.completedSweeps(), quint64(3));
    QCOMPARE(session.shown().position(), 0);
    QCOMPARE(bareFrames, 0);
    QVERIFY(painted.paints > 0);
    QCOMPARE(painted.bare, 0);
}

void TestCapture::crossingStoredAtTheTriggerPosition_data()
{
    QTest::addColumn<QString>("position");
    QTest::addColumn<int>("point"); // where the crossing goes in the 50-unit sweep
    QTest::addColumn<int>("mark");  // the tick's column: 396 pixels to 50 units

    QTest::newRow("centre") << utf8(caption::TriggerAtCentre) << 24 << 190;
    QTest::newRow("quarter") << utf8(caption::TriggerAtQuarter) << 12 << 95;
    QTest::newRow("left edge") << utf8(caption::TriggerAtLeft) << 0 << -1;
}

// One pulse in a flat line at 1ms (25 samples a sweep): its rising edge at
// the trigger point, the flat line before it from the left edge.
void TestCapture::crossingStoredAtTheTriggerPosition()
{
    QFETCH(QString, position);
    QFETCH(int, point);
    QFETCH(int, mark);

    DeviceWindow w;
    QVERIFY(w.exposed);
    w.option(14)->click();
    QVERIFY(chooseFromContextMenu(w.picture1, utf8(caption::RisingEdge)));
    QVERIFY(chooseFromContextMenu(w.picture1, position));
    QVERIFY(w.connectAndStart());
    const QByteArray pulse = levelBytes(5, 204);
    QVERIFY(w.feed(levelBytes(30, 51) + pulse + levelBytes(40, 51)));

    const Sweep &sweep = w.form.session().shown();
    QCOMPARE(sweep.triggerPoint(), point);
    QCOMPARE(sweep.valueAt(point), 204);
    const QByteArray samples = levelBytes(point / 2, 51) + pulse + levelBytes(20 - point / 2, 51);
    QCOMPARE(sweep.writtenPositions().first, 0);
    QCOMPARE(sweep.writtenPositions().last, 48);
    for (int at = 0; at <= 48; ++at)
        QCOMPARE(sweep.valueAt(at), sweepValue(samples, 0, at));
    const QImage drawn = sweepDrawing(w.bare, 50, 0, samples);
    QCOMPARE(w.picture(), drawn);

    // The view shows it with the level's tick at the right edge and, away
    // from the left edge, the trigger point's at the top.
    auto *view = qobject_cast<PlotView *>(w.picture1);
    QCOMPARE(view->triggerMark(), mark);
    QImage marked = drawn.copy();
    for (int x = marked.width() - PlotView::LevelMarkLength; x < marked.width(); ++x)
        marked.setPixel(x, view->levelMark(), qRgb(255, 255, 0));
    for (int y = 0; mark >= 0 && y < PlotView::TriggerMarkLength; ++y)
        marked.setPixel(mark, y, qRgb(255, 255, 0));
    QCOMPARE(view->grab(view->contentsRect()).toImage().convertToFormat(QImage::Format_RGB32), marked);
}

void TestCapture::forcedTriggerStartsASweep_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("status"); // once the forced sweep is under way
    QTest::newRow("rising edge") << utf8(caption::RisingEdge) << utf8(status::Started);
    QTest::newRow("auto, before its wait is over") << utf8(caption::AutoTrigger) << utf8(status::AutoUntriggered);
}

// A flat line never crosses the level: 强制触发 starts a sweep with the next
// byte.
void TestCapture::forcedTriggerStartsASweep()
{
    QFETCH(QString, trigger);
    QFETCH(QString, status);

    DeviceWindow w;
    QVERIFY(w.exposed);
    QVERIFY(chooseFromContextMenu(w.picture1, trigger));
    QVERIFY(w.connectAndStart());
    QVERIFY(w.feed(levelBytes(40, 51)));
    QTRY_COMPARE_WITH_TIMEOUT(w.status(), utf8(status::WaitingForTrigger), ConditionDeadlineMs);
    QCOMPARE(w.picture(), w.bare);

    QVERIFY(chooseFromContextMenu(w.picture1, utf8(caption::ForceTrigger)));
    const QByteArray flat = levelBytes(20, 51);
    QVERIFY(w.feed(flat));
    QCOMPARE(w.status(), status);
    QCOMPARE(w.form.session().shown().position(), 40);
    QCOMPARE(w.picture(), sweepDrawing(w.bare, 400, 0, flat));
}

// 信息清除 over a held sweep: a cursor move draws none of it again; the next
// sweep is drawn as ever.
void TestCapture::clearingLetsTheHeldSweepGo()
{
    DeviceWindow w;
    QVERIFY(w.exposed);
    QVERIFY(chooseFromContextMenu(w.picture1, utf8(caption::RisingEdge)));
    QVERIFY(w.connectAndStart());
    QVERIFY(w.feed(levelBytes(10, 51) + squareWave(200, 40, 51, 204) + levelBytes(30, 51)));
    w.command1->click();
    QCOMPARE(w.receive(1), QByteArray("d"));
    QVERIFY(w.picture() != w.bare);

    w.command4->click();
    QCOMPARE(w.picture(), w.bare);
    QCOMPARE(w.text2->text(), QString());
    // Past column 0, where every redraw puts the stored trace's first point,
    // the plot is bare but for the cursor.
    for (const int v : {60, 250}) {
        w.hScroll2->setValue(v);
        PlotSurface cursorOnly(w.bare);
        cursorOnly.setSpans(400, 250);
        cursorOnly.setStyle(PlotSurface::Style::Dashed);
        cursorOnly.line(v, 0, v, tracepainter::CursorTop, tracepainter::CursorColour);
        const QRect pastFirst(1, 0, PlotSurface::Width - 1, PlotSurface::Height);
        QCOMPARE(w.picture().copy(pastFirst), cursorOnly.image().copy(pastFirst));
        QCOMPARE(countPixels(w.picture(), tracepainter::TraceColour), 0);
    }

    // The next crossing starts the next sweep on a clear plot.
    w.command1->click();
    QCOMPARE(w.receive(1), QByteArray("o"));
    const QByteArray next = levelBytes(30, 230);
    QVERIFY(w.feed(next));
    QCOMPARE(w.picture(), sweepDrawing(w.bare, 400, 0, next));
}

void TestCapture::singleSweepStopsAfterOneFullSweep_data()
{
    QTest::addColumn<bool>("triggered");
    QTest::newRow("free run") << false;
    QTest::newRow("rising edge") << true;
}

void TestCapture::singleSweepStopsAfterOneFullSweep()
{
    QFETCH(bool, triggered);
    DeviceWindow w;
    QVERIFY(chooseFromContextMenu(w.picture1, utf8(caption::SingleSweep)));
    if (triggered)
        QVERIFY(chooseFromContextMenu(w.picture1, utf8(caption::RisingEdge)));
    QVERIFY(w.connectAndStart());
    // More than a sweep of 200 samples in one go.
    QVERIFY(w.feed(squareWave(450, 40, 0, 255, 5)));
    QCOMPARE(w.receive(1), QByteArray("d"));
    QVERIFY(!w.form.session().isSampling());
    QCOMPARE(w.command1->text(), utf8(caption::StartSampling));
    QCOMPARE(w.status(), utf8(status::Stopped));
    QVERIFY(w.hScroll2->isEnabled());
    QCOMPARE(w.hScroll2->value(), 0);
    const Sweep &sweep = w.form.session().shown();
    QCOMPARE(sweep.position(), 400);
    // The readout is the held sweep's, though the cursor never moved.
    QCOMPARE(w.text6->text(), cursorReadout(0, 255));
    const Sweep held = sweep;
    const QImage picture = plotSurface(w.form).image().copy();

    // Late bytes leave the held sweep alone.
    QVERIFY(w.feed(squareWave(100, 10, 0, 255)));
    QVERIFY(w.form.session().shown() == held);
    QCOMPARE(plotSurface(w.form).image(), picture);

    // The next start captures a new one.
    w.command1->click();
    QCOMPARE(w.receive(1), QByteArray("o"));
    QVERIFY(w.feed(squareWave(20, 10, 0, 255)));
    QVERIFY(w.form.session().shown().position() < 400);
}

void TestCapture::readoutFollowsAStopAtZero()
{
    DeviceWindow w;
    QVERIFY(w.connectAndStart());
    QCOMPARE(w.hScroll2->value(), 0);
    QVERIFY(w.feed(levelBytes(30, 128)));
    const QImage shown = w.picture().copy();
    w.command1->click();
    QCOMPARE(w.receive(1), QByteArray("d"));
    QCOMPARE(w.text6->text(), cursorReadout(0, 128));
    // Only the readout: the cursor is not redrawn.
    QCOMPARE(w.picture(), shown);
}

void TestCapture::measurementsOfASquareWave()
{
    DeviceWindow w;
    QVERIFY(w.connectAndStart());
    // 0 V and 4 V, 40 samples (80 positions, 3.2 ms) a period: five periods
    // in the 400-unit sweep; three counts of noise on the levels.
    QByteArray wave;
    for (int i = 0; i < 200; ++i)
        wave.append(char(quint8((i % 40) < 20 ? 204 - (i % 3) : 0 + (i % 3))));
    QVERIFY(w.feed(wave));
    QCOMPARE(w.form.session().shown().position(), 400);
    MessageBoxCloser box;
    QVERIFY(chooseFromContextMenu(w.picture1, utf8(caption::Measure)));
    QTRY_VERIFY(!box.first().text.isEmpty());
    QCOMPARE(box.first().title, QStringLiteral("Quorvel"));
    QCOMPARE(box.first().buttonCount, 1);
    const QStringList lines = box.first().text.split(QLatin1Char('\n'));
    QCOMPARE(lines.value(0), utf8("最大值 4.00V"));
    QCOMPARE(lines.value(1), utf8("最小值 0.00V"));
    QCOMPARE(lines.value(2), utf8("峰峰值 4.00V"));
    QCOMPARE(lines.value(3), utf8("平均值 2.00V"));
    QCOMPARE(lines.value(4), utf8("周期 3.20ms"));
    QCOMPARE(lines.value(5), utf8("频率 313Hz"));
    QCOMPARE(lines.value(6), utf8("占空比 50.0%"));
    // Each edge a step between two samples, 0.064 ms from 10 % to 90 %; the
    // noise on the levels moves the marks a little.
    for (const auto &[row, label] : {std::pair{7, "上升时间 "}, std::pair{8, "下降时间 "}}) {
        const QString edge = lines.value(row);
        QVERIFY2(edge.startsWith(utf8(label)) && edge.endsWith(QLatin1String("ms")), qPrintable(edge));
        const double ms = edge.mid(utf8(label).size()).chopped(2).toDouble();
        QVERIFY2(std::abs(ms - 0.064) <= 0.002, qPrintable(edge));
    }
    // Half the time near 4 V: 4 / sqrt(2), over the three whole cycles.
    QCOMPARE(lines.value(9), utf8("有效值 2.81V"));
    QCOMPARE(lines.value(10), utf8("3 个周期"));
    // Full while sampling: the last complete sweep.
    QCOMPARE(lines.value(11), utf8("测量：上一完整扫描"));
    QCOMPARE(lines.value(12), utf8("采样间隔 0.08ms"));
    QCOMPARE(lines.size(), 13);
}

void TestCapture::measurementsWithoutAWholePeriod()
{
    DeviceWindow w;
    QVERIFY(w.connectAndStart());
    // One and a half periods in the sweep, then a level: no whole cycle.
    QByteArray wave = squareWave(60, 40, 0, 255);
    wave.append(QByteArray(140, char(0)));
    QVERIFY(w.feed(wave));
    const QStringList lines = w.form.measurementText().split(QLatin1Char('\n'));
    QCOMPARE(lines.value(2), utf8("峰峰值 5.00V"));
    QCOMPARE(lines.value(4), utf8("周期 —（不足一个周期）"));
    QCOMPARE(lines.value(5), utf8("频率 —（不足一个周期）"));
}

QTEST_MAIN(TestCapture)
#include "tst_capture.moc"
