#include "history/history.h"
#include "history/recordingfile.h"
#include "history/screenindex.h"
#include "acquisition/sweep.h"
#include "display/plotsurface.h"
#include "display/tracepainter.h"
#include "support/imagetools.h"
#include "support/literalintake.h"
#include "support/literalscreens.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

Q_DECLARE_METATYPE(Sweep::Trigger)
Q_DECLARE_METATYPE(SweepSettings::TriggerPosition)

namespace {

const QRgb Grey = qRgb(0, 64, 64);

// The byte at a stream offset: distinct over 251 bytes, so a byte lost or
// doubled moves every later one.
char streamByte(qint64 offset)
{
    return char(quint8(offset % 251));
}

QByteArray streamBytes(qint64 from, qint64 count)
{
    QByteArray bytes;
    bytes.reserve(count);
    for (qint64 i = 0; i < count; ++i)
        bytes.append(streamByte(from + i));
    return bytes;
}

// Everything a source holds, read piece by piece.
QByteArray held(const ByteSource &source)
{
    QByteArray bytes;
    for (qint64 at = source.begin(); at < source.end();) {
        const QByteArrayView piece = source.piece(at, 1000);
        if (piece.isEmpty())
            return bytes; // a piece must hold at least one byte
        bytes.append(piece.data(), piece.size());
        at += piece.size();
    }
    return bytes;
}

// A noisy wave that crosses mid-level at irregular times: a triangle of 173
// bytes, a square of 61 on it, and noise of a few counts; now and then a
// quiet stretch longer than auto waits at every span.
QByteArray signalBytes(int count)
{
    QByteArray bytes;
    quint32 seed = 12345;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int noise = int((seed >> 16) % 9) - 4;
        const int triangle = std::abs(i % 173 - 86) * 2;
        const int square = (i / 61) % 2 ? 40 : -40;
        if (i % 9000 >= 6000) {
            bytes.append(char(quint8(20 + noise)));
            continue;
        }
        bytes.append(char(quint8(std::clamp(triangle + square + 40 + noise, 0, 255))));
    }
    return bytes;
}

class BytesSource : public ByteSource
{
public:
    explicit BytesSource(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    qint64 begin() const override { return 0; }
    qint64 end() const override { return m_bytes.size(); }
    QByteArrayView piece(qint64 offset, qint64 count) const override
    {
        // Small pieces, so that sweeps run across their edges.
        return QByteArrayView(m_bytes).sliced(offset, std::min({count, end() - offset, qint64(97)}));
    }

private:
    QByteArray m_bytes;
};

Sweep settingsFor(Sweep::Trigger trigger, int span,
                  SweepSettings::TriggerPosition position = SweepSettings::TriggerPosition::Left, int holdoff = 0)
{
    Sweep sweep;
    sweep.setXSpan(span);
    sweep.setHysteresis(4);
    sweep.setAutoWait(300);
    sweep.setTrigger(Sweep::Trigger::Falling, 120);
    sweep.setTrigger(trigger, 120);
    sweep.setTriggerPosition(position);
    sweep.setHoldoff(holdoff);
    return sweep;
}

LiteralScreens literalScreens(const QByteArray &bytes, const Sweep &settings, const std::set<int> &wanted)
{
    return literalScreens(bytes, settings, wanted, filledBackground(Grey));
}

QImage drawn(const ScreenIndex::Screen &screen)
{
    PlotSurface surface(filledBackground(Grey));
    surface.clear();
    tracepainter::paintLive(surface, screen.change, screen.sweep.trace().data(), screen.sweep.xSpan(),
                            screen.sweep.ySpan());
    return surface.image();
}

} // namespace

class TestHistory : public QObject
{
    Q_OBJECT

private slots:
    void ringKeepsTheLastBytes_data();
    void ringKeepsTheLastBytes();
    void arrivalTimes();
    void arrivalsStayBounded();
    void recordingFileReadsWhatWasWritten();
    void recordingFileFaults_data();
    void recordingFileFaults();
    void resweepEqualsPerByteProcedure_data();
    void resweepEqualsPerByteProcedure();
    void aPartBuiltIndexKnowsWhatItSwept_data();
    void aPartBuiltIndexKnowsWhatItSwept();
    void aLongTriggerWaitIsReadAPieceAtATime_data();
    void aLongTriggerWaitIsReadAPieceAtATime();
    void screenAfterTimeBaseChange_data();
    void screenAfterTimeBaseChange();
};

