#include "acquisition/sweep.h"
#include "display/numbertext.h"
#include "display/plotsurface.h"
#include "display/tracepainter.h"
#include "support/imagetools.h"
#include "support/literalintake.h"
#include "window/pendingdrawing.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <cmath>

Q_DECLARE_METATYPE(Sweep::Trigger)
Q_DECLARE_METATYPE(SweepSettings::TriggerPosition)

namespace {

// Segments are expected in red and a sweep's lone first point in black, so the two can be told
// apart pixel by pixel.
const QRgb Red = qRgb(255, 0, 0);
const QRgb Black = qRgb(0, 0, 0);
// Background for the surfaces under test. It differs from black on purpose: a black first point
// would be lost on a black ground, and counting the pixels still in this colour tells how many
// were painted.
const QRgb Grey = qRgb(0, 64, 64);

// Builds a block from plain ints, each reduced to 8 bits. Samples above 127 may be negative as
// char, so whoever reads them back has to go through quint8, as the trigger test does.
QByteArray bytesOf(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int v : values)
        bytes.append(char(quint8(v)));
    return bytes;
}

// The pixel the surface uses for plot position (x, y) under the given spans.
QPoint pixelAt(int x, int y, int xSpan, int ySpan)
{
    // Asks the surface itself instead of repeating its scaling: one white point is drawn on a
    // fresh surface and the image is searched for the first pixel that is no longer black. The
    // spans must be those the tested picture was drawn under, or the answer is a different pixel.
    PlotSurface probe;
    probe.setSpans(xSpan, ySpan);
    probe.point(x, y, qRgb(255, 255, 255));
    for (int py = 0; py < PlotSurface::Height; ++py)
        for (int px = 0; px < PlotSurface::Width; ++px)
            if (probe.image().pixel(px, py) != Black)
                return {px, py};
    // Reached when the point left no mark, for instance because it was clipped away.
    return {-1, -1};
}

// The sweep with the drawing the window does for it: blocks gathered into a
// frame, then the frame painted and the last byte shown.
struct Scope
{
    Sweep sweep;
    // A ground that is neither black nor red, so that every kind of mark stands out from it.
    PlotSurface surface{filledBackground(Grey)};
    PendingDrawing frame;
    QString text;

    // Updates the sweep at once but leaves the picture and text alone until publish(). Several
    // calls in a row therefore build one frame, which is how the tests exercise gathering.
    Sweep::Change take(QByteArrayView bytes)
    {
        const Sweep::Change change = sweep.take(bytes);
        frame.add(change);
        return change;
    }
    void publish()
    {
        // Must come before the painting, which uses up the pending frame; afterwards there would
        // be no last sample left to show. With nothing pending the old text stays, as after an
        // empty block.
        if (frame.isPending())
            text = numberText(frame.lastSample());
        frame.paint(surface, sweep);
    }
    // One block, published at once.
    Sweep::Change show(QByteArrayView bytes)
    {
        const Sweep::Change change = take(bytes);
        publish();
        return change;
    }
};

// A change in words: "taken N", "last N", "clear", "point", "draw F-T",
// "started", "completed"; the positions drawn only when there are some.
Sweep::Change changeOf(const QString &words)
{
    // Starts from a default change, so words left out keep their defaults and an empty string
    // means a change that does nothing. The words may come in any order.
    Sweep::Change change;
    const QStringList list = words.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString &word = list[i];
        if (word == QLatin1String("taken"))
            change.taken = list.value(++i).toInt();
        else if (word == QLatin1String("last"))
            change.lastSample = list.value(++i).toInt();
        else if (word == QLatin1String("clear"))
            change.cleared = true;
        else if (word == QLatin1String("point"))
            change.firstPoint = true;
        else if (word == QLatin1String("draw")) {
            // The ++i steps over the word's argument so the loop does not read it as a keyword.
            // "draw 2-6" splits into 2 and 6; a missing number would read as 0, since value()
            // gives an empty string past the end.
            const QStringList range = list.value(++i).split(QLatin1Char('-'));
            change.drawFrom = range.value(0).toInt();
            change.drawTo = range.value(1).toInt();
        } else if (word == QLatin1String("started"))
            change.started = true;
        else if (word == QLatin1String("completed"))
            change.completed = true;
    }
    return change;
}

// Writes the parts in one fixed order, so two changes can be compared as text and a failure prints
// readable words. The taken and last figures are written even when they hold defaults; the drawing
// range is left out when there are no segments, so differing leftovers there do not count.
QString wordsOf(const Sweep::Change &change)
{
    QStringList words{QStringLiteral("taken %1 last %2").arg(change.taken).arg(change.lastSample)};
    if (change.cleared)
        words << QStringLiteral("clear");
    if (change.firstPoint)
        words << QStringLiteral("point");
    if (change.drawsSegments())
        words << QStringLiteral("draw %1-%2").arg(change.drawFrom).arg(change.drawTo);
    if (change.started)
        words << QStringLiteral("started");
    if (change.completed)
        words << QStringLiteral("completed");
    return words.join(QLatin1Char(' '));
}

// Labels a failure in the random test with the two numbers needed to find it again, since the seed
// fixes the whole run.
QByteArray where(quint32 seed, int block)
{
    return "seed " + QByteArray::number(seed) + " block " + QByteArray::number(block);
}

// The per-byte procedure beside a scope: its state, picture and text.
struct Reference
{
    LiteralState state;
    PlotSurface surface{filledBackground(Grey)};
    QString text;

    void take(QByteArrayView bytes)
    {
        const QString last = literalTakeSamples(state, surface, bytes);
        if (!last.isNull())
            text = last;
    }
};

// A scope and the procedure, both from a connect, with these settings.
void startBoth(Scope &scope, Reference &reference, const SweepSettings &settings)
{
    scope.sweep.apply(settings);
    scope.sweep.restart();
    scope.surface.setSpans(settings.xSpan, settings.ySpan);
    reference.state.xSpan = settings.xSpan;
    reference.state.ySpan = settings.ySpan;
    literalRestart(reference.state);
    literalChooseTriggerOf(reference.state, scope.sweep);
    reference.surface.setSpans(settings.xSpan, settings.ySpan);
}

// What the scope shows otherwise than the procedure, empty for nothing:
// the state, and once its frame is shown the text, the picture and the pen.
QByteArray difference(const Scope &scope, const Reference &reference)
{
    if (!sameState(reference.state, scope.sweep))
        return "state";
    if (scope.frame.isPending())
        return {};
    if (scope.text != reference.text)
        return "text";
    if (scope.surface.image() != reference.surface.image())
        return "picture";
    if (scope.surface.pen() != reference.surface.pen())
        return "pen";
    return {};
}

// The cursor's redraw on both, each of its own trace.
void redrawCursor(Scope &scope, Reference &reference, int v)
{
    scope.publish();
    tracepainter::paintCursor(scope.surface, v, scope.sweep.trace().data(), scope.sweep.redrawFrom(),
                              scope.sweep.redrawTo());
    const TraceRange redrawn = literalRedrawn(reference.state);
    tracepainter::paintCursor(reference.surface, v, reference.state.samples.data(), redrawn.first, redrawn.last);
}

bool sameRange(const TraceRange &range, int first, int last)
{
    return range.first == first && range.last == last;
}

// Blocks of 1 to 97 bytes, each to the scope and the procedure, every
// other frame shown; the first difference, with the byte it came after.
QByteArray takeInBlocks(Scope &scope, Reference &reference, const QByteArray &bytes, quint32 seed)
{
    QRandomGenerator random(seed);
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype size = std::min<qsizetype>(1 + random.bounded(97), bytes.size() - at);
        const QByteArrayView block = QByteArrayView(bytes).sliced(at, size);
        scope.take(block);
        reference.take(block);
        at += size;
        if (random.bounded(2) || at == bytes.size())
            scope.publish();
        const QByteArray what = difference(scope, reference);
        if (!what.isEmpty())
            return what + " after byte " + QByteArray::number(at - 1);
    }
    return {};
}

} // namespace

class TestSweep : public QObject
{
    Q_OBJECT

private slots:
    void firstBytesAfterConnect();
    void interpolationRoundsTiesToEven_data();
    void interpolationRoundsTiesToEven();
    void fullSweepDropsOneByteAndRestartsAtTwo();
    void everySweepAfterTheFirstStoresOneByteFewer_data();
    void everySweepAfterTheFirstStoresOneByteFewer();
    void emptyBlockChangesNothing();
    void changesGatherIntoOne_data();
    void changesGatherIntoOne();
    void narrowerSpanEndsTheSweepAtTheNextByte();
    void samplesAboveTheSpanAreStoredAndClipped();
    void matchesTheBytewiseProcedure_data();
    void matchesTheBytewiseProcedure();

    void triggerStartsTheSweepOnTheCrossing_data();
    void triggerStartsTheSweepOnTheCrossing();
    void triggerChangedWhileWaiting();
    void spanChangedWhileWaiting();
    void triggeredSweepIsHeldUntilTheNextStarts();
    void anotherSpanOrModeLetsTheHeldSweepGo_data();
    void anotherSpanOrModeLetsTheHeldSweepGo();
    void triggerPositionStoresWhatLedUpToTheCrossing_data();
    void triggerPositionStoresWhatLedUpToTheCrossing();
    void holdoffCatchesTheBurstAtItsFirstEdge_data();
    void holdoffCatchesTheBurstAtItsFirstEdge();
    void forcedStartOnAFlatLine_data();
    void forcedStartOnAFlatLine();
    void holdCompletesWhenTheSweepIsFull_data();
    void holdCompletesWhenTheSweepIsFull();
    void holdReleasedWrapsAtTheNextByte();

    void sweepStartIsWhereTheSweepUnderWayBegins_data();
    void sweepStartIsWhereTheSweepUnderWayBegins();

    void autoStartsTheSweepAfterItsWait_data();
    void autoStartsTheSweepAfterItsWait();
    void autoWaitIsCountedInBytes();
    void bandZeroIsTheOldRule();
    void bandNeedsTheSignalBeyondItSinceTheLastCrossing_data();
    void bandNeedsTheSignalBeyondItSinceTheLastCrossing();
    void noiseAroundTheLevel_data();
    void noiseAroundTheLevel();
    void newSettingsRememberOnlyTheLastByte();

    void triggerLevelFromVolts_data();
    void triggerLevelFromVolts();
    void everyLevelFromItsVoltsToTwoDecimals();
};

