/*
 * Checks the search for events in recorded bytes: at which offsets a condition is met, and how to
 * step from one match to its neighbours. Tables of rows feed tests that build a History from
 * made-up bytes, run findEvents over it and compare the offsets with ones known beforehand.
 * EventScanner is also fed directly, to show that cutting the bytes into runs changes nothing, and
 * ScreenIndex gives a second account of where trigger edges lie. Matches are stream offsets in
 * ascending order, while matchAfter and matchBefore answer with positions in that list.
 */
#include "history/eventsearch.h"
#include "history/history.h"
#include "history/screenindex.h"
#include "acquisition/sweep.h"

#include <QRandomGenerator>
#include <QTest>

#include <vector>

Q_DECLARE_METATYPE(EventCondition)
Q_DECLARE_METATYPE(std::vector<qint64>)
Q_DECLARE_METATYPE(std::vector<int>)

namespace {

using Kind = EventCondition::Kind;

// The defaults let a row name just what it tests: no band, and pulses above the level that must be
// shorter than 5 bytes.
EventCondition condition(Kind kind, int level, int band = 0, int width = 5, bool pulseBelow = false)
{
    EventCondition c;
    c.kind = kind;
    c.level = level;
    c.band = band;
    c.width = width;
    c.pulseBelow = pulseBelow;
    return c;
}

QByteArray bytesOf(const std::vector<int> &values)
{
    QByteArray bytes;
    // Values are meant to be 0 to 255. Going through quint8 keeps the bit pattern of those above
    // 127 where char is signed; 256 would wrap to 0.
    for (int v : values)
        bytes.append(char(quint8(v)));
    return bytes;
}

// A history holding exactly these bytes, its first at offset from.
History historyOf(const QByteArray &bytes, qint64 from = 0)
{
    // The ring is exactly as large as the bytes, so appending them pushes the zeros put in before
    // them out and leaves the first byte at offset from. Empty input still gets a capacity of 1.
    History history(std::max<qint64>(bytes.size(), 1));
    if (from > 0)
        history.append(QByteArray(from, char(0)), 1000);
    history.append(bytes, 2000);
    return history;
}

// A sine of 96 bytes around 128 with a few counts of noise, and events put
// in at known places.
QByteArray noisySine(int count, quint32 seed)
{
    // A fixed seed gives the same bytes on every run, so a failing offset can be looked up again.
    QRandomGenerator random(seed);
    QByteArray bytes;
    for (int i = 0; i < count; ++i) {
        const double wave = 128 + 90 * std::sin(2 * M_PI * i / 96.0);
        // The upper bound of bounded is exclusive, so the noise is -3 to 3. The wave itself runs
        // from 38 to 218, which makes the extremes 35 and 221, and the clamp leaves them as they
        // are.
        bytes.append(char(quint8(std::clamp(int(std::lround(wave)) + random.bounded(-3, 4), 0, 255))));
    }
    return bytes;
}

} // namespace

class TestEventSearch : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots as tests, but takes one ending in _data as the source of rows
    // for the slot it is named after. The two names must change together, or QFETCH finds no data.
    void matches_data();
    void matches();
    void anySplitFindsTheSame_data();
    void anySplitFindsTheSame();
    void eventsPutIntoASine_data();
    void eventsPutIntoASine();
    void everyTriggeredScreenBeginsAtAnEdge_data();
    void everyTriggeredScreenBeginsAtAnEdge();
    void offsetsCountFromTheFirstByteHeld();
    void nextAndPrevious_data();
    void nextAndPrevious();
    void firstArrivedFrom_data();
    void firstArrivedFrom();
};