void TestHistory::ringKeepsTheLastBytes_data()
{
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("blockSize");
    QTest::addColumn<int>("total");
    QTest::newRow("below the bound") << 1000 << 37 << 999;
    QTest::newRow("exactly the bound") << 1000 << 100 << 1000;
    QTest::newRow("one past the bound") << 1000 << 1 << 1001;
    QTest::newRow("wrapped many times") << 1000 << 750 << 20000;
    QTest::newRow("block as large as the ring") << 1000 << 1000 << 5000;
    QTest::newRow("block larger than the ring") << 1000 << 2500 << 5000;
    QTest::newRow("the default bound, line-rate blocks") << int(History::DefaultCapacity) << 750 << 3000000;
}

void TestHistory::ringKeepsTheLastBytes()
{
    QFETCH(int, capacity);
    QFETCH(int, blockSize);
    QFETCH(int, total);
    History history(capacity);
    for (qint64 at = 0; at < total; at += blockSize) {
        const qint64 count = std::min<qint64>(blockSize, total - at);
        history.append(streamBytes(at, count), at);
    }
    const qint64 kept = std::min(total, capacity);
    QCOMPARE(history.capacity(), qint64(capacity));
    QCOMPARE(history.end(), qint64(total));
    QCOMPARE(history.begin(), total - kept);
    // Every byte up to the bound, in order, none lost or doubled.
    QCOMPARE(held(history), streamBytes(total - kept, kept));
    // Nothing outside what is held.
    QVERIFY(history.piece(history.begin() - 1, 10).isEmpty());
    QVERIFY(history.piece(history.end(), 10).isEmpty());
}

void TestHistory::arrivalTimes()
{
    History history(1000);
    // Blocks of 300 bytes at 10, 20, 30, ... ms; the third and fourth in the
    // same millisecond share it.
    const qint64 times[] = {10, 20, 30, 30, 50, 60};
    for (int block = 0; block < 6; ++block)
        history.append(streamBytes(block * 300, 300), times[block]);
    // The ring holds bytes 800 to 1799: part of block 2 on.
    QCOMPARE(history.begin(), qint64(800));
    QCOMPARE(history.arrivalOf(800), qint64(30));
    QCOMPARE(history.arrivalOf(899), qint64(30));
    QCOMPARE(history.arrivalOf(900), qint64(30));
    QCOMPARE(history.arrivalOf(1199), qint64(30));
    QCOMPARE(history.arrivalOf(1200), qint64(50));
    QCOMPARE(history.arrivalOf(1499), qint64(50));
    QCOMPARE(history.arrivalOf(1500), qint64(60));
    QCOMPARE(history.arrivalOf(1799), qint64(60));
    QCOMPARE(history.arrivalOf(799), qint64(-1));
    QCOMPARE(history.arrivalOf(1800), qint64(-1));
}

void TestHistory::arrivalsStayBounded()
{
    // One-byte blocks each in a millisecond of its own, far more than the
    // ring's size / 16 times it keeps: none is said to have come later than
    // it did, nor more than the sixteen bytes a time stands for earlier.
    History history(16000);
    for (qint64 i = 0; i < 200000; ++i)
        history.append(streamBytes(i, 1), 1000 + i);
    for (qint64 at = history.begin(); at < history.end(); ++at) {
        const qint64 arrived = history.arrivalOf(at);
        QVERIFY2(arrived <= 1000 + at && arrived > 1000 + at - 16, qPrintable(QStringLiteral("%1 at %2").arg(arrived - 1000).arg(at)));
    }
}

void TestHistory::recordingFileReadsWhatWasWritten()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("capture.raw"));
    const QByteArray bytes = streamBytes(0, 300000);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();
    RecordingFile recording;
    QVERIFY2(recording.open(path), qPrintable(recording.errorText()));
    QCOMPARE(recording.fault(), RecordingFile::Fault::None);
    QCOMPARE(recording.begin(), qint64(0));
    QCOMPARE(recording.end(), qint64(bytes.size()));
    QCOMPARE(held(recording), bytes);
    QCOMPARE(QByteArray(recording.piece(299990, 100).toByteArray()), bytes.mid(299990));
}

void TestHistory::recordingFileFaults_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<RecordingFile::Fault>("fault");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "missing" << RecordingFile::Fault::Unreadable << qt_error_string(ENOENT);
    QTest::newRow("empty") << "empty" << RecordingFile::Fault::Empty << "Empty file";
    QTest::newRow("folder") << "folder" << RecordingFile::Fault::NotRegular << "Not a regular file";
    QTest::newRow("fifo") << "fifo" << RecordingFile::Fault::NotRegular << "Not a regular file";
    QTest::newRow("device") << "device" << RecordingFile::Fault::NotRegular << "Not a regular file";
    QTest::newRow("no read permission") << "unreadable" << RecordingFile::Fault::Unreadable << qt_error_string(EACCES);
}