void TestSweep::firstBytesAfterConnect()
{
    Scope scope;
    const Sweep::Change change = scope.show(bytesOf({100, 101}));

    QCOMPARE(scope.text, QStringLiteral(" 101"));
    QCOMPARE(scope.sweep.valueAt(0), 100);
    // Bytes go to even positions and the odd position between two of them gets their midpoint.
    // Here 100 is stored at 0, 101 at 2, and (100 + 101) / 2 = 100.5 at 1.
    QCOMPARE(scope.sweep.valueAt(1), 100); // 100.5 goes to the even 100
    QCOMPARE(scope.sweep.valueAt(2), 101);
    // The position is where the next byte will go: two bytes used 0 and 2, so the next one belongs
    // at 4.
    QCOMPARE(scope.sweep.position(), 4);
    QCOMPARE(scope.sweep.previousSample(), 101);
    QCOMPARE(change.taken, 2);
    QVERIFY(change.cleared);
    QVERIFY(change.firstPoint);
    QVERIFY(change.started);
    // The range names the positions where segments end. Two bytes give a single segment, from 0 to
    // 2, so it both begins and finishes at 2; the first point has its own flag.
    QCOMPARE(change.drawFrom, 2);
    QCOMPARE(change.drawTo, 2);
    QCOMPARE(change.lastSample, 101);

    // The first point in black, covered by the segment that starts there and
    // ends at (2, 101).
    const QImage &image = scope.surface.image();
    QCOMPARE(image.pixel(pixelAt(0, 100, 400, 250)), Red);
    QCOMPARE(image.pixel(pixelAt(2, 101, 400, 250)), Red);
    // The whole picture is three painted pixels, which rules out stray marks elsewhere, such as a
    // line from the corner to the first point.
    QCOMPARE(countPixels(image, Grey), PlotSurface::Width * PlotSurface::Height - 3);
    QCOMPARE(scope.surface.pen(), QPoint(2, 101));

    // With one byte only, the point stays black.
    Scope single;
    // A sample of 0 is a real value and must still be drawn and shown; it is not treated as no
    // sample.
    single.show(bytesOf({0}));
    QCOMPARE(single.text, QStringLiteral(" 0"));
    QCOMPARE(single.surface.image().pixel(pixelAt(0, 0, 400, 250)), Black);
    QCOMPARE(countPixels(single.surface.image(), Grey), PlotSurface::Width * PlotSurface::Height - 1);
}

// Ties need both an odd and an even lower neighbour, because always rounding up or always down
// would pass one of them: 100.5 goes down to 100 while 101.5 goes up to 102. The falling rows show
// that the order of the two bytes does not matter to the result.
void TestSweep::interpolationRoundsTiesToEven_data()
{
    QTest::addColumn<int>("previous");
    QTest::addColumn<int>("next");
    QTest::addColumn<int>("mid");
    QTest::newRow("100.5 -> 100") << 100 << 101 << 100;
    QTest::newRow("101.5 -> 102") << 101 << 102 << 102;
    QTest::newRow("exact") << 10 << 20 << 15;
    QTest::newRow("0.5 -> 0") << 0 << 1 << 0;
    QTest::newRow("127.5 -> 128") << 0 << 255 << 128;
    QTest::newRow("254.5 -> 254") << 255 << 254 << 254;
    QTest::newRow("falling 1.5 -> 2") << 2 << 1 << 2;
    QTest::newRow("top") << 255 << 255 << 255;
}

void TestSweep::interpolationRoundsTiesToEven()
{
    QFETCH(int, previous);
    QFETCH(int, next);
    QFETCH(int, mid);
    Sweep sweep;
    // Two bytes are the least that fill position 1, since the midpoint is written only when the
    // later of its neighbours arrives.
    sweep.take(bytesOf({previous, next}));
    QCOMPARE(sweep.valueAt(1), mid);
    // The free function is held to the same table, so it and the sweep's own interpolation cannot
    // drift apart unnoticed.
    QCOMPARE(midpointTiesToEven(next, previous), mid);
}

void TestSweep::fullSweepDropsOneByteAndRestartsAtTwo()
{
    Scope scope;
    // A span of 50 has even positions 0 to 48, so 25 bytes fill it. They run from 100 to 124,
    // which makes the last one recognisable in the checks below.
    scope.sweep.setXSpan(50);
    QByteArray first;
    for (int i = 0; i < 25; ++i)
        first.append(char(100 + i));
    scope.show(first);
    QCOMPARE(scope.sweep.position(), 50);
    QCOMPARE(scope.sweep.valueAt(48), 124);
    QVERIFY(countPixels(scope.surface.image(), Red) > 0);

    // The 26th byte only clears the plot.
    const Sweep::Change wrap = scope.show(bytesOf({7}));
    QCOMPARE(scope.text, QStringLiteral(" 7"));
    QVERIFY(wrap.cleared);
    QVERIFY(!wrap.firstPoint);
    QVERIFY(!wrap.started);
    QVERIFY(!wrap.drawsSegments());
    // A free-running sweep resumes at 2, not 0, after the byte that wraps it. That byte is shown
    // as text but not stored, and the previous sample stays 124, not 7.
    QCOMPARE(scope.sweep.position(), 2);
    QCOMPARE(scope.sweep.previousSample(), 124);
    // Only the picture is cleared at the wrap; the old values stay in the trace until later bytes
    // overwrite them.
    QCOMPARE(scope.sweep.valueAt(48), 124);
    QCOMPARE(scope.surface.image(), filledBackground(Grey));
    QCOMPARE(scope.surface.pen(), QPoint(0, 0));

    // The 27th is stored at 2, interpolated against the last stored sample,
    // and drawn from the bottom-left corner.
    scope.show(bytesOf({200}));
    QCOMPARE(scope.sweep.valueAt(0), 100);
    // (124 + 200) / 2 = 162. Had the dropped 7 been used as the neighbour, this would be about
    // 103. Position 0 keeps its 100 from the first sweep.
    QCOMPARE(scope.sweep.valueAt(1), 162);
    QCOMPARE(scope.sweep.valueAt(2), 200);
    QCOMPARE(scope.sweep.position(), 4);
    QCOMPARE(scope.surface.image().pixel(pixelAt(0, 0, 50, 250)), Red);
    QCOMPARE(scope.surface.image().pixel(pixelAt(2, 200, 50, 250)), Red);
}

void TestSweep::everySweepAfterTheFirstStoresOneByteFewer_data()
{
    QTest::addColumn<int>("xSpan");
    for (int span : {50, 200, 400, 800, 1600, 3200})
        QTest::addRow("%d", span) << span;
}

// Tells a wrap from a start by the flags: both clear the plot, but only a start also sets the
// first point. For a span of 50, bytes 0 to 24 are stored and byte 25 wraps; bytes 26 to 49 go to
// 2 to 48 and byte 50 wraps again, giving 25 stored bytes and then 24.
void TestSweep::everySweepAfterTheFirstStoresOneByteFewer()
{
    QFETCH(int, xSpan);
    Sweep sweep;
    sweep.setXSpan(xSpan);
    // One byte at a time, watching which ones only end a sweep.
    QList<int> wraps;
    // Three spans' worth of bytes is enough for at least two wraps, as a full cycle uses only
    // about half a span of them.
    for (int i = 0; i < 3 * xSpan; ++i) {
        const Sweep::Change change = sweep.take(bytesOf({i % 256}));
        QCOMPARE(change.taken, 1);
        if (change.cleared && !change.firstPoint) {
            QCOMPARE(sweep.position(), 2);
            wraps << i;
        }
    }
    QVERIFY(wraps.size() >= 2);
    QCOMPARE(wraps[0], xSpan / 2);                    // first sweep: xSpan/2 bytes
    QCOMPARE(wraps[1] - wraps[0] - 1, xSpan / 2 - 1); // later sweeps: one fewer
}

void TestSweep::emptyBlockChangesNothing()
{
    Scope scope;
    scope.show(bytesOf({10, 20, 30}));
    // Empties the record of changed pixels left by the first block, so that the empty rectangle
    // expected below speaks for the empty block alone.
    scope.surface.takeChangedRect();
    const Sweep before = scope.sweep;
    const QImage image = scope.surface.image();
    const QPoint pen = scope.surface.pen();

    const Sweep::Change change = scope.take(QByteArrayView());
    QCOMPARE(change.taken, 0);
    // With no byte to report, the last sample stays at -1, which no real sample can be. The frame
    // must not become pending on it, or publishing would show it as a number.
    QCOMPARE(change.lastSample, -1);
    QVERIFY(!change.cleared && !change.drawsSegments() && !change.started);
    QVERIFY(!scope.frame.isPending());
    scope.publish();
    QVERIFY(scope.sweep == before);
    QCOMPARE(scope.text, QStringLiteral(" 30"));
    QCOMPARE(scope.surface.image(), image);
    QCOMPARE(scope.surface.pen(), pen);
    QCOMPARE(scope.surface.takeChangedRect(), QRect());

    // Nor does it disturb a frame that waits.
    scope.take(bytesOf({40}));
    scope.take(QByteArrayView());
    QVERIFY(scope.frame.isPending());
    QCOMPARE(scope.frame.lastSample(), 40);
}

void TestSweep::changesGatherIntoOne_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("next");
    QTest::addColumn<QString>("gathered");
    QTest::newRow("segments run on")
            << "taken 3 last 5 draw 2-6" << "taken 2 last 7 draw 8-10" << "taken 5 last 7 draw 2-10";
    QTest::newRow("segments after a clear and its point")
            << "taken 1 last 5 clear point started" << "taken 2 last 6 draw 2-4"
            << "taken 3 last 6 clear point draw 2-4 started";
    QTest::newRow("a held sweep's last block draws nothing more")
            << "taken 3 last 5 draw 2-6" << "taken 0 last 9 completed" << "taken 3 last 9 draw 2-6 completed";
    QTest::newRow("a clear wipes out what came before; a start stays")
            << "taken 4 last 5 clear point draw 2-6 started" << "taken 2 last 8 clear draw 2-2"
            << "taken 2 last 8 clear draw 2-2 started";
    QTest::newRow("a free-running wrap at the block's end")
            << "taken 3 last 5 draw 2-6" << "taken 4 last 90 clear" << "taken 4 last 90 clear";
    QTest::newRow("an empty block changes nothing")
            << "taken 3 last 5 clear point draw 2-6" << "" << "taken 3 last 5 clear point draw 2-6";
}

// What the live frame draws for several blocks: the sweep's changes
// appended one to the next.
void TestSweep::changesGatherIntoOne()
{
    QFETCH(QString, first);
    QFETCH(QString, next);
    QFETCH(QString, gathered);
    Sweep::Change change = changeOf(first);
    change.append(changeOf(next));
    // The expected text goes through the same parse and print as the result, so its word order and
    // omitted defaults cannot cause a false mismatch.
    QCOMPARE(wordsOf(change), wordsOf(changeOf(gathered)));
}

void TestSweep::narrowerSpanEndsTheSweepAtTheNextByte()
{
    Scope scope;
    scope.sweep.setXSpan(800);
    // 300 bytes at two positions each reach 600, beyond the narrower span chosen next. The sweep
    // is then already full, so the change of span shows its effect only when another byte comes.
    scope.show(QByteArray(300, char(60)));
    QCOMPARE(scope.sweep.position(), 600);
    scope.sweep.setXSpan(200); // a narrower time base chosen mid-sweep
    scope.show(bytesOf({90}));
    QCOMPARE(scope.sweep.position(), 2);
    QCOMPARE(scope.sweep.valueAt(598), 60);
    QCOMPARE(scope.sweep.valueAt(600), 0); // the byte was dropped, not stored
    QCOMPARE(scope.surface.image(), filledBackground(Grey));
    scope.show(bytesOf({90}));
    QCOMPARE(scope.sweep.valueAt(2), 90);
    // (60 + 90) / 2 = 75: the neighbour is the last stored 60. The dropped byte was also 90 and
    // would have given 90 here.
    QCOMPARE(scope.sweep.valueAt(1), 75);
    QCOMPARE(scope.surface.image().pixel(pixelAt(2, 90, 200, 250)), Red);
}