void TestEventSearch::matches_data()
{
    QTest::addColumn<std::vector<int>>("bytes");
    QTest::addColumn<EventCondition>("condition");
    QTest::addColumn<std::vector<qint64>>("expected");

    const std::vector<int> levels{100, 200, 200, 100, 201, 150, 151, 100};
    // Bytes 1 and 2 are one run and give one match. Byte 5 is 150, not above the level, so it ends
    // the run begun at 4 and 151 at 6 starts another.
    QTest::newRow("above: the first byte of each run") << levels << condition(Kind::Above, 150) << std::vector<qint64>{1, 4, 6};
    QTest::newRow("above: at the level is not above") << std::vector<int>{150, 150} << condition(Kind::Above, 150)
                                                      << std::vector<qint64>{};
    QTest::newRow("above: the first byte itself") << std::vector<int>{200, 100, 200} << condition(Kind::Above, 150)
                                                  << std::vector<qint64>{0, 2};
    QTest::newRow("above full scale: none") << std::vector<int>{255, 0, 255} << condition(Kind::Above, 255)
                                            << std::vector<qint64>{};
    // The same bytes from the other side: 150 at offset 5 is not below 150 either, so it starts no
    // run here.
    QTest::newRow("below") << levels << condition(Kind::Below, 150) << std::vector<qint64>{0, 3, 7};
    QTest::newRow("below 0: none") << std::vector<int>{0, 0} << condition(Kind::Below, 0) << std::vector<qint64>{};

    // Rising: from below the level to at or above it, once armed.
    QTest::newRow("rising, no band") << std::vector<int>{100, 150, 160, 140, 150} << condition(Kind::Rising, 150)
                                     << std::vector<qint64>{1, 4};
    // With level 150 and band 20 the signal must fall to 130 before it can match again. The dip to
    // 140 does not get there, so the return to 150 at offset 4 is no match.
    QTest::newRow("rising, the band holds back a small dip")
            << std::vector<int>{100, 150, 160, 140, 150} << condition(Kind::Rising, 150, 20) << std::vector<qint64>{1};
    QTest::newRow("rising, a dip to the band's edge rearms")
            << std::vector<int>{100, 150, 130, 150} << condition(Kind::Rising, 150, 20) << std::vector<qint64>{1, 3};
    QTest::newRow("rising, a dip short of the band's edge does not")
            << std::vector<int>{100, 150, 131, 150} << condition(Kind::Rising, 150, 20) << std::vector<qint64>{1};
    QTest::newRow("rising, the first byte has none before it")
            << std::vector<int>{150, 100, 150} << condition(Kind::Rising, 150) << std::vector<qint64>{2};
    // Armed means having been at 140 or lower here. The first byte, 145, is below the level but
    // inside the band, so the crossing at 1 does not count; 120 arms it and the crossing at 3
    // does.
    QTest::newRow("rising, not armed before the first crossing")
            << std::vector<int>{145, 150, 120, 150} << condition(Kind::Rising, 150, 10) << std::vector<qint64>{3};
    QTest::newRow("falling, no band") << std::vector<int>{200, 150, 140, 160, 150} << condition(Kind::Falling, 150)
                                      << std::vector<qint64>{1, 4};
    // Mirrored, the signal has to climb to 170 to rearm. The 160 at offset 2 falls short, so 150
    // at 3 is passed over; 170 at 4 rearms and 140 at 5 matches.
    QTest::newRow("falling, with a band")
            << std::vector<int>{200, 150, 160, 150, 170, 140} << condition(Kind::Falling, 150, 20)
            << std::vector<qint64>{1, 5};

    // Narrow pulses: whole runs beyond the level shorter than the width.
    const std::vector<int> pulses{0, 9, 9, 9, 9, 0, 9, 9, 9, 9, 9, 0, 9, 0, 9, 9, 0};
    // The runs of 9 start at 1, 6, 12 and 14 and are 4, 5, 1 and 2 bytes long. The width is
    // exclusive, so 5 leaves out the run at 6. A match is named by the pulse's first byte, though
    // its length is known only once it ends.
    QTest::newRow("pulse of width - 1 and 1, not of width")
            << pulses << condition(Kind::NarrowPulse, 5, 0, 5) << std::vector<qint64>{1, 12, 14};
    QTest::newRow("pulse, width 6 takes the run of 5 too")
            << pulses << condition(Kind::NarrowPulse, 5, 0, 6) << std::vector<qint64>{1, 6, 12, 14};
    QTest::newRow("pulse, width 2: runs of one") << pulses << condition(Kind::NarrowPulse, 5, 0, 2)
                                                 << std::vector<qint64>{12};
    QTest::newRow("pulse, width 1: none is shorter") << pulses << condition(Kind::NarrowPulse, 5, 0, 1)
                                                     << std::vector<qint64>{};
    // The run at 0 may have begun earlier and the one at 4 may go on, so neither length is known.
    // Only the 9 at offset 2 has a byte on both sides that bounds it.
    QTest::newRow("pulse, at the start or running to the end: not whole")
            << std::vector<int>{9, 0, 9, 0, 9} << condition(Kind::NarrowPulse, 5, 0, 5) << std::vector<qint64>{2};
    QTest::newRow("pulse at the level is not beyond it")
            << std::vector<int>{0, 5, 0, 6, 0} << condition(Kind::NarrowPulse, 5, 0, 5) << std::vector<qint64>{3};
    // The dip at 1 is one byte long and matches; the one from 3 to 7 is five long and does not.
    // The 5 at offset 9 is at the level, not below it.
    QTest::newRow("pulse below") << std::vector<int>{9, 0, 9, 0, 0, 0, 0, 0, 9, 5, 9}
                                 << condition(Kind::NarrowPulse, 5, 0, 5, true) << std::vector<qint64>{1};
}

