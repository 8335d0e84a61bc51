// The window draws received bytes once per display frame. What it shows at
// each frame must be what drawing every byte as it came would have left, the
// last-sample box must change with the plot and no more often, and a burst
// after a quiet spell must show at once. With an edge trigger the same
// holds against the per-byte drawing that waits for each crossing, holds
// each full sweep until the next starts, stores the crossing at the trigger
// point after the holdoff, and starts at once when forced.

#include "devicewindow.h"

#include "display/plotsurface.h"
#include "support/literalintake.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTimer>
#include <QtTest>

#include <deque>

Q_DECLARE_METATYPE(SweepSettings::TriggerPosition)

namespace {

// A long stream under the sanitizers on a busy machine takes its time.
constexpr int LongWait = 120000;

// The stream a device sends, and the per-byte drawing of the part of it the
// window has taken so far.
class Oracle
{
public:
    explicit Oracle(const QImage &background) : m_surface(background) {}

    // Draws the stream up to taken bytes, one byte at a time, with each
    // forced start where it was asked for.
    void catchUp(const QByteArray &stream, qsizetype taken)
    {
        for (;;) {
            // A start forced once the window had taken what is drawn so far,
            // the last bytes too.
            while (!m_forced.empty() && m_forced.front() <= m_done) {
                literalForceTrigger(m_state);
                m_forced.pop_front();
            }
            if (m_done >= taken)
                return;
            const qsizetype until = m_forced.empty() ? taken : std::min(taken, m_forced.front());
            m_text = literalTakeSamples(m_state, m_surface, QByteArrayView(stream).sliced(m_done, until - m_done));
            m_done = until;
        }
    }
    // The window was told to force a start once it had taken this many bytes.
    void forceAfter(qsizetype taken) { m_forced.push_back(taken); }
    const QImage &image() const { return m_surface.image(); }
    QString text() const { return m_text; }
    const LiteralState &state() const { return m_state; }
    void setXSpan(int xSpan) { m_state.xSpan = xSpan; }
    // The trigger the window's sweep was given: mode, level, band, auto's
    // wait, trigger position and holdoff.
    void followTrigger(const Sweep &sweep) { literalChooseTriggerOf(m_state, sweep); }

private:
    LiteralState m_state;
    PlotSurface m_surface;
    qsizetype m_done = 0;
    QString m_text;
    std::deque<qsizetype> m_forced;
};

// The inside of the view as it paints itself now.
QImage shownPicture(PlotView *view)
{
    const QImage grabbed = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    return grabbed.copy(view->contentsRect());
}

// What the view must show of a picture: the picture, and while an edge is
// chosen the yellow level tick over its right end and, away from the left
// edge, the trigger point's down from its top.
QImage withMarks(const QImage &picture, int row, int column)
{
    QImage marked = picture.copy();
    if (row >= 0) {
        for (int x = marked.width() - PlotView::LevelMarkLength; x < marked.width(); ++x)
            marked.setPixel(x, row, qRgb(255, 255, 0));
    }
    if (column >= 0) {
        for (int y = 0; y < PlotView::TriggerMarkLength; ++y)
            marked.setPixel(column, y, qRgb(255, 255, 0));
    }
    return marked;
}

// A connected, sampling window on a pseudo-terminal, counting the bytes
// handed to the window and the changes of its last-sample box.
struct StreamingForm
{
    StreamingForm()
    {
        w.attach(device);
        QObject::connect(&w.line(), &SerialLine::received, [this](const QByteArray &bytes) {
            // Connected after the window's own handler: these bytes are in
            // the sweep already.
            taken += bytes.size();
            ++notifications;
        });
        QObject::connect(w.text2, &QLineEdit::textChanged, [this] { onText2Changed(); });
    }

    bool start()
    {
        w.command2->click();
        w.command1->click();
        return w.exposed && receive(device, 2) == "do";
    }