// The vertical span limits only what is drawn. Values above it are kept whole, so a midpoint
// between two of them is still exact: 200 and 255 give 227.5, which goes to the even 228.
void TestSweep::samplesAboveTheSpanAreStoredAndClipped()
{
    Scope scope;
    scope.sweep.setYSpan(150);
    scope.show(bytesOf({100, 200, 255, 100}));
    QCOMPARE(scope.sweep.valueAt(2), 200);
    QCOMPARE(scope.sweep.valueAt(3), 228);
    QCOMPARE(scope.sweep.valueAt(4), 255);
    // The segments reach the top row and go no further.
    int topRow = 0;
    for (int x = 0; x < PlotSurface::Width; ++x)
        topRow += scope.surface.image().pixel(x, 0) == Red;
    QVERIFY(topRow >= 1);
    // The pen follows the samples even after they have left the plot, so the last segment ends at
    // the fourth byte's position, 6, back inside the span.
    QCOMPARE(scope.surface.pen(), QPoint(6, 100));
}

void TestSweep::matchesTheBytewiseProcedure_data()
{
    // What may happen between two blocks, each as the window does it: a new
    // span, a clear and a cursor move publish the waiting frame first; a
    // connect restarts the sweep without drawing; a trigger's wait may be
    // forced, begun again by a new start of the sampling, or given a new
    // trigger position or holdoff.
    QTest::addColumn<bool>("spans");
    QTest::addColumn<bool>("clears");
    QTest::addColumn<bool>("cursors");
    QTest::addColumn<bool>("gathered"); // several blocks in one frame
    QTest::addColumn<bool>("restarts");
    QTest::addColumn<bool>("waits");
    // At a level, a trigger position and a holdoff drawn for each seed.
    QTest::addColumn<Sweep::Trigger>("trigger");
    QTest::addColumn<int>("band");
    using T = Sweep::Trigger;
    QTest::newRow("blocks only") << false << false << false << false << false << false << T::Free << 0;
    QTest::newRow("spans changed") << true << false << false << false << false << false << T::Free << 0;
    QTest::newRow("plot cleared") << false << true << false << false << false << false << T::Free << 0;
    QTest::newRow("cursor redrawn") << false << false << true << false << false << false << T::Free << 0;
    QTest::newRow("frames of several blocks") << false << false << false << true << false << false << T::Free << 0;
    QTest::newRow("connects") << false << false << false << true << true << false << T::Free << 0;
    QTest::newRow("everything") << true << true << true << true << true << false << T::Free << 0;
    QTest::newRow("rising edge, blocks only") << false << false << false << false << false << false << T::Rising << 0;
    QTest::newRow("rising edge, waits") << false << false << false << false << false << true << T::Rising << 0;
    QTest::newRow("rising edge, cleared and redrawn")
            << false << true << true << false << false << false << T::Rising << 0;
    QTest::newRow("rising edge, everything") << true << true << true << true << true << true << T::Rising << 0;
    QTest::newRow("falling edge, everything") << true << true << true << true << true << true << T::Falling << 0;
    QTest::newRow("rising edge, band 4, everything") << true << true << true << true << true << true << T::Rising << 4;
    QTest::newRow("falling edge, band 12, everything")
            << true << true << true << true << true << true << T::Falling << 12;
    QTest::newRow("auto, blocks only") << false << false << false << false << false << false << T::Auto << 0;
    QTest::newRow("auto, waits") << false << false << false << true << false << true << T::Auto << 0;
    QTest::newRow("auto, band 4, everything") << true << true << true << true << true << true << T::Auto << 4;
}

// The sweep and the frame skip work that cannot be seen; the result must be
// that of the byte-by-byte procedure in every detail: state, text and every
// pixel, whenever a frame is shown.
void TestSweep::matchesTheBytewiseProcedure()
{
    QFETCH(bool, spans);
    QFETCH(bool, clears);
    QFETCH(bool, cursors);
    QFETCH(bool, gathered);
    QFETCH(bool, restarts);
    QFETCH(bool, waits);
    QFETCH(Sweep::Trigger, trigger);
    QFETCH(int, band);
    using Position = SweepSettings::TriggerPosition;
    const int xSpans[] = {50, 200, 400, 800, 1600, 3200};
    const int ySpans[] = {150, 250, 300};
    const Position positions[] = {Position::Left, Position::Quarter, Position::Centre};
    // None, one byte, shorter and longer than the shortest sweeps, and
    // longer than most waits.
    const int holdoffs[] = {0, 1, 9, 60, 700};
    const bool triggered = trigger != Sweep::Trigger::Free;
    for (quint32 seed = 1; seed <= 25; ++seed) {
        QRandomGenerator random(seed);
        Scope fast;
        // An edge chosen first, then the row's choice: switched off, the
        // sweep runs free again.
        fast.sweep.setTrigger(Sweep::Trigger::Rising, int(random.bounded(256)));
        const int level = int(random.bounded(256));
        fast.sweep.setTrigger(trigger, level);
        fast.sweep.setHysteresis(band);
        // Auto waits a sweep's worth, or 30 bytes for the shortest sweeps.
        fast.sweep.setAutoWait(30);
        if (triggered) {
            fast.sweep.setTriggerPosition(positions[random.bounded(3)]);
            fast.sweep.setHoldoff(holdoffs[random.bounded(5)]);
        }
        LiteralState literal;
        literal.trigger = trigger;
        literal.triggerLevel = level;
        literal.band = band;
        literal.autoWait = 30;
        literal.position = fast.sweep.triggerPosition();
        literal.holdoff = fast.sweep.holdoff();
        PlotSurface literalSurface(filledBackground(Grey));
        QString literalText;
        // Settings as the window changes them, one at a time.
        const auto apply = [&](const auto &change) {
            SweepSettings settings = fast.sweep.settings();
            change(settings);
            fast.sweep.apply(settings);
        };
        // What differs, if anything; the picture only once a frame is shown.
        const auto mismatch = [&]() -> const char * {
            if (!sameState(literal, fast.sweep))
                return " state";
            if (fast.frame.isPending())
                return nullptr;
            if (fast.text != literalText)
                return " text";
            if (fast.surface.image() != literalSurface.image())
                return " image";
            if (fast.surface.pen() != literalSurface.pen())
                return " pen";
            return nullptr;
        };
#define CHECK_SAME(block)                                                                     \
    do {                                                                                       \
        const char *what = mismatch();                                                         \
        QVERIFY2(!what, where(seed, block) + (what ? what : ""));                                           \
    } while (false)
        for (int block = 0; block < 60; ++block) {
            if (spans && random.bounded(4) == 0) {
                fast.publish();
                const int xSpan = xSpans[random.bounded(6)];
                const int ySpan = ySpans[random.bounded(3)];
                apply([&](SweepSettings &s) { s.xSpan = xSpan; });
                apply([&](SweepSettings &s) { s.ySpan = ySpan; });
                literalChooseXSpan(literal, xSpan);
                literal.ySpan = ySpan;
                fast.surface.setSpans(xSpan, ySpan);
                literalSurface.setSpans(xSpan, ySpan);
            }
            if (restarts && random.bounded(15) == 0) {
                fast.sweep.restart();
                literalRestart(literal);
            }
            if (waits) {
                switch (random.bounded(12)) {
                case 0:
                    fast.sweep.forceTrigger();
                    literalForceTrigger(literal);
                    break;
                case 1:
                    // Sampling stopped and started again.
                    fast.sweep.forgetWait();
                    literalForgetWait(literal);
                    break;
                case 2: {
                    const Position position = positions[random.bounded(3)];
                    apply([&](SweepSettings &s) { s.position = position; });
                    literalChoosePosition(literal, position);
                    break;
                }
                case 3: {
                    const int holdoff = holdoffs[random.bounded(5)];
                    apply([&](SweepSettings &s) { s.holdoff = holdoff; });
                    literalChooseHoldoff(literal, holdoff);
                    break;
                }
                default:
                    break;
                }
            }
            if (clears && random.bounded(8) == 0) {
                fast.publish();
                fast.surface.clear();
                fast.sweep.dropHeld();
                literalSurface.clear();
                literalClear(literal);
            }
            if (cursors && random.bounded(6) == 0) {
                fast.publish();
                const int v = int(random.bounded(literal.xSpan + 1));
                const TraceRange redrawn = literalRedrawn(literal);
                tracepainter::paintCursor(fast.surface, v, fast.sweep.trace().data(), fast.sweep.redrawFrom(),
                                          fast.sweep.redrawTo());
                tracepainter::paintCursor(literalSurface, v, literal.samples.data(), redrawn.first, redrawn.last);
                CHECK_SAME(block);
            }
            QByteArray bytes(random.bounded(751), Qt::Uninitialized);
            const bool smooth = random.bounded(2);
            for (qsizetype i = 0; i < bytes.size(); ++i)
                bytes[i] = char(smooth ? 128 + 100 * std::sin((block * 750 + i) / 9.0)
                                       : random.bounded(256));
            const QString text = literalTakeSamples(literal, literalSurface, bytes);
            if (!text.isNull())
                literalText = text;
            fast.take(bytes);
            if (!gathered || random.bounded(3) == 0)
                fast.publish();
            CHECK_SAME(block);
        }
        fast.publish();
        CHECK_SAME(60);
    }
#undef CHECK_SAME
}

// A rising crossing needs a byte below the level followed by one at or above it, and falling is
// the mirror of that. So 127, 128 starts the sweep, but 128, 129 does not, having begun on the
// level. Level 0 can have no rise to it and 255 no fall to it, as no byte lies beyond them. The -2
// rows leave the index to be searched for in the test.
void TestSweep::triggerStartsTheSweepOnTheCrossing_data()
{
    QTest::addColumn<Sweep::Trigger>("trigger");
    QTest::addColumn<int>("level");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("crossing"); // index of the byte stored at 0, -1 for none
    using T = Sweep::Trigger;
    QTest::newRow("free: the first byte") << T::Free << 128 << bytesOf({200, 10, 30}) << 0;
    QTest::newRow("rising through") << T::Rising << 128 << bytesOf({10, 100, 200, 220}) << 2;
    QTest::newRow("rising onto the level") << T::Rising << 128 << bytesOf({127, 128, 129}) << 1;
    QTest::newRow("rising from the level") << T::Rising << 128 << bytesOf({128, 129, 200}) << -1;
    QTest::newRow("rising after a fall") << T::Rising << 128 << bytesOf({200, 100, 130, 90}) << 2;
    QTest::newRow("falling bytes only") << T::Rising << 128 << bytesOf({250, 200, 150, 100, 50}) << -1;
    QTest::newRow("falling through") << T::Falling << 128 << bytesOf({200, 150, 100, 50}) << 2;
    QTest::newRow("falling onto the level") << T::Falling << 128 << bytesOf({129, 128, 127}) << 1;
    QTest::newRow("falling from the level") << T::Falling << 128 << bytesOf({128, 127, 0}) << -1;
    QTest::newRow("rising bytes only") << T::Falling << 128 << bytesOf({0, 50, 100, 150, 200}) << -1;
    QTest::newRow("first byte is no crossing") << T::Rising << 128 << bytesOf({200}) << -1;
    QTest::newRow("first byte above, then through") << T::Rising << 128 << bytesOf({200, 100, 200}) << 2;
    QTest::newRow("rising to 0: never") << T::Rising << 0 << bytesOf({0, 255, 0, 255, 0}) << -1;
    QTest::newRow("rising to 255") << T::Rising << 255 << bytesOf({0, 254, 255, 0}) << 2;
    QTest::newRow("rising to 255, always there") << T::Rising << 255 << bytesOf({255, 255, 255}) << -1;
    QTest::newRow("falling to 0") << T::Falling << 0 << bytesOf({255, 1, 0, 255}) << 2;
    QTest::newRow("falling to 255: never") << T::Falling << 255 << bytesOf({255, 0, 255, 0, 255}) << -1;
    QByteArray wave;
    for (int i = 0; i < 180; ++i)
        wave.append(char(128 + 120 * std::sin(i / 7.0 + 2.0)));
    QTest::newRow("wave, rising") << T::Rising << 100 << wave << -2;
    QTest::newRow("wave, falling") << T::Falling << 60 << wave << -2;
}