void TestHistory::recordingFileFaults()
{
    QFETCH(QString, kind);
    QFETCH(RecordingFile::Fault, fault);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString path = dir.filePath(kind);
    if (kind == QLatin1String("empty") || kind == QLatin1String("unreadable")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (kind == QLatin1String("unreadable"))
            file.write("some bytes");
        file.close();
        if (kind == QLatin1String("unreadable")) {
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0200) == 0);
            if (::geteuid() == 0)
                QSKIP("root reads any file; the ordinary user's run checks this");
        }
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(dir.path()).mkdir(kind));
    } else if (kind == QLatin1String("fifo")) {
        // No writer ever comes: opening it for reading would wait forever.
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0666) == 0);
    } else if (kind == QLatin1String("device")) {
        path = QStringLiteral("/dev/null");
    }
    RecordingFile recording;
    QVERIFY(!recording.open(path));
    QCOMPARE(recording.fault(), fault);
    QCOMPARE(recording.errorText(), reason);
    QCOMPARE(recording.end(), qint64(0));
}

void TestHistory::resweepEqualsPerByteProcedure_data()
{
    using Position = SweepSettings::TriggerPosition;
    QTest::addColumn<Sweep::Trigger>("trigger");
    QTest::addColumn<int>("span");
    QTest::addColumn<Position>("position");
    QTest::addColumn<int>("holdoff");
    const std::pair<const char *, Sweep::Trigger> modes[] = {{"free", Sweep::Trigger::Free},
                                                            {"rising", Sweep::Trigger::Rising},
                                                            {"falling", Sweep::Trigger::Falling},
                                                            {"auto", Sweep::Trigger::Auto}};
    // A trigger's crossing at each point, with no holdoff, one shorter than
    // the square's half period and one longer than the triangle's.
    struct Point
    {
        const char *name;
        Position position;
        int holdoff;
    };
    const Point points[] = {{"left", Position::Left, 0},
                            {"quarter, holdoff 37", Position::Quarter, 37},
                            {"centre, holdoff 500", Position::Centre, 500}};
    for (const auto &[name, trigger] : modes) {
        for (const timebase::TimeBase &base : timebase::TimeBases) {
            if (trigger == Sweep::Trigger::Free) {
                QTest::addRow("%s, %s", name, base.caption) << trigger << base.span << Position::Left << 0;
                continue;
            }
            for (const Point &point : points)
                QTest::addRow("%s, %s, %s", name, base.caption, point.name)
                        << trigger << base.span << point.position << point.holdoff;
        }
    }
}

void TestHistory::resweepEqualsPerByteProcedure()
{
    QFETCH(Sweep::Trigger, trigger);
    QFETCH(int, span);
    QFETCH(SweepSettings::TriggerPosition, position);
    QFETCH(int, holdoff);
    // Past the index's first kept sweep, so screens are also swept from one.
    const QByteArray bytes = signalBytes(90000);
    const BytesSource source(bytes);
    const Sweep settings = settingsFor(trigger, span, position, holdoff);
    // Built at once; a few screens at a time, taking up where it stopped;
    // and keeping few sweeps, so that they are let go of and kept further
    // apart on the way.
    ScreenIndex whole(source, settings.settings());
    whole.extendAll();
    ScreenIndex sliced(source, settings.settings(), ScreenIndex::Build::AsAsked);
    for (int screens = 1; !sliced.isComplete(); screens += 7)
        sliced.extendToScreen(screens);
    ScreenIndex sparse(source, settings.settings(), ScreenIndex::Build::AsAsked, {1024, 4});
    sparse.extendAll();
    QVERIFY(sparse.checkpointCount() <= 4);
    QVERIFY(sparse.checkpointCount() >= 2);

    const int count = whole.count();
    QVERIFY(count >= 3);
    const std::set<int> wanted{0, 1, 2, count / 3, count / 2, count - 2, count - 1};
    const LiteralScreens literal = literalScreens(bytes, settings, wanted);
    QCOMPARE(count, int(literal.begins.size()));
    for (const ScreenIndex *built : {&whole, &sliced, &sparse}) {
        for (int number : wanted) {
            const ScreenIndex &index = *built;
            QVERIFY(index.isComplete());
            QCOMPARE(index.count(), count);
            const ScreenIndex::Screen screen = index.screen(number);
            QCOMPARE(screen.number, number);
            QCOMPARE(screen.begin, literal.begins[std::size_t(number)]);
            QCOMPARE(screen.firstStored, literal.firstStored[std::size_t(number)]);
            const qint64 next = number + 1 < count ? literal.begins[std::size_t(number + 1)] : bytes.size();
            QCOMPARE(screen.next, next);
            // Every pixel, and the sweep the cursor and measurements read.
            QVERIFY2(drawn(screen) == literal.pictures.at(number), qPrintable(QStringLiteral("screen %1").arg(number)));
            QVERIFY2(sameState(literal.states.at(number), screen.sweep), qPrintable(QStringLiteral("screen %1").arg(number)));
            QCOMPARE(index.screenHolding(screen.begin), number);
            QCOMPARE(index.screenHolding(screen.next - 1), number);
        }
    }
}