    // The window publishes what it took; whatever it shows now must be the
    // per-byte drawing of exactly those bytes.
    void onText2Changed()
    {
        ++text2Changes;
        if (!clock.isValid())
            clock.start();
        const qint64 now = clock.nsecsElapsed();
        if (lastChangeNs >= 0 && (shortestGapNs < 0 || now - lastChangeNs < shortestGapNs))
            shortestGapNs = now - lastChangeNs;
        lastChangeNs = now;
        if (w.text2->text().isEmpty())
            return;
        if (w.form.framePending()) {
            failures << QStringLiteral("Text2 changed to \"%1\" with the plot not yet drawn").arg(w.text2->text());
            return;
        }
        compare(QStringLiteral("frame %1").arg(text2Changes));
    }

    void compare(const QString &when)
    {
        oracle.catchUp(stream, taken);
        ++framesCompared;
        if (w.picture() != oracle.image())
            failures << when + QStringLiteral(": the plot differs from the per-byte drawing after %1 bytes").arg(taken);
        else if (shownPicture(w.picture1) != withMarks(oracle.image(), w.picture1->levelMark(), w.picture1->triggerMark()))
            failures << when + QStringLiteral(": the view shows other than its surface after %1 bytes").arg(taken);
        if (w.text2->text() != oracle.text())
            failures << when + QStringLiteral(": Text2 \"%1\", the last byte gives \"%2\"").arg(w.text2->text(), oracle.text());
        if (!sameState(oracle.state(), w.sweep()))
            failures << when + QStringLiteral(": the sweep differs from the per-byte state after %1 bytes").arg(taken);
    }

    PtyPair device;
    ShownForm w;
    QByteArray stream; // everything the device sent, in order
    Oracle oracle{w.bare};
    qsizetype taken = 0;
    int notifications = 0;
    int text2Changes = 0;
    int framesCompared = 0;
    // The shortest time between two changes of Text2, on the monotonic clock
    // the frame clock measures with.
    qint64 shortestGapNs = -1;
    QElapsedTimer clock;
    qint64 lastChangeNs = -1;
    QStringList failures;
};

// Keeps the event loop turning, without waiting, until done() holds.
template <typename Condition>
bool spinUntil(Condition done, int timeoutMs = LongWait)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents();
    }
    return true;
}

} // namespace

class TestFrameClock : public QObject
{
    Q_OBJECT

private slots:
    void streamShowsThePerByteDrawingAtEveryFrame_data();
    void streamShowsThePerByteDrawingAtEveryFrame();
    void burstFromIdleShowsAtOnce();
    void slowLineIsTakenOncePerFrame();
};

void TestFrameClock::streamShowsThePerByteDrawingAtEveryFrame_data()
{
    using Position = SweepSettings::TriggerPosition;
    QTest::addColumn<int>("option"); // time base, 0 for the start-up one
    QTest::addColumn<int>("xSpan");
    QTest::addColumn<int>("maxChunk");
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("edge"); // the trigger menu's choice, empty for free run
    QTest::addColumn<Position>("position");
    QTest::addColumn<double>("holdoffMs"); // at 0.08 ms a sample
    QTest::addColumn<bool>("forces");      // 强制触发 now and then
    // Short sweeps wrap many times a frame; long ones grow across frames.
    const QString rising = utf8Text(caption::RisingEdge);
    const QString falling = utf8Text(caption::FallingEdge);
    const QString autoTrigger = utf8Text(caption::AutoTrigger);
    QTest::newRow("1ms, small writes") << 14 << 50 << 8 << 30000 << QString() << Position::Left << 0.0 << false;
    QTest::newRow("start-up, small writes") << 0 << 400 << 16 << 60000 << QString() << Position::Left << 0.0 << false;
    QTest::newRow("64ms, mixed writes") << 16 << 3200 << 400 << 300000 << QString() << Position::Left << 0.0 << false;
    QTest::newRow("1ms, rising edge") << 14 << 50 << 8 << 30000 << rising << Position::Left << 0.0 << false;
    QTest::newRow("start-up, falling edge") << 0 << 400 << 16 << 60000 << falling << Position::Left << 0.0 << false;
    QTest::newRow("1ms, auto") << 14 << 50 << 8 << 30000 << autoTrigger << Position::Left << 0.0 << false;
    QTest::newRow("1ms, rising at a quarter, 2 ms holdoff, forced")
            << 14 << 50 << 8 << 30000 << rising << Position::Quarter << 2.0 << true;
    QTest::newRow("start-up, falling at the centre, 8 ms holdoff")
            << 0 << 400 << 16 << 60000 << falling << Position::Centre << 8.0 << false;
    QTest::newRow("1ms, auto at the centre, 0.4 ms holdoff, forced")
            << 14 << 50 << 8 << 30000 << autoTrigger << Position::Centre << 0.4 << true;
    QTest::newRow("64ms, rising at the centre, forced")
            << 16 << 3200 << 400 << 300000 << rising << Position::Centre << 0.0 << true;
}