// A triggered sweep starts on the crossing as a sweep after a connect starts
// on its first byte: the same state from there and the same drawing, however
// the bytes are split into blocks.
void TestSweep::triggerStartsTheSweepOnTheCrossing()
{
    QFETCH(Sweep::Trigger, trigger);
    QFETCH(int, level);
    QFETCH(QByteArray, bytes);
    QFETCH(int, crossing);
    if (crossing == -2) { // found by the rule itself, for a longer wave
        // Begins at 1 because a crossing needs a byte before it, and stops at the first one found,
        // as later crossings fall within the sweep under way.
        for (qsizetype i = 1; i < bytes.size() && crossing < 0; ++i) {
            const int a = quint8(bytes[i - 1]), b = quint8(bytes[i]);
            if (trigger == Sweep::Trigger::Rising ? a < level && b >= level : a > level && b <= level)
                crossing = int(i);
        }
        QVERIFY(crossing > 0);
    }

    Scope scope;
    scope.sweep.setTrigger(trigger, level);
    QCOMPARE(scope.sweep.triggerLevel(), level);
    // Choosing an edge on a new sweep makes it wait at once, before any byte arrives.
    QCOMPARE(scope.sweep.waitingForTrigger(), trigger != Sweep::Trigger::Free);
    const Sweep::Change change = scope.show(bytes);
    QCOMPARE(change.taken, int(bytes.size()));
    QCOMPARE(change.lastSample, int(quint8(bytes.back())));
    QCOMPARE(scope.text, numberText(quint8(bytes.back())));

    // Without a crossing the bytes still count as taken and the last one is shown as text, but
    // neither trace nor picture is touched.
    if (crossing < 0) {
        QVERIFY(scope.sweep.waitingForTrigger());
        QCOMPARE(scope.sweep.position(), 0);
        QVERIFY(!change.cleared && !change.firstPoint && !change.started && !change.drawsSegments());
        QVERIFY(scope.sweep.trace() == Sweep::Trace{});
        QCOMPARE(scope.surface.image(), filledBackground(Grey));
    } else {
        QVERIFY(change.cleared);
        QVERIFY(change.firstPoint);
        QVERIFY(change.started);
        QVERIFY(!scope.sweep.waitingForTrigger());
        LiteralState literal;
        literal.trigger = trigger;
        literal.triggerLevel = level;
        PlotSurface literalSurface(filledBackground(Grey));
        // The literal procedure gets the same whole block, including the bytes before the
        // crossing, so its waiting is compared as well as its sweep.
        literalTakeSamples(literal, literalSurface, bytes);
        QVERIFY(sameState(literal, scope.sweep));
        QCOMPARE(scope.sweep.valueAt(0), int(quint8(bytes[crossing])));
        QCOMPARE(scope.surface.image(), literalSurface.image());
        QCOMPARE(scope.surface.pen(), literalSurface.pen());
    }

    // Split in two anywhere, the crossing perhaps in the second block and the
    // byte before it in the first: the same sweep, and one frame of both
    // blocks draws the same.
    for (qsizetype split = 1; split < bytes.size(); ++split) {
        Scope parts;
        parts.sweep.setTrigger(trigger, level);
        parts.take(bytes.first(split));
        parts.take(bytes.sliced(split));
        parts.publish();
        QVERIFY2(parts.sweep == scope.sweep, QByteArray::number(split));
        QVERIFY2(parts.surface.image() == scope.surface.image(), QByteArray::number(split));
    }
}

void TestSweep::triggerChangedWhileWaiting()
{
    // Waiting for a rise, a fall goes by; then the edge becomes falling.
    Scope scope;
    scope.sweep.setTrigger(Sweep::Trigger::Rising, 128);
    scope.show(bytesOf({200, 100}));
    QVERIFY(scope.sweep.waitingForTrigger());
    scope.sweep.setTrigger(Sweep::Trigger::Falling, 128);
    QVERIFY(scope.sweep.waitingForTrigger());
    // The first byte, 50, is no fall through 128, as 100 before it was already below. The fall
    // from 200 to 100 is the first to count, so 100 is stored at 0 and 90 at 2; the one seen under
    // the rising setting does not start anything afterwards.
    Sweep::Change change = scope.show(bytesOf({50, 200, 100, 90}));
    QVERIFY(change.started);
    QCOMPARE(scope.sweep.valueAt(0), 100);
    QCOMPARE(scope.sweep.valueAt(2), 90);
    QCOMPARE(scope.sweep.position(), 4);

    // Free-running again, a waiting sweep starts on the next byte whatever it is.
    Scope freed;
    freed.sweep.setTrigger(Sweep::Trigger::Falling, 128);
    freed.show(bytesOf({10, 20}));
    QVERIFY(freed.sweep.waitingForTrigger());
    freed.sweep.setTrigger(Sweep::Trigger::Free, 128);
    QVERIFY(!freed.sweep.waitingForTrigger());
    change = freed.show(bytesOf({30}));
    QVERIFY(change.started && change.firstPoint);
    QCOMPARE(freed.sweep.valueAt(0), 30);
    // The 20 received while waiting is not stored and makes no midpoint: the sweep holds just the
    // 30, drawn as a lone black point.
    QCOMPARE(freed.sweep.position(), 2);
    QCOMPARE(freed.surface.image().pixel(pixelAt(0, 30, 400, 250)), Black);

    // A new level counts from the byte before, received under the old one.
    Scope relevelled;
    relevelled.sweep.setTrigger(Sweep::Trigger::Rising, 200);
    relevelled.show(bytesOf({40, 100}));
    // 100 is below both 200 and 120, and 150 reaches only the second, so the start depends on
    // comparing the remembered 100 with the new level.
    relevelled.sweep.setTrigger(Sweep::Trigger::Rising, 120);
    change = relevelled.show(bytesOf({150}));
    QVERIFY(change.started);
    QCOMPARE(relevelled.sweep.valueAt(0), 150);
}

void TestSweep::spanChangedWhileWaiting()
{
    Scope scope;
    scope.sweep.setXSpan(400);
    scope.sweep.setTrigger(Sweep::Trigger::Rising, 128);
    scope.show(bytesOf({200, 100}));
    QVERIFY(scope.sweep.waitingForTrigger());
    scope.sweep.setXSpan(50);
    scope.sweep.setYSpan(150);
    scope.surface.setSpans(50, 150);
    // The crossing and 24 more fill the new, narrower sweep.
    QByteArray bytes = bytesOf({200});
    // The 200 rises from the remembered 100 and goes to position 0; the 24 others go to 2 through
    // 48, which leaves the position at 50.
    bytes.append(QByteArray(24, char(140)));
    scope.show(bytes);
    QCOMPARE(scope.sweep.position(), 50);
    QVERIFY(scope.sweep.isFull());
    QCOMPARE(scope.sweep.valueAt(48), 140);
    QCOMPARE(scope.surface.image().pixel(pixelAt(48, 140, 50, 150)), Red);
    QCOMPARE(scope.surface.pen(), QPoint(48, 140));
}

void TestSweep::anotherSpanOrModeLetsTheHeldSweepGo_data()
{
    QTest::addColumn<bool>("throughApply");
    QTest::addColumn<int>("xSpan");
    QTest::addColumn<Sweep::Trigger>("trigger");
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("held");

    for (const bool apply : {false, true}) {
        const char *how = apply ? "settings" : "setter";
        QTest::addRow("%s: the same span and mode", how) << apply << 50 << Sweep::Trigger::Rising << 128 << true;
        QTest::addRow("%s: another level", how) << apply << 50 << Sweep::Trigger::Rising << 90 << true;
        QTest::addRow("%s: another span", how) << apply << 200 << Sweep::Trigger::Rising << 128 << false;
        QTest::addRow("%s: falling", how) << apply << 50 << Sweep::Trigger::Falling << 128 << false;
        QTest::addRow("%s: auto", how) << apply << 50 << Sweep::Trigger::Auto << 128 << false;
        QTest::addRow("%s: free", how) << apply << 50 << Sweep::Trigger::Free << 128 << false;
    }
}

void TestSweep::anotherSpanOrModeLetsTheHeldSweepGo()
{
    QFETCH(bool, throughApply);
    QFETCH(int, xSpan);
    QFETCH(Sweep::Trigger, trigger);
    QFETCH(int, level);
    QFETCH(bool, held);

    SweepSettings settings;
    settings.xSpan = 50;
    settings.trigger = Sweep::Trigger::Rising;
    Sweep sweep(settings);
    sweep.take(bytesOf({100, 200}) + QByteArray(24, char(150)) + bytesOf({100}));
    QVERIFY(sweep.isHeld());
    if (throughApply) {
        settings.xSpan = xSpan;
        settings.trigger = trigger;
        settings.level = level;
        if (trigger == Sweep::Trigger::Rising || trigger == Sweep::Trigger::Falling)
            settings.edge = trigger;
        sweep.apply(settings);
    } else {
        sweep.setXSpan(xSpan);
        sweep.setTrigger(trigger, level);
    }
    QCOMPARE(sweep.isHeld(), held);
    QCOMPARE(sweep.writtenPositions().isEmpty(), !held);
}

