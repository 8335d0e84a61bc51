// The envelope index against the bytes themselves: any run's least and
// greatest byte, built at once or a slice at a time, over a history that
// wraps while it is kept up to date, and the memory it takes for sources
// from a kilobyte to gigabytes.
#include "history/envelopeindex.h"
#include "history/history.h"

#include <QTest>

#include <cmath>
#include <random>

namespace {

using Signal = QByteArray (*)(qint64 count);

QByteArray sine(qint64 count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    for (qint64 i = 0; i < count; ++i)
        bytes[i] = char(quint8(std::lround(128 + 120 * std::sin(2 * M_PI * double(i) / 997))));
    return bytes;
}

QByteArray noise(qint64 count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    std::mt19937 random(7);
    for (qint64 i = 0; i < count; ++i)
        bytes[i] = char(quint8(random() % 256));
    return bytes;
}

// Flat at 100 but for single bytes of 250 and 3 far apart: only the blocks
// that hold them show them.
QByteArray spikes(qint64 count)
{
    QByteArray bytes(count, char(100));
    for (qint64 i = 777; i < count; i += 40009)
        bytes[i] = char(250);
    for (qint64 i = 20001; i < count; i += 52223)
        bytes[i] = char(3);
    return bytes;
}

QByteArray ramp(qint64 count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    for (qint64 i = 0; i < count; ++i)
        bytes[i] = char(quint8((i / 300) % 256));
    return bytes;
}

// The least and greatest byte from first to before last, read one by one.
EnvelopeIndex::Range bruteForce(const ByteSource &source, qint64 first, qint64 last)
{
    EnvelopeIndex::Range r;
    for (qint64 at = first; at < last; ++at) {
        const quint8 b = quint8(source.piece(at, 1).at(0));
        r.min = std::min(r.min, b);
        r.max = std::max(r.max, b);
    }
    return r;
}

// Runs of all lengths around the block edges, and random ones.
std::vector<std::pair<qint64, qint64>> runsWithin(qint64 begin, qint64 end, qint64 block)
{
    std::vector<std::pair<qint64, qint64>> runs{{begin, end}, {begin, begin + 1}, {end - 1, end}};
    std::mt19937_64 random(11);
    for (int i = 0; i < 400; ++i) {
        const qint64 a = begin + qint64(random() % quint64(end - begin));
        // Short, about a block or two, and long runs alike.
        const qint64 lengths[] = {1 + qint64(random() % 5), block - 1 + qint64(random() % 3),
                                  2 * block + qint64(random() % block), 1 + qint64(random() % quint64(end - begin))};
        const qint64 b = std::min(end, a + lengths[i % 4]);
        runs.push_back({a, b});
    }
    for (qint64 k = block; k < std::min(end - begin, block * 300); k *= 4) {
        const qint64 a = (begin / k + 1) * k; // from a block's edge, and beside it
        for (qint64 d : {-1, 0, 1})
            if (a + d >= begin && a + d + k < end)
                runs.push_back({a + d, a + d + k + d});
    }
    return runs;
}

// Bytes at offsets far past what is stored: a one-megabyte pattern (its
// length prime to every block's) repeated, so an index of gigabytes is
// built without the bytes themselves.
class RepeatedSource : public ByteSource
{
public:
    explicit RepeatedSource(qint64 size) : m_size(size), m_pattern(noise(Period)) {}
    qint64 begin() const override { return 0; }
    qint64 end() const override { return m_size; }
    QByteArrayView piece(qint64 offset, qint64 count) const override
    {
        if (offset < 0 || offset >= m_size || count <= 0)
            return {};
        const qint64 at = offset % Period;
        return QByteArrayView(m_pattern).sliced(at, std::min({count, Period - at, m_size - offset}));
    }
    static constexpr qint64 Period = (1 << 20) + 7;

private:
    qint64 m_size;
    QByteArray m_pattern;
};

} // namespace

class TestEnvelopeIndex : public QObject
{
    Q_OBJECT

private slots:
    void envelopeOfAnyRun_data();
    void envelopeOfAnyRun();
    void builtInSlices();
    void followsAHistoryThatWraps_data();
    void followsAHistoryThatWraps();
    void startsAnewWhenBytesWereLostUnseen();
    void unknownBytesHaveNoEnvelope();
    void memoryWithinBudget_data();
    void memoryWithinBudget();
};

void TestEnvelopeIndex::envelopeOfAnyRun_data()
{
    QTest::addColumn<Signal>("signal");
    QTest::addColumn<qint64>("count");
    QTest::newRow("sine") << Signal(sine) << qint64(300000);
    QTest::newRow("noise") << Signal(noise) << qint64(300000);
    QTest::newRow("spikes") << Signal(spikes) << qint64(1000000);
    QTest::newRow("ramp") << Signal(ramp) << qint64(200000);
    QTest::newRow("shorter than a block") << Signal(noise) << qint64(50);
    QTest::newRow("a block and a byte") << Signal(sine) << qint64(EnvelopeIndex::LeastBlockBytes + 1);
}

void TestEnvelopeIndex::envelopeOfAnyRun()
{
    QFETCH(Signal, signal);
    QFETCH(qint64, count);
    History history(count);
    history.append(signal(count), 1000);
    EnvelopeIndex index(history.capacity());
    QVERIFY(index.update(history, count));
    QVERIFY(index.isComplete(history));
    for (const auto &[first, last] : runsWithin(0, count, index.blockBytes())) {
        const std::optional<EnvelopeIndex::Range> r = index.envelope(history, first, last);
        QVERIFY(r);
        const EnvelopeIndex::Range expected = bruteForce(history, first, last);
        if (!(*r == expected))
            QFAIL(qPrintable(QStringLiteral("%1 to %2: %3..%4, not %5..%6")
                                     .arg(first).arg(last).arg(r->min).arg(r->max).arg(expected.min).arg(expected.max)));
    }
}