// The device writes small pieces as fast as the window takes them, so that
// several notifications fall into each frame.
void TestFrameClock::streamShowsThePerByteDrawingAtEveryFrame()
{
    QFETCH(int, option);
    QFETCH(int, xSpan);
    QFETCH(int, maxChunk);
    QFETCH(int, total);
    QFETCH(QString, edge);
    QFETCH(SweepSettings::TriggerPosition, position);
    QFETCH(double, holdoffMs);
    QFETCH(bool, forces);

    StreamingForm s;
    QVERIFY(s.device.isValid());
    if (option)
        s.w.option(option)->click();
    s.oracle.setXSpan(xSpan);
    if (!edge.isEmpty()) {
        QVERIFY(chooseFromContextMenu(s.w.picture1, edge));
        QVERIFY(s.w.sweep().trigger() != Sweep::Trigger::Free);
        QVERIFY(s.w.picture1->levelMark() >= 0);
        // The trigger position and holdoff straight to the session.
        s.w.form.session().setTriggerPosition(position);
        s.w.form.session().setHoldoff(holdoffMs);
        QCOMPARE(s.w.sweep().triggerPosition(), position);
        QCOMPARE(s.w.sweep().holdoff(), int(std::ceil(holdoffMs / 0.08 - 1e-9)));
        s.oracle.followTrigger(s.w.sweep());
    }
    QVERIFY(s.start());

    QRandomGenerator random(quint32(total + maxChunk));
    int writes = 0;
    // At least the given bytes, and over several frames however fast the
    // machine takes them.
    while (s.stream.size() < total || (s.text2Changes < 3 && s.stream.size() < 20 * total)) {
        const int size = 1 + int(random.bounded(quint32(maxChunk)));
        QByteArray chunk(size, Qt::Uninitialized);
        for (char &b : chunk)
            b = char(random.bounded(256));
        s.stream += chunk;
        // Never a blocking write: the window, on this thread, reads only as
        // the loop turns, and on a slow line waits a frame before it does.
        QVERIFY(s.device.writeWhileTurning(chunk));
        ++writes;
        QCoreApplication::processEvents();
        if (forces && random.bounded(40) == 0) {
            s.w.form.session().forceTrigger();
            s.oracle.forceAfter(s.taken);
        }
        // Nothing waiting means everything taken is on show.
        if (!s.w.form.framePending() && s.taken > 0)
            s.compare(QStringLiteral("between frames"));
        QVERIFY2(s.failures.isEmpty(), qPrintable(s.failures.join(QLatin1Char('\n'))));
    }

    // Once the stream ends the last frame is published and nothing waits.
    QVERIFY(spinUntil([&s] { return s.taken == s.stream.size() && !s.w.form.framePending(); }));
    s.compare(QStringLiteral("after the stream"));
    QVERIFY2(s.failures.isEmpty(), qPrintable(s.failures.join(QLatin1Char('\n'))));
    QCOMPARE(s.w.text2->text(), QLatin1Char(' ') + QString::number(quint8(s.stream.back())));

    // Text2 changes at most once a frame: never sooner than a frame interval
    // after the last change, however fast or slow the bytes came.
    qInfo("%d writes, %d notifications, %d changes of Text2, %d frames compared, shortest gap %.1f ms", writes,
          s.notifications, s.text2Changes, s.framesCompared, s.shortestGapNs / 1e6);
    QVERIFY(s.text2Changes >= 2);
    QVERIFY2(s.shortestGapNs >= Form1::FrameIntervalMs * 1000000LL,
             qPrintable(QStringLiteral("Text2 changed twice within %1 ms").arg(s.shortestGapNs / 1e6)));
}