void TestEventSearch::matches()
{
    QFETCH(std::vector<int>, bytes);
    QFETCH(EventCondition, condition);
    QFETCH(std::vector<qint64>, expected);
    const History history = historyOf(bytesOf(bytes));
    QCOMPARE(findEvents(history, condition), expected);
}

void TestEventSearch::anySplitFindsTheSame_data()
{
    QTest::addColumn<EventCondition>("condition");
    QTest::newRow("above") << condition(Kind::Above, 180);
    QTest::newRow("below") << condition(Kind::Below, 60);
    QTest::newRow("rising with band") << condition(Kind::Rising, 128, 6);
    QTest::newRow("falling with band") << condition(Kind::Falling, 128, 6);
    // A crest of the sine stays above 200 for about 20 bytes, and a trough below 50 for about 16,
    // so a width of 25 makes the wave's own peaks narrow pulses without any put in.
    QTest::newRow("narrow pulse") << condition(Kind::NarrowPulse, 200, 0, 25);
    QTest::newRow("narrow pulse below") << condition(Kind::NarrowPulse, 50, 0, 25, true);
}

void TestEventSearch::anySplitFindsTheSame()
{
    // Taken a run at a time, whatever the runs, the matches are those of
    // the whole: nothing is lost or doubled at a run's edge.
    QFETCH(EventCondition, condition);
    const QByteArray bytes = noisySine(600, 7);
    EventScanner whole(condition, 0);
    whole.scan(bytes);
    // Without this, two empty lists would compare equal and the splits would prove nothing.
    QVERIFY(!whole.matches().empty());
    // Both parts hold at least one byte at each split. A cut may fall within a pulse or between
    // arming and crossing, so the scanner has to carry its state from one scan to the next.
    for (int split = 1; split < bytes.size(); ++split) {
        EventScanner parts(condition, 0);
        parts.scan(QByteArrayView(bytes).first(split));
        parts.scan(QByteArrayView(bytes).sliced(split));
        QCOMPARE(parts.matches(), whole.matches());
    }
    // And one byte at a time.
    EventScanner single(condition, 0);
    // The view points at the loop's own copy of the byte, which is gone by the next turn, so scan
    // must not rely on it after returning.
    for (char byte : bytes)
        single.scan(QByteArrayView(&byte, 1));
    QCOMPARE(single.matches(), whole.matches());
}