void TestHistory::aPartBuiltIndexKnowsWhatItSwept_data()
{
    QTest::addColumn<Sweep::Trigger>("trigger");
    QTest::addColumn<int>("span");
    QTest::newRow("free, 1ms") << Sweep::Trigger::Free << 50;
    QTest::newRow("rising, 8ms") << Sweep::Trigger::Rising << 400;
    QTest::newRow("auto, 64ms") << Sweep::Trigger::Auto << 3200;
}

void TestHistory::aPartBuiltIndexKnowsWhatItSwept()
{
    QFETCH(Sweep::Trigger, trigger);
    QFETCH(int, span);
    // Over 1 MB, so that one slice's look at the clock comes before the end.
    const QByteArray bytes = signalBytes(1200000);
    const BytesSource source(bytes);
    const SweepSettings settings = settingsFor(trigger, span, SweepSettings::TriggerPosition::Left, 0).settings();
    ScreenIndex whole(source, settings);
    whole.extendAll();

    // Before any slice only the first screen's beginning is known.
    ScreenIndex part(source, settings, ScreenIndex::Build::AsAsked);
    QVERIFY(!part.isComplete());
    QCOMPARE(part.count(), 1);
    QCOMPARE(part.screen(0).begin, whole.screen(0).begin);
    QCOMPARE(part.screen(0).next, whole.screen(0).next);
    QVERIFY(!part.extend(0));
    const int found = part.count();
    QVERIFY(found > 1);
    QVERIFY(found < whole.count());
    QVERIFY(part.indexedTo() < source.end());
    // What it found is what the whole index has.
    for (int number : {0, found / 2, found - 2}) {
        QCOMPARE(part.screen(number).begin, whole.screen(number).begin);
        QCOMPARE(part.screen(number).next, whole.screen(number).next);
        QCOMPARE(part.screenHolding(part.screen(number).next - 1), number);
    }
    // A byte further on is found when asked for, and only as far as it.
    const qint64 far = source.end() - 1000;
    QCOMPARE(part.screenHolding(far), found - 1);
    part.extendPast(far);
    QCOMPARE(part.screenHolding(far), whole.screenHolding(far));
    QCOMPARE(part.screenHolding(200000), whole.screenHolding(200000));
    // So is a screen by its number, and the rest to the end.
    ScreenIndex byNumber(source, settings, ScreenIndex::Build::AsAsked);
    byNumber.extendToScreen(found + 5);
    QCOMPARE(byNumber.count(), found + 6);
    QCOMPARE(byNumber.screen(found + 5).begin, whole.screen(found + 5).begin);
    byNumber.extendAll();
    QVERIFY(byNumber.isComplete());
    QCOMPARE(byNumber.count(), whole.count());
    QCOMPARE(byNumber.screen(byNumber.count() - 1).next, source.end());
}

void TestHistory::aLongTriggerWaitIsReadAPieceAtATime_data()
{
    QTest::addColumn<qint64>("before"); // flat bytes before the glitch
    QTest::addColumn<qint64>("after");  // and after it
    QTest::addColumn<Sweep::Trigger>("trigger");
    // 4 MB with no crossing before the first sweep, or after the last.
    QTest::newRow("rising, waiting for the first sweep") << qint64(4 << 20) << qint64(1000) << Sweep::Trigger::Rising;
    QTest::newRow("rising, waiting after the last") << qint64(1000) << qint64(4 << 20) << Sweep::Trigger::Rising;
    QTest::newRow("falling, both") << qint64(2 << 20) << qint64(2 << 20) << Sweep::Trigger::Falling;
}