// Packets as a USB serial adapter delivers a 19200-baud line (32 bytes every
// 16.7 ms) are taken once per frame, several at a time, not one wake-up
// each; every frame still shows the per-byte drawing of what was taken.
void TestFrameClock::slowLineIsTakenOncePerFrame()
{
    StreamingForm s;
    QVERIFY(s.device.isValid());
    QVERIFY(s.start());

    constexpr int Packets = 60;
    QRandomGenerator random(Packets);
    int written = 0;
    QTimer device;
    device.setTimerType(Qt::PreciseTimer);
    device.setInterval(17);
    QObject::connect(&device, &QTimer::timeout, [&] {
        QByteArray packet(32, Qt::Uninitialized);
        for (char &b : packet)
            b = char(random.bounded(256));
        // Each packet ends in a value of its own, so every frame changes Text2.
        packet.back() = char(100 + written);
        s.stream += packet;
        QVERIFY(s.device.write(packet));
        if (++written == Packets)
            device.stop();
    });
    device.start();
    QVERIFY(spinUntil([&] {
        return written == Packets && s.taken == s.stream.size() && !s.w.form.framePending();
    }));
    s.compare(QStringLiteral("after the packets"));
    QVERIFY2(s.failures.isEmpty(), qPrintable(s.failures.join(QLatin1Char('\n'))));

    qInfo("%d packets, %d notifications, %d frames", Packets, s.notifications, s.text2Changes);
    // The line is read once a frame, however many packets came meanwhile
    // (about three while the machine keeps time); now and then one that
    // comes just as the line is read has a notification of its own. Counted
    // in frames, which a busy machine makes fewer but never more often.
    QVERIFY2(s.notifications <= 2 * s.text2Changes + 1,
             qPrintable(QStringLiteral("%1 notifications in %2 frames, for %3 packets")
                                .arg(s.notifications).arg(s.text2Changes).arg(Packets)));
}

// A block after a quiet spell is shown on the next turns of the event loop,
// not a frame later.
void TestFrameClock::burstFromIdleShowsAtOnce()
{
    StreamingForm s;
    QVERIFY(s.device.isValid());
    QVERIFY(s.start());

    for (int round = 0; round < 3; ++round) {
        // A quiet spell longer than a frame, in the event loop's own time
        // (longer still on a busy machine: quieter).
        QTest::qWait(2 * Form1::FrameIntervalMs);
        QVERIFY(!s.w.form.framePending());

        const QByteArray burst(40, char(60 + 50 * round));
        s.stream += burst;
        const qsizetype before = s.taken;
        QVERIFY(s.device.write(burst));
        QVERIFY(spinUntil([&] { return s.taken > before; }));
        // Handing the bytes over scheduled the frame; a few turns of the
        // loop, far shorter than a frame, publish it.
        for (int turn = 0; turn < 10 && s.w.form.framePending(); ++turn)
            QCoreApplication::processEvents();
        QVERIFY2(!s.w.form.framePending(), qPrintable(QStringLiteral("round %1").arg(round)));
        s.compare(QStringLiteral("round %1").arg(round));
        QVERIFY2(s.failures.isEmpty(), qPrintable(s.failures.join(QLatin1Char('\n'))));

        QVERIFY(spinUntil([&s] { return s.taken == s.stream.size() && !s.w.form.framePending(); }));
        s.compare(QStringLiteral("round %1, the rest").arg(round));
        QVERIFY2(s.failures.isEmpty(), qPrintable(s.failures.join(QLatin1Char('\n'))));
    }
}

QTEST_MAIN(TestFrameClock)
#include "tst_frameclock.moc"