void TestSweep::triggeredSweepIsHeldUntilTheNextStarts()
{
    // 50 units, rising at 128: the crossing and 24 more fill the sweep.
    Scope scope;
    Reference reference;
    SweepSettings settings;
    settings.xSpan = 50;
    settings.trigger = Sweep::Trigger::Rising;
    startBoth(scope, reference, settings);
    const auto take = [&](const QByteArray &bytes) {
        reference.take(bytes);
        return scope.show(bytes);
    };
    Sweep::Change change = take(bytesOf({100, 200}) + QByteArray(23, char(150)) + bytesOf({100}));
    QVERIFY(change.started);
    QCOMPARE(scope.sweep.position(), 50);
    QVERIFY(!scope.sweep.isHeld());
    const QImage full = scope.surface.image();
    QVERIFY(full != filledBackground(Grey));

    // The byte that finds it full only ends it, even when it crosses the
    // level: nothing is cleared or drawn, and the sweep stays, read whole.
    change = take(bytesOf({200}));
    QVERIFY(!change.cleared && !change.started && !change.firstPoint && !change.drawsSegments());
    QVERIFY(scope.sweep.isHeld());
    QVERIFY(scope.sweep.waitingForTrigger());
    QCOMPARE(scope.sweep.bytesSinceEnd(), 1);
    QVERIFY(sameRange(scope.sweep.writtenPositions(), 0, 48));
    QCOMPARE(scope.sweep.valueAt(0), 200);
    QCOMPARE(scope.sweep.valueAt(48), 100);
    QCOMPARE(scope.surface.image(), full);
    QCOMPARE(difference(scope, reference), QByteArray());
    // It is still the byte before the next one: 200 to 250 is no crossing.
    // What is waited through changes nothing on the plot.
    change = take(bytesOf({250, 90, 110}));
    QVERIFY(!change.started && !change.cleared && !change.drawsSegments());
    QVERIFY(scope.sweep.isHeld());
    QCOMPARE(scope.sweep.bytesSinceEnd(), 4);
    QCOMPARE(scope.surface.image(), full);
    QCOMPARE(scope.text, QStringLiteral(" 110"));
    QCOMPARE(difference(scope, reference), QByteArray());
    // The cursor redraws the held sweep whole.
    redrawCursor(scope, reference, 20);
    QCOMPARE(difference(scope, reference), QByteArray());
    QVERIFY(countPixels(scope.surface.image(), Red) > 0);

    // The next crossing clears the plot and starts at 0.
    QByteArray next = bytesOf({130});
    next.append(QByteArray(24, char(170)));
    change = take(next);
    QVERIFY(change.started && change.cleared && change.firstPoint);
    QCOMPARE(change.pointAt, 0);
    QCOMPARE(change.drawFrom, 2);
    QCOMPARE(change.drawTo, 48);
    QVERIFY(!scope.sweep.isHeld());
    QCOMPARE(scope.sweep.valueAt(0), 130);
    QCOMPARE(scope.sweep.valueAt(1), 150); // between 170 and 130
    QCOMPARE(scope.sweep.position(), 50);
    QVERIFY(sameRange(scope.sweep.writtenPositions(), 0, 48));
    // The point sits under the first segment, which starts at the crossing;
    // nothing of the sweep before is left.
    QCOMPARE(scope.surface.image().pixel(pixelAt(0, 130, 50, 250)), Red);
    QCOMPARE(scope.surface.image().pixel(pixelAt(0, 200, 50, 250)), Grey);
    QCOMPARE(difference(scope, reference), QByteArray());

    // 信息清除 drops the held sweep: nothing is read, nor drawn by the
    // cursor, until the next sweep starts.
    take(bytesOf({60, 60}));
    QVERIFY(scope.sweep.isHeld());
    scope.surface.clear();
    reference.surface.clear();
    scope.sweep.dropHeld();
    literalClear(reference.state);
    QVERIFY(!scope.sweep.isHeld());
    QVERIFY(scope.sweep.writtenPositions().isEmpty());
    QCOMPARE(difference(scope, reference), QByteArray());
    redrawCursor(scope, reference, 20);
    QCOMPARE(difference(scope, reference), QByteArray());
    QCOMPARE(countPixels(scope.surface.image(), Red), 0);
    QCOMPARE(countPixels(scope.surface.image(), Black), 0);
    change = take(bytesOf({200}) + QByteArray(30, char(10)));
    QVERIFY(change.started);
    QVERIFY(scope.sweep.isHeld());
    QCOMPARE(difference(scope, reference), QByteArray());

    // So does another time base, and another trigger mode; another position
    // or holdoff does not.
    const auto applied = [&](const auto &change) {
        SweepSettings s = scope.sweep.settings();
        change(s);
        scope.sweep.apply(s);
        literalChooseXSpan(reference.state, s.xSpan);
        literalChooseTriggerOf(reference.state, scope.sweep);
        return scope.sweep.isHeld() && difference(scope, reference).isEmpty();
    };
    QVERIFY(applied([](SweepSettings &s) { s.position = SweepSettings::TriggerPosition::Centre; }));
    QVERIFY(applied([](SweepSettings &s) { s.holdoff = 30; }));
    QVERIFY(applied([](SweepSettings &s) { s.level = 20; }));
    QVERIFY(!applied([](SweepSettings &s) { s.trigger = Sweep::Trigger::Falling; }));
    QCOMPARE(difference(scope, reference), QByteArray());
    // A fall through 20 with 12 bytes before it since the end, stored at 24.
    change = take(QByteArray(10, char(100)) + bytesOf({0}) + QByteArray(40, char(10)));
    QVERIFY(change.started);
    QCOMPARE(change.pointAt, 0);
    QCOMPARE(scope.sweep.valueAt(24), 0);
    QCOMPARE(scope.sweep.valueAt(22), 100);
    QVERIFY(scope.sweep.isHeld());
    QCOMPARE(difference(scope, reference), QByteArray());
    QVERIFY(!applied([](SweepSettings &s) { s.xSpan = 200; }));
    QCOMPARE(difference(scope, reference), QByteArray());
}

void TestSweep::triggerPositionStoresWhatLedUpToTheCrossing_data()
{
    using Position = SweepSettings::TriggerPosition;
    QTest::addColumn<Position>("position");
    QTest::addColumn<Sweep::Trigger>("trigger");
    QTest::addColumn<int>("xSpan");
    QTest::addColumn<QByteArray>("bytes");
    const std::pair<const char *, Position> positions[] = {
            {"left", Position::Left}, {"quarter", Position::Quarter}, {"centre", Position::Centre}};
    const std::pair<const char *, Sweep::Trigger> triggers[] = {
            {"rising", Sweep::Trigger::Rising}, {"falling", Sweep::Trigger::Falling}, {"auto", Sweep::Trigger::Auto}};
    // Through 128 from 40 or 210: a square of 64; a pulse of 8 in a flat
    // line, late enough for a quarter of the span before it but not half;
    // bursts of six periods of 10 with a span's worth of flat line after.
    for (int xSpan : {50, 400, 3200}) {
        const int count = 5 * xSpan + 500;
        QByteArray square(count, Qt::Uninitialized);
        QByteArray pulse(3 * xSpan, char(40));
        QByteArray bursts(count, Qt::Uninitialized);
        for (int i = 0; i < count; ++i) {
            square[i] = char(i % 64 < 32 ? 40 : 210);
            const int inBurst = i % (60 + xSpan);
            bursts[i] = char(inBurst < 60 && inBurst % 10 >= 5 ? 210 : 40);
        }
        pulse.replace(3 * xSpan / 16, 8, QByteArray(8, char(210)));
        const std::pair<const char *, QByteArray> signals_[] = {{"square", square}, {"pulse", pulse}, {"bursts", bursts}};
        for (const auto &[positionName, position] : positions) {
            for (const auto &[triggerName, trigger] : triggers) {
                for (const auto &[signalName, bytes] : signals_)
                    QTest::addRow("%s, %s, %d, %s", positionName, triggerName, xSpan, signalName)
                            << position << trigger << xSpan << bytes;
            }
        }
    }
}

// Each sweep stores its crossing at the trigger point and the bytes that
// led up to it before, from 0: a crossing with fewer bytes than that since
// the sweep before ended is not taken. Auto's untimely start is stored so
// too. Byte by byte and in blocks, the procedure's states and pictures.
void TestSweep::triggerPositionStoresWhatLedUpToTheCrossing()
{
    QFETCH(SweepSettings::TriggerPosition, position);
    QFETCH(Sweep::Trigger, trigger);
    QFETCH(int, xSpan);
    QFETCH(QByteArray, bytes);
    SweepSettings settings;
    settings.xSpan = xSpan;
    settings.trigger = trigger;
    settings.band = 4;
    settings.position = position;
    Sweep sweep(settings);
    const int point = sweep.triggerPoint();
    QCOMPARE(point, position == SweepSettings::TriggerPosition::Left ? 0
                    : position == SweepSettings::TriggerPosition::Quarter ? (xSpan / 4) & ~1
                                                                          : (xSpan / 2) & ~1);
    const auto crossing = [&](qsizetype i) {
        const int before = quint8(bytes[i - 1]), sample = quint8(bytes[i]);
        return trigger == Sweep::Trigger::Falling ? before > 128 && sample <= 128 : before < 128 && sample >= 128;
    };
    // After the connect the first crossing with point / 2 bytes before it
    // starts the first sweep; auto starts it by the byte after its wait of
    // half a span if none comes first.
    qsizetype firstStart = -1;
    for (qsizetype i = std::max(1, point / 2); i < bytes.size() && firstStart < 0; ++i) {
        if (crossing(i))
            firstStart = i;
    }
    if (trigger == Sweep::Trigger::Auto && (firstStart < 0 || firstStart > xSpan / 2))
        firstStart = xSpan / 2;

    QList<qsizetype> starts;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const bool wasFull = sweep.isFull();
        const Sweep::Change change = sweep.take(bytes.sliced(i, 1));
        if (wasFull) {
            QVERIFY(!change.started && !change.cleared);
            QVERIFY(sweep.isHeld());
            QVERIFY(sameRange(sweep.writtenPositions(), 0, xSpan - 2));
        }
        if (!change.started)
            continue;
        starts << i;
        QVERIFY(i >= point / 2);
        QVERIFY(sweep.startedUntriggered() || crossing(i));
        // The crossing at the point, every byte before it back to 0, with
        // the midpoints between them.
        QCOMPARE(change.pointAt, 0);
        QCOMPARE(sweep.sweepStart(), 0);
        QVERIFY(sameRange(sweep.writtenPositions(), 0, point));
        for (int j = 0; j <= point / 2; ++j) {
            const int value = quint8(bytes[i - j]);
            QCOMPARE(sweep.valueAt(point - 2 * j), value);
            if (j < point / 2)
                QCOMPARE(sweep.valueAt(point - 2 * j - 1), midpointTiesToEven(value, quint8(bytes[i - j - 1])));
        }
    }
    QVERIFY(!starts.isEmpty() || trigger != Sweep::Trigger::Auto);
    QCOMPARE(starts.isEmpty() ? -1 : starts.first(), firstStart);

    // The procedure starts the same sweeps, and so do blocks of any size
    // with their frames: the same states and every pixel.
    Scope scope;
    Reference reference;
    startBoth(scope, reference, settings);
    QList<qsizetype> referenceStarts;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (literalWouldStart(reference.state, quint8(bytes[i])))
            referenceStarts << i;
        literalTakeSamples(reference.state, bytes.sliced(i, 1));
    }
    QCOMPARE(referenceStarts, starts);
    QVERIFY(sameState(reference.state, sweep));
    reference = Reference();
    startBoth(scope, reference, settings);
    const QByteArray what = takeInBlocks(scope, reference, bytes, quint32(xSpan + bytes.size()));
    QVERIFY2(what.isEmpty(), what);
    QVERIFY(scope.sweep == sweep);
}