void TestEventSearch::eventsPutIntoASine_data()
{
    QTest::addColumn<EventCondition>("condition");
    QTest::addColumn<std::vector<int>>("putAt");   // where the event goes in
    QTest::addColumn<int>("value");                // what it is: a byte of it
    QTest::addColumn<int>("length");               // bytes of it

    // The sine reaches 221 at most, 35 at least.
    QTest::newRow("glitches above") << condition(Kind::Above, 245) << std::vector<int>{17, 5000, 9999} << 250 << 1;
    // The dropout at 0 begins with the first byte held, which counts as the start of a run. Its
    // three zeros give one match, at the first of them.
    QTest::newRow("dropouts below") << condition(Kind::Below, 10) << std::vector<int>{0, 4321} << 0 << 3;
    QTest::newRow("narrow pulses above") << condition(Kind::NarrowPulse, 240, 0, 5) << std::vector<int>{100, 7000}
                                         << 250 << 4;
    QTest::newRow("a pulse of the width is not narrow") << condition(Kind::NarrowPulse, 240, 0, 5) << std::vector<int>{}
                                                        << 250 << 5;
}

void TestEventSearch::eventsPutIntoASine()
{
    QFETCH(EventCondition, condition);
    QFETCH(std::vector<int>, putAt);
    QFETCH(int, value);
    QFETCH(int, length);
    QByteArray bytes = noisySine(12000, 3);
    // One event with nothing found is put in where no match is expected.
    const std::vector<int> at = putAt.empty() ? std::vector<int>{6000} : putAt;
    // As many bytes go in as are taken out, so the size and the later offsets stay as they were.
    for (int offset : at)
        bytes.replace(offset, length, QByteArray(length, char(quint8(value))));
    const History history = historyOf(bytes);
    // Taken from putAt and not from at, so the row without offsets expects no match even though a
    // pulse is put in at 6000.
    std::vector<qint64> expected(putAt.begin(), putAt.end());
    QCOMPARE(findEvents(history, condition), expected);
}

void TestEventSearch::everyTriggeredScreenBeginsAtAnEdge_data()
{
    QTest::addColumn<Sweep::Trigger>("edge");
    QTest::addColumn<int>("band");
    QTest::newRow("rising, no band") << Sweep::Trigger::Rising << 0;
    QTest::newRow("rising, band 8") << Sweep::Trigger::Rising << 8;
    QTest::newRow("falling, band 8") << Sweep::Trigger::Falling << 8;
}

void TestEventSearch::everyTriggeredScreenBeginsAtAnEdge()
{
    // What a re-sweep with the trigger shows starts at an edge the search
    // finds: the byte that starts each triggered screen is a match.
    QFETCH(Sweep::Trigger, edge);
    QFETCH(int, band);
    const QByteArray bytes = noisySine(20000, 11);
    const History history = historyOf(bytes);
    SweepSettings settings;
    settings.xSpan = 400;
    settings.trigger = edge;
    settings.edge = edge;
    settings.level = 128;
    settings.band = band;
    const ScreenIndex index(history, settings);
    // The loop below would pass without checking anything if the index held a single screen.
    QVERIFY(index.count() > 20);
    const std::vector<qint64> edges =
            findEvents(history, condition(edge == Sweep::Trigger::Rising ? Kind::Rising : Kind::Falling, 128, band));
    // Starts at 1: nothing is claimed here about where screen 0 begins.
    for (int n = 1; n < index.count(); ++n) {
        const qint64 begin = index.screen(n).begin;
        // The binary search relies on findEvents giving its matches in ascending order.
        QVERIFY2(std::binary_search(edges.begin(), edges.end(), begin), qPrintable(QString::number(begin)));
    }
}