void TestHistory::aLongTriggerWaitIsReadAPieceAtATime()
{
    QFETCH(qint64, before);
    QFETCH(qint64, after);
    QFETCH(Sweep::Trigger, trigger);
    // Flat at 128 with one glitch up to 250 (and back) that each edge at
    // 200 finds once.
    QByteArray bytes(before, char(128));
    bytes += QByteArray(20, char(250));
    bytes += QByteArray(after, char(128));
    const BytesSource source(bytes);
    const SweepSettings settings = settingsFor(trigger, 400, SweepSettings::TriggerPosition::Left, 0).settings();
    SweepSettings at200 = settings;
    at200.level = 200;
    ScreenIndex whole(source, at200);

    // No slice reads the whole wait: each ends after about a piece of it.
    ScreenIndex sliced(source, at200, ScreenIndex::Build::AsAsked);
    int slices = 0;
    while (!sliced.extend(0))
        ++slices;
    QVERIFY2(slices >= 10, qPrintable(QString::number(slices)));
    QCOMPARE(sliced.count(), whole.count());
    for (int number = 0; number < whole.count(); ++number) {
        QCOMPARE(sliced.screen(number).begin, whole.screen(number).begin);
        QCOMPARE(sliced.screen(number).next, whole.screen(number).next);
        QVERIFY(whole.screen(number).sweep == sliced.screen(number).sweep);
    }
    // Asked for a byte in the wait, it is found as far as that byte.
    ScreenIndex asked(source, at200, ScreenIndex::Build::AsAsked);
    asked.extendPast(bytes.size() / 2);
    QCOMPARE(asked.screenHolding(bytes.size() / 2), whole.screenHolding(bytes.size() / 2));
}

void TestHistory::screenAfterTimeBaseChange_data()
{
    using Position = SweepSettings::TriggerPosition;
    QTest::addColumn<Sweep::Trigger>("trigger");
    QTest::addColumn<int>("fromSpan");
    QTest::addColumn<int>("toSpan");
    QTest::addColumn<Position>("position");
    QTest::addColumn<int>("holdoff");
    QTest::newRow("free, 64ms to 1ms") << Sweep::Trigger::Free << 3200 << 50 << Position::Left << 0;
    QTest::newRow("free, 1ms to 64ms") << Sweep::Trigger::Free << 50 << 3200 << Position::Left << 0;
    QTest::newRow("free, 8ms to 16ms") << Sweep::Trigger::Free << 400 << 800 << Position::Left << 0;
    QTest::newRow("rising, 4ms to 32ms") << Sweep::Trigger::Rising << 200 << 1600 << Position::Left << 0;
    QTest::newRow("falling, 32ms to 8ms") << Sweep::Trigger::Falling << 1600 << 400 << Position::Left << 0;
    QTest::newRow("auto, 16ms to 1ms") << Sweep::Trigger::Auto << 800 << 50 << Position::Left << 0;
    QTest::newRow("rising at the centre after a holdoff, 8ms to 64ms")
            << Sweep::Trigger::Rising << 400 << 3200 << Position::Centre << 120;
    QTest::newRow("auto at a quarter after a holdoff, 1ms to 16ms")
            << Sweep::Trigger::Auto << 50 << 800 << Position::Quarter << 40;
}

void TestHistory::screenAfterTimeBaseChange()
{
    QFETCH(Sweep::Trigger, trigger);
    QFETCH(int, fromSpan);
    QFETCH(int, toSpan);
    QFETCH(SweepSettings::TriggerPosition, position);
    QFETCH(int, holdoff);
    const QByteArray bytes = signalBytes(90000);
    const BytesSource source(bytes);
    ScreenIndex before(source, settingsFor(trigger, fromSpan, position, holdoff).settings());
    ScreenIndex after(source, settingsFor(trigger, toSpan, position, holdoff).settings());
    before.extendAll();
    after.extendAll();
    // The new span's screens, by the per-byte procedure.
    const std::vector<qint64> begins =
            literalScreens(bytes, settingsFor(trigger, toSpan, position, holdoff), {}).begins;
    for (int number : {0, 1, before.count() / 4, before.count() / 2, before.count() - 1}) {
        const ScreenIndex::Screen shown = before.screen(number);
        const qint64 first = shown.firstStored >= 0 ? shown.firstStored : shown.begin;
        const int expected = int(std::upper_bound(begins.begin(), begins.end(), first) - begins.begin()) - 1;
        const int found = after.screenHolding(first);
        QCOMPARE(found, expected);
        const ScreenIndex::Screen again = after.screen(found);
        QVERIFY(again.begin <= first && first < again.next);
    }
}

QTEST_GUILESS_MAIN(TestHistory)
#include "tst_history.moc"