void TestSweep::holdoffCatchesTheBurstAtItsFirstEdge_data()
{
    using Position = SweepSettings::TriggerPosition;
    QTest::addColumn<Sweep::Trigger>("trigger");
    QTest::addColumn<Position>("position");
    QTest::addColumn<int>("holdoff");
    QTest::addColumn<bool>("firstEdges"); // every sweep starts at a burst's first edge
    // Of 200 bytes, 150 of a flat line then a burst of five rising edges
    // (at 155 to 195); a sweep of 25 bytes from the first edge ends at 180,
    // from 174 for the crossing stored at 12: the burst's later edges come
    // within 60 bytes of its end, the next burst's first 175 after it.
    using T = Sweep::Trigger;
    QTest::newRow("rising, none") << T::Rising << Position::Left << 0 << false;
    QTest::newRow("rising, shorter than the burst") << T::Rising << Position::Left << 10 << false;
    QTest::newRow("rising, longer than the burst") << T::Rising << Position::Left << 60 << true;
    QTest::newRow("rising, to just before the next burst") << T::Rising << Position::Left << 175 << true;
    QTest::newRow("rising, into the next burst") << T::Rising << Position::Left << 176 << false;
    QTest::newRow("rising at a quarter, none") << T::Rising << Position::Quarter << 0 << false;
    QTest::newRow("rising at a quarter, longer than the burst") << T::Rising << Position::Quarter << 60 << true;
    QTest::newRow("auto, none") << T::Auto << Position::Left << 0 << false;
    QTest::newRow("auto, longer than the burst") << T::Auto << Position::Left << 60 << true;
}

void TestSweep::holdoffCatchesTheBurstAtItsFirstEdge()
{
    QFETCH(Sweep::Trigger, trigger);
    QFETCH(SweepSettings::TriggerPosition, position);
    QFETCH(int, holdoff);
    QFETCH(bool, firstEdges);
    constexpr int Period = 200;
    constexpr int FirstEdge = 155;
    constexpr int Bursts = 6;
    QByteArray bytes;
    for (int i = 0; i < Period * Bursts; ++i)
        bytes.append(char(i % Period >= 150 && i % 10 >= 5 ? 210 : 40));
    SweepSettings settings;
    settings.xSpan = 50;
    settings.trigger = trigger;
    settings.position = position;
    settings.holdoff = holdoff;
    // Auto waits longer than the flat line.
    settings.autoWait = 300;

    Sweep sweep(settings);
    QList<int> starts;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const Sweep::Change change = sweep.take(bytes.sliced(i, 1));
        if (change.started) {
            QVERIFY(!sweep.startedUntriggered());
            starts << int(i);
        }
    }
    const bool allFirst = std::all_of(starts.cbegin(), starts.cend(), [](int i) { return i % Period == FirstEdge; });
    QCOMPARE(allFirst, firstEdges);
    if (firstEdges)
        QCOMPARE(starts.size(), Bursts);
    else
        QVERIFY(starts.size() > 1);
    // The holdoff counts from the byte that ends a sweep, not a connect.
    QCOMPARE(starts.first(), FirstEdge);

    Scope scope;
    Reference reference;
    startBoth(scope, reference, settings);
    const QByteArray what = takeInBlocks(scope, reference, bytes, quint32(holdoff));
    QVERIFY2(what.isEmpty(), what);
    QVERIFY(scope.sweep == sweep);
}

void TestSweep::forcedStartOnAFlatLine_data()
{
    using Position = SweepSettings::TriggerPosition;
    QTest::addColumn<Sweep::Trigger>("trigger");
    QTest::addColumn<Position>("position");
    QTest::addColumn<int>("flat"); // bytes of the flat line before the force
    QTest::addColumn<int>("holdoff");
    const std::pair<const char *, Sweep::Trigger> triggers[] = {
            {"rising", Sweep::Trigger::Rising}, {"falling", Sweep::Trigger::Falling}, {"auto", Sweep::Trigger::Auto}};
    const std::pair<const char *, Position> positions[] = {
            {"left", Position::Left}, {"quarter", Position::Quarter}, {"centre", Position::Centre}};
    for (const auto &[triggerName, trigger] : triggers) {
        for (const auto &[positionName, position] : positions) {
            // None before it, fewer than the point wants, more.
            for (int flat : {0, 30, 1000})
                QTest::addRow("%s, %s, %d before", triggerName, positionName, flat) << trigger << position << flat << 0;
        }
        QTest::addRow("%s, centre, in a long holdoff", triggerName) << trigger << Position::Centre << 1000 << 5000;
    }
}

// 90 never crosses 128: nothing starts until forceTrigger(), then the next
// byte does, stored at the trigger point with what came before it since
// the connect (or the end), as much as there is room for. Forced while a
// sweep is under way, the byte that ends it only ends it; the one after
// starts the next.
void TestSweep::forcedStartOnAFlatLine()
{
    QFETCH(Sweep::Trigger, trigger);
    QFETCH(SweepSettings::TriggerPosition, position);
    QFETCH(int, flat);
    QFETCH(int, holdoff);
    SweepSettings settings;
    settings.xSpan = 400;
    settings.trigger = trigger;
    settings.position = position;
    settings.holdoff = holdoff;
    settings.autoWait = 100000; // auto never tires of waiting here
    Scope scope;
    Reference reference;
    startBoth(scope, reference, settings);
    const int point = scope.sweep.triggerPoint();
    const auto take = [&](const QByteArray &bytes) {
        reference.take(bytes);
        const Sweep::Change change = scope.show(bytes);
        return change;
    };

    Sweep::Change change = take(QByteArray(flat, char(90)));
    QVERIFY(!change.started);
    QVERIFY(scope.sweep.waitingForTrigger());
    QCOMPARE(scope.surface.image(), filledBackground(Grey));
    scope.sweep.forceTrigger();
    literalForceTrigger(reference.state);
    QVERIFY(scope.sweep.isForced());
    QCOMPARE(difference(scope, reference), QByteArray());
    change = take(bytesOf({91, 92}));
    QVERIFY(change.started && change.cleared && change.firstPoint);
    QVERIFY(!scope.sweep.isForced());
    QCOMPARE(scope.sweep.startedUntriggered(), trigger == Sweep::Trigger::Auto);
    const int first = point - 2 * std::min(point / 2, flat);
    QCOMPARE(change.pointAt, first);
    QCOMPARE(scope.sweep.sweepStart(), first);
    QCOMPARE(scope.sweep.valueAt(point), 91);
    QCOMPARE(scope.sweep.valueAt(point + 2), 92);
    if (first < point)
        QCOMPARE(scope.sweep.valueAt(first), 90);
    QVERIFY(sameRange(scope.sweep.writtenPositions(), first, point + 2));
    // Drawn from the first position, nothing before it.
    QCOMPARE(scope.surface.image().pixel(pixelAt(first, first < point ? 90 : 91, 400, 250)), Red);
    if (first >= 2)
        QCOMPARE(scope.surface.image().pixel(pixelAt(first - 2, 90, 400, 250)), Grey);
    QCOMPARE(difference(scope, reference), QByteArray());
    redrawCursor(scope, reference, 300);
    QCOMPARE(difference(scope, reference), QByteArray());

    // Forced again while it runs: it fills and ends as ever, held; the next
    // byte starts, with the one that ended the sweep before it.
    scope.sweep.forceTrigger();
    literalForceTrigger(reference.state);
    const int left = (400 - scope.sweep.position()) / 2;
    change = take(QByteArray(left, char(90)));
    QVERIFY(!change.started);
    QVERIFY(scope.sweep.isFull());
    change = take(bytesOf({93}));
    QVERIFY(!change.started);
    QVERIFY(scope.sweep.isHeld());
    QVERIFY(scope.sweep.isForced());
    change = take(bytesOf({94}));
    QVERIFY(change.started);
    QCOMPARE(change.pointAt, point == 0 ? 0 : point - 2);
    QCOMPARE(scope.sweep.valueAt(point), 94);
    if (point > 0)
        QCOMPARE(scope.sweep.valueAt(point - 2), 93);
    QCOMPARE(difference(scope, reference), QByteArray());

    // Free running has nothing to force, nor takes back a start forced
    // under an edge before.
    Sweep free;
    free.forceTrigger();
    QVERIFY(!free.isForced());
    free.setTrigger(Sweep::Trigger::Rising, 128);
    free.forceTrigger();
    free.setTrigger(Sweep::Trigger::Free, 128);
    free.forceTrigger();
    QVERIFY(free.isForced());
}

void TestSweep::holdCompletesWhenTheSweepIsFull_data()
{
    QTest::addColumn<int>("xSpan");
    QTest::addColumn<bool>("triggered");
    for (int span : {50, 200, 400, 800, 1600, 3200}) {
        QTest::addRow("%d free", span) << span << false;
        QTest::addRow("%d triggered", span) << span << true;
    }
}

// Feeds the same bytes singly and in one block and expects equal sweeps. In hold mode a sweep that
// is full reports completion and takes nothing more, where it would otherwise drop a byte and
// wrap.
void TestSweep::holdCompletesWhenTheSweepIsFull()
{
    QFETCH(int, xSpan);
    QFETCH(bool, triggered);
    const int bytesPerSweep = xSpan / 2;

    // One byte at a time: the byte stored at xSpan - 2 completes it.
    Scope scope;
    scope.sweep.setXSpan(xSpan);
    scope.sweep.setHoldWhenFull(true);
    if (triggered) {
        scope.sweep.setTrigger(Sweep::Trigger::Falling, 128);
        // This 200 lies above the level, so the loop's first byte, 0, is the falling crossing.
        // From there the triggered and free cases store the same bytes at the same positions.
        scope.show(bytesOf({200}));
    }
    for (int i = 0; i < bytesPerSweep; ++i) {
        const Sweep::Change change = scope.show(bytesOf({i % 100}));
        QCOMPARE(change.taken, 1);
        QCOMPARE(change.completed, i == bytesPerSweep - 1);
        QCOMPARE(scope.sweep.position(), 2 * i + 2);
    }
    QVERIFY(scope.sweep.isFull());
    const Sweep full = scope.sweep;
    const QImage image = scope.surface.image();
    scope.surface.takeChangedRect();
    for (int i = 0; i < 3; ++i) {
        // Completion is reported again for each block offered, with 0 taken. The fall from 200 to
        // 7 would be a crossing, but a held sweep does not look for one.
        const Sweep::Change change = scope.show(bytesOf({200, 7, 255}));
        QCOMPARE(change.taken, 0);
        QVERIFY(change.completed);
        QVERIFY(!change.cleared && !change.drawsSegments());
    }
    QVERIFY(scope.sweep == full);
    QCOMPARE(scope.surface.image(), image);
    QCOMPARE(scope.surface.takeChangedRect(), QRect());

    // All in one block: the sweep takes what fits and leaves the rest.
    Sweep block;
    block.setXSpan(xSpan);
    block.setHoldWhenFull(true);
    if (triggered)
        block.setTrigger(Sweep::Trigger::Falling, 128);
    QByteArray bytes = triggered ? bytesOf({200}) : QByteArray();
    for (int i = 0; i < bytesPerSweep + 10; ++i)
        bytes.append(char(i % 100));
    const Sweep::Change change = block.take(bytes);
    QVERIFY(change.completed);
    // The 200 that only waited counts as taken although it is not stored, hence one more when
    // triggered. The ten surplus bytes are left, so taken tells a caller how much of its block was
    // used.
    QCOMPARE(change.taken, bytesPerSweep + (triggered ? 1 : 0));
    QCOMPARE(block.position(), xSpan);
    QVERIFY(block == full);
}