void TestEventSearch::offsetsCountFromTheFirstByteHeld()
{
    // A history that has let its first bytes go names matches by their
    // offset in the stream, as its screens do.
    History history(1000);
    // 2500 bytes go into a ring of 1000, so the second block alone is held. Its byte 0 is at
    // offset 1500 and the 250 at its index 10 is at 1510.
    history.append(QByteArray(1500, char(100)), 1000);
    QByteArray later(1000, char(100));
    later[10] = char(250);
    history.append(later, 2000);
    QCOMPARE(history.begin(), qint64(1500));
    QCOMPARE(findEvents(history, condition(Kind::Above, 200)), std::vector<qint64>{1510});
    // Its first byte held has none before it.
    QCOMPARE(findEvents(history, condition(Kind::Below, 200)), (std::vector<qint64>{1500, 1511}));
}

void TestEventSearch::nextAndPrevious_data()
{
    QTest::addColumn<std::vector<qint64>>("matches");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<int>("after");
    QTest::addColumn<int>("before");
    const std::vector<qint64> three{10, 20, 30};
    QTest::newRow("between") << three << qint64(15) << 1 << 0;
    // The columns after and before are positions in the list, not offsets. Standing on 20 skips
    // that match both ways: next is 30 at position 2, previous is 10 at position 0.
    QTest::newRow("on one") << three << qint64(20) << 2 << 0;
    QTest::newRow("before the first: previous wraps to the last") << three << qint64(5) << 0 << 2;
    QTest::newRow("on the first") << three << qint64(10) << 1 << 2;
    QTest::newRow("on the last: next wraps to the first") << three << qint64(30) << 0 << 1;
    QTest::newRow("past the last") << three << qint64(99) << 0 << 2;
    // With a single match, both directions wrap round to the match itself.
    QTest::newRow("one match, on it") << std::vector<qint64>{7} << qint64(7) << 0 << 0;
    // An empty list has nothing to wrap to, which -1 tells the caller.
    QTest::newRow("none") << std::vector<qint64>{} << qint64(7) << -1 << -1;
}

void TestEventSearch::nextAndPrevious()
{
    QFETCH(std::vector<qint64>, matches);
    QFETCH(qint64, offset);
    QFETCH(int, after);
    QFETCH(int, before);
    QCOMPARE(matchAfter(matches, offset), after);
    QCOMPARE(matchBefore(matches, offset), before);
}

void TestEventSearch::firstArrivedFrom_data()
{
    // Blocks of 100 bytes at 10 000, 10 010 and, after a gap, 20 000 ms.
    QTest::addColumn<qint64>("msecs");
    QTest::addColumn<qint64>("offset");
    QTest::newRow("before the first") << qint64(5000) << qint64(0);
    QTest::newRow("the first") << qint64(10000) << qint64(0);
    // The first block came at 10000, before the time asked for, so the answer is the start of the
    // next block and not the block that was last to arrive.
    QTest::newRow("within the first block's time") << qint64(10005) << qint64(100);
    QTest::newRow("the second") << qint64(10010) << qint64(100);
    QTest::newRow("in the gap: the block after it") << qint64(15000) << qint64(200);
    QTest::newRow("the last") << qint64(20000) << qint64(200);
    // 300 is the end of the history, one past its last byte, so a caller must not read there.
    QTest::newRow("after the last: none") << qint64(20001) << qint64(300);
}

void TestEventSearch::firstArrivedFrom()
{
    QFETCH(qint64, msecs);
    QFETCH(qint64, offset);
    History history(1000);
    history.append(QByteArray(100, 'a'), 10000);
    history.append(QByteArray(100, 'b'), 10010);
    history.append(QByteArray(100, 'c'), 20000);
    QCOMPARE(history.firstArrivedFrom(msecs), offset);
}

QTEST_GUILESS_MAIN(TestEventSearch)
#include "tst_eventsearch.moc"