void TestEnvelopeIndex::builtInSlices()
{
    // Slices of odd lengths give the same as one go.
    const qint64 count = 500000;
    History history(count);
    history.append(noise(count), 1000);
    EnvelopeIndex whole(count);
    QVERIFY(whole.update(history, count));
    EnvelopeIndex sliced(count);
    int slices = 0;
    while (!sliced.update(history, 777))
        ++slices;
    QVERIFY(slices > 600);
    for (const auto &[first, last] : runsWithin(0, count, whole.blockBytes()))
        QVERIFY(*sliced.envelope(history, first, last) == *whole.envelope(history, first, last));
}

void TestEnvelopeIndex::followsAHistoryThatWraps_data()
{
    QTest::addColumn<int>("blockSize");
    QTest::addColumn<int>("updateEvery");
    QTest::newRow("bytes a few at a time, kept up with each") << 7 << 1;
    QTest::newRow("the line's pieces, every tenth") << 750 << 10;
    QTest::newRow("large pieces") << 9000 << 3;
}

void TestEnvelopeIndex::followsAHistoryThatWraps()
{
    QFETCH(int, blockSize);
    QFETCH(int, updateEvery);
    const qint64 capacity = 40000;
    History history(capacity);
    EnvelopeIndex index(capacity);
    const QByteArray bytes = spikes(200000) + noise(60000);
    int pieces = 0;
    for (qint64 at = 0; at < bytes.size(); at += blockSize) {
        history.append(QByteArrayView(bytes).sliced(at, std::min<qint64>(blockSize, bytes.size() - at)), 1000);
        if (++pieces % updateEvery != 0)
            continue;
        QVERIFY(index.update(history, capacity));
        // Checked now and then while it wraps, then at the end.
        if (pieces % (updateEvery * 17) == 0 && history.begin() > 0) {
            for (const auto &[first, last] : runsWithin(history.begin(), history.end(), index.blockBytes()))
                QVERIFY(*index.envelope(history, first, last) == bruteForce(history, first, last));
        }
    }
    QVERIFY(index.update(history, capacity));
    QCOMPARE(index.knownEnd(history), history.end());
    for (const auto &[first, last] : runsWithin(history.begin(), history.end(), index.blockBytes()))
        QVERIFY(*index.envelope(history, first, last) == bruteForce(history, first, last));
    // What it keeps stays that of the ring.
    QVERIFY(index.memoryBytes() <= EnvelopeIndex::memoryBudget(capacity));
}

void TestEnvelopeIndex::startsAnewWhenBytesWereLostUnseen()
{
    // More than the ring holds came since the last update.
    History history(10000);
    EnvelopeIndex index(history.capacity());
    history.append(spikes(5000), 1000);
    QVERIFY(index.update(history, 100000));
    history.append(noise(25000), 2000);
    QVERIFY(index.update(history, 100000));
    for (const auto &[first, last] : runsWithin(history.begin(), history.end(), index.blockBytes()))
        QVERIFY(*index.envelope(history, first, last) == bruteForce(history, first, last));
}

void TestEnvelopeIndex::unknownBytesHaveNoEnvelope()
{
    const qint64 count = 100000;
    History history(count);
    history.append(noise(count), 1000);
    EnvelopeIndex index(count);
    QVERIFY(!index.update(history, 10000));
    QVERIFY(!index.isComplete(history));
    const qint64 known = index.knownEnd(history);
    QVERIFY(known >= 10000 && known < count);
    QVERIFY(!index.envelope(history, known, count));
    // A run reaching past what is known gives what is known of it.
    QVERIFY(*index.envelope(history, known - 500, count) == bruteForce(history, known - 500, known));
    // Nothing before or after the bytes held.
    QVERIFY(!index.envelope(history, -100, 0));
}

void TestEnvelopeIndex::memoryWithinBudget_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("budget");
    QTest::newRow("a kilobyte") << qint64(1000) << qint64(4096);
    QTest::newRow("ten minutes of history") << History::DefaultCapacity << History::DefaultCapacity * 8 / 100;
    QTest::newRow("100 MB") << qint64(100) * 1000 * 1000 << qint64(8) * 1000 * 1000;
    QTest::newRow("700 MB") << qint64(700) * 1000 * 1000 << qint64(56) * 1000 * 1000;
    QTest::newRow("3 GB") << qint64(3) * 1000 * 1000 * 1000 << qint64(64) * 1024 * 1024;
}

void TestEnvelopeIndex::memoryWithinBudget()
{
    QFETCH(qint64, size);
    QFETCH(qint64, budget);
    const RepeatedSource source(size);
    EnvelopeIndex index(size);
    QVERIFY(index.update(source, size));
    QVERIFY2(index.memoryBytes() <= budget, qPrintable(QString::number(index.memoryBytes())));
    // Still right, at its start, its end and in between.
    std::mt19937_64 random(3);
    for (int i = 0; i < 60; ++i) {
        const qint64 length = 1 + qint64(random() % 300000);
        const qint64 first = i == 0 ? 0 : i == 1 ? std::max<qint64>(0, size - length) : qint64(random() % quint64(size));
        const qint64 last = std::min(size, first + length);
        QVERIFY(*index.envelope(source, first, last) == bruteForce(source, first, last));
    }
}

QTEST_GUILESS_MAIN(TestEnvelopeIndex)
#include "tst_envelopeindex.moc"