void TestSweep::holdReleasedWrapsAtTheNextByte()
{
    // A sweep left above a narrower span is full too.
    Sweep sweep;
    sweep.setXSpan(800);
    sweep.take(QByteArray(300, char(60)));
    // Position 600 is past the new span of 200, so full has to mean at or beyond the span, not
    // exactly at it.
    sweep.setXSpan(200);
    sweep.setHoldWhenFull(true);
    const Sweep held = sweep;
    Sweep::Change change = sweep.take(bytesOf({90}));
    QVERIFY(change.completed);
    QCOMPARE(change.taken, 0);
    QVERIFY(sweep == held);

    sweep.setHoldWhenFull(false);
    change = sweep.take(bytesOf({90, 80}));
    // Both bytes count as taken: the 90 is dropped by the wrap, which sets the position to 2, and
    // the 80 is stored there and moves it to 4.
    QCOMPARE(change.taken, 2);
    QVERIFY(change.cleared && !change.completed);
    QCOMPARE(sweep.position(), 4);
    QCOMPARE(sweep.valueAt(2), 80);
}

// A free-running sweep begins at 0 the first time and at 2 after a wrap, because positions 0 and 1
// then still hold values of an older sweep. A triggered one stores its crossing at 0, so its start
// stays 0. Readers of the trace need this to tell current values from old ones.
void TestSweep::sweepStartIsWhereTheSweepUnderWayBegins_data()
{
    QTest::addColumn<Sweep::Trigger>("trigger");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("sweepStart");
    // A 50-unit sweep holds 25 bytes; the trigger is rising through 128.
    const QByteArray full = bytesOf({100, 200}) + QByteArray(23, char(150));
    QTest::newRow("free, nothing yet") << Sweep::Trigger::Free << QByteArray() << 0 << 0;
    QTest::newRow("free, first byte at 0") << Sweep::Trigger::Free << bytesOf({90}) << 2 << 0;
    QTest::newRow("free, full") << Sweep::Trigger::Free << full << 50 << 0;
    QTest::newRow("free, wrap byte dropped") << Sweep::Trigger::Free << full + bytesOf({9}) << 2 << 2;
    QTest::newRow("free, next sweep under way")
            << Sweep::Trigger::Free << full + bytesOf({9, 10}) << 4 << 2;
    // Rising, the 100 only waits: the 9 fills the sweep, and what follows
    // it is the wrap byte.
    QTest::newRow("rising, waiting after the wrap")
            << Sweep::Trigger::Rising << full + bytesOf({9, 100}) << 0 << 0;
    QTest::newRow("rising, crossing stored at 0")
            << Sweep::Trigger::Rising << full + bytesOf({9, 100, 200}) << 2 << 0;
}

void TestSweep::sweepStartIsWhereTheSweepUnderWayBegins()
{
    QFETCH(Sweep::Trigger, trigger);
    QFETCH(QByteArray, bytes);
    QFETCH(int, position);
    QFETCH(int, sweepStart);
    Sweep sweep;
    sweep.setXSpan(50);
    sweep.setTrigger(trigger, 128);
    sweep.take(bytes);
    QCOMPARE(sweep.position(), position);
    QCOMPARE(sweep.sweepStart(), sweepStart);
    // A restart begins the next sweep at 0 again.
    sweep.restart();
    QCOMPARE(sweep.sweepStart(), 0);
}

void TestSweep::autoStartsTheSweepAfterItsWait_data()
{
    QTest::addColumn<int>("xSpan");
    QTest::addColumn<int>("autoWait");
    QTest::addColumn<Sweep::Trigger>("edgeBefore"); // chosen before auto; Free for none
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("start");         // index of the byte stored at 0
    QTest::addColumn<bool>("untriggered"); // started by the wait, not a crossing
    using T = Sweep::Trigger;
    // Rising through 128 by default; 10 never reaches it.
    const QByteArray flat(2000, char(10));
    QTest::newRow("a sweep's worth: 25 bytes at 50 units") << 50 << 0 << T::Free << flat << 25 << true;
    QTest::newRow("100 ms of 0.08 ms: 1250 bytes") << 400 << 1250 << T::Free << flat << 1250 << true;
    QTest::newRow("64ms: its sweep of 1600 is longer") << 3200 << 1250 << T::Free << flat << 1600 << true;
    QTest::newRow("a crossing before the wait is out")
            << 400 << 1250 << T::Free << QByteArray(100, char(10)) + QByteArray(100, char(200)) << 100 << false;
    QTest::newRow("a crossing on the byte after the wait")
            << 400 << 1250 << T::Free << QByteArray(1250, char(10)) + QByteArray(5, char(200)) << 1250 << false;
    QTest::newRow("the byte after the crossing was due")
            << 400 << 1250 << T::Free << QByteArray(1251, char(10)) + QByteArray(5, char(200)) << 1250 << true;
    // A fall from 200 to 100 is no rising crossing, but a falling one.
    const QByteArray fall = QByteArray(10, char(200)) + QByteArray(1300, char(100));
    QTest::newRow("rising by default: a fall waits it out") << 400 << 1250 << T::Free << fall << 1250 << true;
    QTest::newRow("falling chosen last: the fall") << 400 << 1250 << T::Falling << fall << 10 << false;
    QTest::newRow("rising chosen last") << 400 << 1250 << T::Rising << fall << 1250 << true;
}

// Auto waits as the edge does, but the byte after its wait starts the sweep
// anyway, as a crossing would have; the sweep and its drawing are the
// per-byte procedure's however the bytes come in blocks.
void TestSweep::autoStartsTheSweepAfterItsWait()
{
    QFETCH(int, xSpan);
    QFETCH(int, autoWait);
    QFETCH(Sweep::Trigger, edgeBefore);
    QFETCH(QByteArray, bytes);
    QFETCH(int, start);
    QFETCH(bool, untriggered);
    const auto chooseAuto = [&](Sweep &sweep) {
        sweep.setXSpan(xSpan);
        sweep.setAutoWait(autoWait);
        if (edgeBefore != Sweep::Trigger::Free)
            sweep.setTrigger(edgeBefore, 128);
        sweep.setTrigger(Sweep::Trigger::Auto, 128);
    };
    const QByteArray waited = bytes.first(start);
    const QByteArray rest = bytes.mid(start, 5); // the start and a few after it

    Scope scope;
    scope.surface.setSpans(xSpan, 250);
    chooseAuto(scope.sweep);
    QCOMPARE(scope.sweep.autoTimeout(), std::max(xSpan / 2, autoWait));
    Sweep::Change change = scope.show(waited);
    QVERIFY(!change.started);
    QVERIFY(scope.sweep.waitingForTrigger());
    QCOMPARE(scope.sweep.bytesWaited(), start);
    QCOMPARE(scope.surface.image(), filledBackground(Grey));
    change = scope.show(rest);
    QVERIFY(change.started && change.firstPoint);
    QCOMPARE(scope.sweep.valueAt(0), int(quint8(bytes[start])));
    QCOMPARE(scope.sweep.startedUntriggered(), untriggered);
    QCOMPARE(scope.sweep.bytesWaited(), 0);

    LiteralState literal;
    literal.xSpan = xSpan;
    literal.autoWait = autoWait;
    if (edgeBefore != Sweep::Trigger::Free)
        literalChooseTrigger(literal, edgeBefore, 128);
    literalChooseTrigger(literal, Sweep::Trigger::Auto, 128);
    PlotSurface literalSurface(filledBackground(Grey));
    literalSurface.setSpans(xSpan, 250);
    literalTakeSamples(literal, literalSurface, waited + rest);
    QVERIFY(sameState(literal, scope.sweep));
    QCOMPARE(scope.surface.image(), literalSurface.image());

    // Every byte, sweeps after sweeps: one at a time and all in one block
    // give the per-byte procedure's sweep.
    literalTakeSamples(literal, literalSurface, bytes.sliced(start + rest.size()));
    Sweep single;
    chooseAuto(single);
    for (char b : bytes)
        single.take(QByteArrayView(&b, 1));
    QVERIFY(sameState(literal, single));
    Sweep whole;
    chooseAuto(whole);
    whole.take(bytes);
    QVERIFY(whole == single);
}

// The wait is a count of bytes, from each wrap byte on: the same bytes give
// the same sweeps, however they arrive, and a new connection counts afresh.
void TestSweep::autoWaitIsCountedInBytes()
{
    const auto autoSweep = [] {
        Sweep sweep;
        sweep.setXSpan(50);
        sweep.setAutoWait(40);
        sweep.setTrigger(Sweep::Trigger::Auto, 200);
        return sweep;
    };
    // Never at 200: each sweep is the 40 bytes waited, the one after them
    // that starts it, 24 more stored and the wrap byte.
    QByteArray bytes(1000, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i % 150);
    QList<int> expected;
    for (int at = 40; at < bytes.size(); at += 40 + 25 + 1)
        expected << at;

    QRandomGenerator random(7);
    QList<QList<int>> starts;
    for (int pass = 0; pass < 4; ++pass) {
        Sweep sweep = autoSweep();
        QList<int> found;
        qsizetype at = 0;
        while (at < bytes.size()) {
            // Byte by byte first, then blocks shorter than the wait, so
            // that none holds two starts or a start and the wrap after it.
            const qsizetype size = pass == 0 ? 1 : 1 + random.bounded(20);
            const QByteArrayView block = QByteArrayView(bytes).sliced(at, std::min(size, bytes.size() - at));
            const int before = sweep.position();
            const Sweep::Change change = sweep.take(block);
            if (change.started) {
                // Where the sweep under way began: its length back from now.
                QVERIFY(sweep.startedUntriggered());
                QVERIFY(sweep.position() > 0 && before <= sweep.xSpan());
                found << int(at + block.size() - sweep.position() / 2);
            }
            at += block.size();
        }
        starts << found;
    }
    QCOMPARE(starts[0], expected);
    for (const QList<int> &found : starts)
        QCOMPARE(found, expected);

    // A new connection waits the whole count again.
    Sweep sweep = autoSweep();
    sweep.take(QByteArray(30, char(10)));
    QCOMPARE(sweep.bytesWaited(), 30);
    sweep.restart();
    QCOMPARE(sweep.bytesWaited(), 0);
    QVERIFY(!sweep.take(QByteArray(40, char(10))).started);
    QVERIFY(sweep.take(QByteArray(1, char(10))).started);
}

// With no band a crossing counts as it always has: the byte before below the
// level, this one at or above it, whatever came before.
void TestSweep::bandZeroIsTheOldRule()
{
    for (quint32 seed = 1; seed <= 20; ++seed) {
        QRandomGenerator random(seed);
        const int level = int(random.bounded(1, 256));
        QByteArray bytes(3000, Qt::Uninitialized);
        const bool smooth = seed % 2;
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char(smooth ? 128 + 120 * std::sin(i / 11.0) + random.bounded(-3, 4) : random.bounded(256));
        // Waiting, the first byte up through the level starts a sweep of
        // 25 bytes; the byte after them ends it.
        QList<int> expected;
        bool waiting = true;
        int stored = 0;
        for (qsizetype i = 1; i < bytes.size(); ++i) {
            const int before = quint8(bytes[i - 1]), sample = quint8(bytes[i]);
            if (waiting && before < level && sample >= level) {
                expected << int(i);
                waiting = false;
                stored = 1;
            } else if (!waiting && stored < 25) {
                ++stored;
            } else if (!waiting) {
                waiting = true;
            }
        }
        Sweep sweep;
        sweep.setXSpan(50);
        sweep.setTrigger(Sweep::Trigger::Rising, level);
        sweep.setHysteresis(4);
        sweep.setHysteresis(0);
        QList<int> starts;
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            if (sweep.take(bytes.sliced(i, 1)).started)
                starts << int(i);
        }
        QVERIFY2(starts.size() > 10, qPrintable(QString::number(seed)));
        QVERIFY2(starts == expected, qPrintable(QString::number(seed)));
    }
}

void TestSweep::bandNeedsTheSignalBeyondItSinceTheLastCrossing_data()
{
    QTest::addColumn<Sweep::Trigger>("trigger");
    QTest::addColumn<int>("band");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("crossing"); // index of the byte stored at 0, -1 for none
    using T = Sweep::Trigger;
    // Rising or falling through 128.
    QTest::newRow("rising from just below: not far enough") << T::Rising << 4 << bytesOf({125, 130, 125, 130}) << -1;
    QTest::newRow("rising from level - band") << T::Rising << 4 << bytesOf({124, 130}) << 1;
    QTest::newRow("rising after a dip to the band") << T::Rising << 4 << bytesOf({126, 124, 126, 127, 128}) << 4;
    QTest::newRow("band 0: from just below") << T::Rising << 0 << bytesOf({127, 128}) << 1;
    QTest::newRow("band 0: the level itself is no start") << T::Rising << 0 << bytesOf({128, 129}) << -1;
    QTest::newRow("falling from level + band") << T::Falling << 4 << bytesOf({131, 132, 127}) << 2;
    QTest::newRow("falling from just above: not far enough") << T::Falling << 4 << bytesOf({131, 127, 131, 126}) << -1;
    QTest::newRow("wide band") << T::Rising << 50 << bytesOf({100, 200, 79, 150, 78, 140}) << 5;
    QTest::newRow("level - band below 0: never") << T::Rising << 4 << bytesOf({0, 255, 0, 255}) << -1;
    // The first crossing from beyond the band counts, and disarms.
    QTest::newRow("armed once, crossed, then noise")
            << T::Rising << 4 << bytesOf({120, 127, 129}) + bytesOf({127, 129, 126, 130}) << 2;
}

// A crossing counts only after the signal has been a band beyond the level,
// on the side the crossing comes from, since the last crossing.
void TestSweep::bandNeedsTheSignalBeyondItSinceTheLastCrossing()
{
    QFETCH(Sweep::Trigger, trigger);
    QFETCH(int, band);
    QFETCH(QByteArray, bytes);
    QFETCH(int, crossing);
    const int level = trigger == Sweep::Trigger::Rising && band == 4 && bytes.startsWith(char(0)) ? 2 : 128;
    Scope scope;
    scope.sweep.setTrigger(trigger, level);
    scope.sweep.setHysteresis(band);
    QCOMPARE(scope.sweep.hysteresis(), band);
    scope.show(bytes);
    if (crossing < 0) {
        QVERIFY(scope.sweep.waitingForTrigger());
        QCOMPARE(scope.surface.image(), filledBackground(Grey));
        return;
    }
    QVERIFY(!scope.sweep.waitingForTrigger());
    QCOMPARE(scope.sweep.valueAt(0), int(quint8(bytes[crossing])));
    QCOMPARE(scope.sweep.position(), 2 * int(bytes.size() - crossing));

    LiteralState literal;
    literalChooseTrigger(literal, trigger, level);
    literalChooseBand(literal, band);
    PlotSurface literalSurface(filledBackground(Grey));
    literalTakeSamples(literal, literalSurface, bytes);
    QVERIFY(sameState(literal, scope.sweep));
    QCOMPARE(scope.surface.image(), literalSurface.image());
}

void TestSweep::noiseAroundTheLevel_data()
{
    QTest::addColumn<int>("band");
    QTest::addColumn<bool>("steady");
    QTest::newRow("band of 4: steady") << 4 << true;
    QTest::newRow("no band: jumps") << 0 << false;
}

// A triangle of 160 samples from 28 to 228 crosses 128 rising at sample 40
// and falling at 120, 2.5 units a sample, with noise of up to 3 units either
// way. Short sweeps (25 samples) leave the trigger waiting through the fall.
void TestSweep::noiseAroundTheLevel()
{
    QFETCH(int, band);
    QFETCH(bool, steady);
    constexpr int Period = 160;
    constexpr int Periods = 30;
    for (quint32 seed = 1; seed <= 5; ++seed) {
        QRandomGenerator random(seed);
        QByteArray bytes(Period * Periods, Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const double phase = double(i % Period) / Period;
            const double clean = 28 + 200 * (1 - std::abs(2 * phase - 1));
            bytes[i] = char(std::lround(clean) + random.bounded(-3, 4));
        }
        Sweep sweep;
        sweep.setXSpan(50);
        sweep.setTrigger(Sweep::Trigger::Rising, 128);
        sweep.setHysteresis(band);
        QList<int> phases;
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            if (sweep.take(bytes.sliced(i, 1)).started)
                phases << int(i % Period);
        }
        const bool onTheRise = std::all_of(phases.cbegin(), phases.cend(), [](int p) { return std::abs(p - 40) <= 3; });
        const QByteArray where = "seed " + QByteArray::number(seed);
        if (steady) {
            // Once a period, on the rising edge.
            QVERIFY2(phases.size() == Periods, where);
            QVERIFY2(onTheRise, where);
        } else {
            // Now and then on the fall, where the noise goes up through the level.
            QVERIFY2(!onTheRise, where);
            QVERIFY2(phases.size() > Periods, where);
        }
    }
}

void TestSweep::newSettingsRememberOnlyTheLastByte()
{
    // Armed long ago, the trigger forgets it with a new level: only the last
    // byte, within the band of the new level, is known.
    Sweep sweep;
    sweep.setHysteresis(4);
    sweep.setTrigger(Sweep::Trigger::Rising, 200);
    sweep.take(bytesOf({100, 140}));
    QVERIFY(sweep.armed());
    sweep.setTrigger(Sweep::Trigger::Rising, 142);
    QVERIFY(!sweep.armed());
    QVERIFY(!sweep.take(bytesOf({150})).started);
    // Choosing the same again changes nothing; a band that takes in the
    // last byte arms it.
    sweep.take(bytesOf({139}));
    sweep.setTrigger(Sweep::Trigger::Rising, 142);
    QVERIFY(!sweep.armed());
    sweep.setHysteresis(3);
    QVERIFY(sweep.armed());
    QVERIFY(sweep.take(bytesOf({142})).started);

    // Auto keeps the edge and what it has seen of the signal.
    Sweep edge;
    edge.setHysteresis(4);
    edge.setTrigger(Sweep::Trigger::Falling, 100);
    edge.take(bytesOf({120, 103}));
    QVERIFY(edge.armed());
    edge.setTrigger(Sweep::Trigger::Auto, 100);
    QCOMPARE(edge.edge(), Sweep::Trigger::Falling);
    QVERIFY(edge.armed());
    QVERIFY(edge.take(bytesOf({99})).started);
    QVERIFY(!edge.startedUntriggered());

    // Auto's wait counts from when auto was chosen.
    Sweep waiting;
    waiting.setXSpan(50);
    waiting.setAutoWait(30);
    waiting.setTrigger(Sweep::Trigger::Auto, 200);
    waiting.take(QByteArray(15, char(10)));
    QCOMPARE(waiting.bytesWaited(), 15);
    waiting.setTrigger(Sweep::Trigger::Auto, 200);
    QCOMPARE(waiting.bytesWaited(), 15);
    waiting.setTrigger(Sweep::Trigger::Rising, 200);
    waiting.setTrigger(Sweep::Trigger::Auto, 200);
    QCOMPARE(waiting.bytesWaited(), 0);
    QVERIFY(!waiting.take(QByteArray(30, char(10))).started);
    QVERIFY(waiting.take(QByteArray(1, char(10))).started);
}

void TestSweep::triggerLevelFromVolts_data()
{
    QTest::addColumn<double>("volts");
    QTest::addColumn<int>("level");
    QTest::newRow("0 V") << 0.0 << 0;
    QTest::newRow("5 V") << 5.0 << 255;
    QTest::newRow("2.5 V: 127.5 rounds up") << 2.5 << 128;
    QTest::newRow("1 V: exactly 51") << 1.0 << 51;
    QTest::newRow("0.99 V: 50.49 rounds down") << 0.99 << 50;
    QTest::newRow("1.01 V: 51.51 rounds up") << 1.01 << 52;
    QTest::newRow("3.33 V: 169.83 rounds up") << 3.33 << 170;
    QTest::newRow("4.99 V: 254.49 rounds down") << 4.99 << 254;
    QTest::newRow("0.01 V: 0.51 rounds up") << 0.01 << 1;
    QTest::newRow("just below 0 V") << -0.001 << 0;
    QTest::newRow("-1 V clamped") << -1.0 << 0;
    QTest::newRow("5.5 V clamped") << 5.5 << 255;
    QTest::newRow("100 V clamped") << 100.0 << 255;
}

void TestSweep::triggerLevelFromVolts()
{
    QFETCH(double, volts);
    QFETCH(int, level);
    // The leading :: is needed because this slot has the same name as the function it tests and
    // would hide it.
    QCOMPARE(::triggerLevelFromVolts(volts), level);
}

void TestSweep::everyLevelFromItsVoltsToTwoDecimals()
{
    // The level dialog takes two decimals: each sample value's voltage, as
    // the cursor readout gives it, rounded to 0.01 V, still names that value.
    for (int value = 0; value <= Sweep::MaxSample; ++value) {
        // Rounding to 0.01 V moves the voltage by at most 0.005 V, which is 0.255 of a step and
        // under the half step that would reach a neighbour. Value 1, for example, is 0.0196 V,
        // becomes 0.02 V, and 0.02 * 51 = 1.02 leads back to 1.
        const double volts = std::round(value * 5.0 / 255 * 100) / 100;
        QVERIFY2(::triggerLevelFromVolts(volts) == value,
                 qPrintable(QStringLiteral("%1 V").arg(volts, 0, 'f', 2)));
    }
}

// Runs the slots without creating an application object, so a test added here that needs an event
// loop or widgets would need a different main macro. The moc include after it is required because
// the Q_OBJECT class is defined in a source file.
QTEST_APPLESS_MAIN(TestSweep)
#include "tst_sweep.moc"
