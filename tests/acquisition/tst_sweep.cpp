#include "acquisition/intake.h"
#include "display/picturebox.h"
#include "support/imagetools.h"
#include "support/literalintake.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

const QRgb Red = qRgb(255, 0, 0);
const QRgb Black = qRgb(0, 0, 0);
const QRgb Grey = qRgb(0, 64, 64);

// A fresh window's state after start-up: 400 by 250 units, nothing received.
ScopeState startedState()
{
    ScopeState s;
    s.xSpan = 400;
    s.ySpan = 250;
    return s;
}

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
    PictureBox probe;
    probe.setForeColor(0xFFFFFF);
    probe.scale(0, ySpan, xSpan, 0);
    probe.pSet(x, y);
    for (int py = 0; py < PictureBox::Height; ++py)
        for (int px = 0; px < PictureBox::Width; ++px)
            if (probe.image().pixel(px, py) != Black)
                return {px, py};
    return {-1, -1};
}

} // namespace

class TestIntake : public QObject
{
    Q_OBJECT

private slots:
    void firstBytesAfterConnect();
    void interpolationRoundsTiesToEven_data();
    void interpolationRoundsTiesToEven();
    void fullSweepDropsOneByteAndRestartsAtTwo();
    void everySweepAfterTheFirstStoresOneByteFewer_data();
    void everySweepAfterTheFirstStoresOneByteFewer();
    void emptyReadChangesNothing();
    void onlyReceiveEventsReadInput_data();
    void onlyReceiveEventsReadInput();
    void narrowerSpanEndsTheSweepAtTheNextByte();
    void samplesAboveTheSpanAreStoredAndClipped();
    void matchesTheBytewiseProcedure();
};

void TestIntake::firstBytesAfterConnect()
{
    ScopeState s = startedState();
    PictureBox picture(filledBackground(Grey));
    const QString text = takeSamples(s, picture, bytesOf({100, 101}));

    QCOMPARE(text, QStringLiteral(" 101"));
    QCOMPARE(s.samples[0], qint16(100));
    QCOMPARE(s.samples[1], qint16(100)); // 100.5 goes to the even 100
    QCOMPARE(s.samples[2], qint16(101));
    QCOMPARE(s.sweepPos, qint16(4));
    QCOMPARE(s.prevSample, qint16(101));
    QCOMPARE(s.midSample, qint16(100));
    QCOMPARE(s.sample, qint16(101));
    QCOMPARE(s.pointIndex, qint16(2));

    // The first point in the foreground colour, covered by the segment that
    // starts there and ends at (2, 101).
    const QPoint start = pixelAt(0, 100, 400, 250);
    const QPoint end = pixelAt(2, 101, 400, 250);
    QCOMPARE(picture.image().pixel(start), Red);
    QCOMPARE(picture.image().pixel(end), Red);
    QCOMPARE(countPixels(picture.image(), Grey), PictureBox::Width * PictureBox::Height - 3);
    QCOMPARE(picture.pen(), QPointF(2, 101));

    // With one byte only, the point stays in the foreground colour.
    ScopeState single = startedState();
    PictureBox onePoint(filledBackground(Grey));
    QCOMPARE(takeSamples(single, onePoint, bytesOf({0})), QStringLiteral(" 0"));
    QCOMPARE(onePoint.image().pixel(pixelAt(0, 0, 400, 250)), Black);
    QCOMPARE(countPixels(onePoint.image(), Grey), PictureBox::Width * PictureBox::Height - 1);
}

void TestIntake::interpolationRoundsTiesToEven_data()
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

void TestIntake::interpolationRoundsTiesToEven()
{
    QFETCH(int, previous);
    QFETCH(int, next);
    QFETCH(int, mid);
    ScopeState s = startedState();
    PictureBox picture;
    takeSamples(s, picture, bytesOf({previous, next}));
    QCOMPARE(int(s.samples[1]), mid);
    QCOMPARE(int(s.midSample), mid);
}

void TestIntake::fullSweepDropsOneByteAndRestartsAtTwo()
{
    ScopeState s = startedState();
    s.xSpan = 50;
    PictureBox picture(filledBackground(Grey));
    QByteArray first;
    for (int i = 0; i < 25; ++i)
        first.append(char(100 + i));
    takeSamples(s, picture, first);
    QCOMPARE(s.sweepPos, qint16(50));
    QCOMPARE(s.samples[48], qint16(124));
    QVERIFY(countPixels(picture.image(), Red) > 0);

    // The 26th byte only clears the plot.
    QCOMPARE(takeSamples(s, picture, bytesOf({7})), QStringLiteral(" 7"));
    QCOMPARE(s.sweepPos, qint16(2));
    QCOMPARE(s.prevSample, qint16(124));
    QCOMPARE(s.sample, qint16(7));
    QCOMPARE(s.samples[48], qint16(124));
    QCOMPARE(picture.image(), filledBackground(Grey));
    QCOMPARE(picture.pen(), QPointF(0, 0));

    // The 27th is stored at 2, interpolated against the last stored sample,
    // and drawn from the bottom-left corner.
    takeSamples(s, picture, bytesOf({200}));
    QCOMPARE(s.samples[0], qint16(100));
    QCOMPARE(s.samples[1], qint16(162));
    QCOMPARE(s.samples[2], qint16(200));
    QCOMPARE(s.sweepPos, qint16(4));
    QCOMPARE(picture.image().pixel(pixelAt(0, 0, 50, 250)), Red);
    QCOMPARE(picture.image().pixel(pixelAt(2, 200, 50, 250)), Red);
}

void TestIntake::everySweepAfterTheFirstStoresOneByteFewer_data()
{
    QTest::addColumn<int>("xSpan");
    for (int span : {50, 200, 400, 800, 1600, 3200})
        QTest::addRow("%d", span) << span;
}

void TestIntake::everySweepAfterTheFirstStoresOneByteFewer()
{
    QFETCH(int, xSpan);
    ScopeState s = startedState();
    s.xSpan = qint16(xSpan);
    PictureBox picture;
    // Feed one byte at a time and watch where each one lands.
    QList<int> wraps;
    for (int i = 0; i < 3 * xSpan; ++i) {
        takeSamples(s, picture, bytesOf({i % 256}));
        if (s.sweepPos == 2 && s.samples[2] != i % 256)
            wraps << i;
    }
    QVERIFY(wraps.size() >= 2);
    QCOMPARE(wraps[0], xSpan / 2);                    // first sweep: xSpan/2 bytes
    QCOMPARE(wraps[1] - wraps[0] - 1, xSpan / 2 - 1); // later sweeps: one fewer
}

void TestIntake::emptyReadChangesNothing()
{
    ScopeState s = startedState();
    PictureBox picture(filledBackground(Grey));
    takeSamples(s, picture, bytesOf({10, 20, 30}));
    const ScopeState before = s;
    const QImage image = picture.image();
    const QPointF pen = picture.pen();
    int changes = 0;
    picture.setChangedHandler([&] { ++changes; });

    QVERIFY(takeSamples(s, picture, QByteArrayView()).isNull());
    QCOMPARE(s, before);
    QCOMPARE(picture.image(), image);
    QCOMPARE(picture.pen(), pen);
    QCOMPARE(changes, 0);
}

void TestIntake::onlyReceiveEventsReadInput_data()
{
    QTest::addColumn<int>("commEvent");
    QTest::addColumn<bool>("reads");
    QTest::newRow("receive") << 2 << true;
    QTest::newRow("send") << 1 << false;
    QTest::newRow("cts") << 3 << false;
    QTest::newRow("dsr") << 4 << false;
    QTest::newRow("cd") << 5 << false;
    QTest::newRow("ring") << 6 << false;
    QTest::newRow("none") << 0 << false;
    QTest::newRow("error code") << 1008 << false;
}

void TestIntake::onlyReceiveEventsReadInput()
{
    QFETCH(int, commEvent);
    QFETCH(bool, reads);
    ScopeState s = startedState();
    PictureBox picture(filledBackground(Grey));
    int readCount = 0;
    const QString text = onComm(s, picture, commEvent, [&] {
        ++readCount;
        return bytesOf({42});
    });
    QCOMPARE(readCount, reads ? 1 : 0);
    QCOMPARE(text.isNull(), !reads);
    QCOMPARE(s.sweepPos, qint16(reads ? 2 : 0));
    QCOMPARE(picture.image() == filledBackground(Grey), !reads);
}

void TestIntake::narrowerSpanEndsTheSweepAtTheNextByte()
{
    ScopeState s = startedState();
    s.xSpan = 800;
    PictureBox picture(filledBackground(Grey));
    takeSamples(s, picture, QByteArray(300, char(60)));
    QCOMPARE(s.sweepPos, qint16(600));
    s.xSpan = 200; // a narrower time base chosen mid-sweep
    takeSamples(s, picture, bytesOf({90}));
    QCOMPARE(s.sweepPos, qint16(2));
    QCOMPARE(s.samples[598], qint16(60));
    QCOMPARE(s.samples[600], qint16(0)); // the byte was dropped, not stored
    QCOMPARE(picture.image(), filledBackground(Grey));
    takeSamples(s, picture, bytesOf({90}));
    QCOMPARE(s.samples[2], qint16(90));
    QCOMPARE(s.samples[1], qint16(75));
    QCOMPARE(picture.image().pixel(pixelAt(2, 90, 200, 250)), Red);
}

void TestIntake::samplesAboveTheSpanAreStoredAndClipped()
{
    ScopeState s = startedState();
    s.ySpan = 150;
    PictureBox picture(filledBackground(Grey));
    takeSamples(s, picture, bytesOf({100, 200, 255, 100}));
    QCOMPARE(s.samples[2], qint16(200));
    QCOMPARE(s.samples[3], qint16(228));
    QCOMPARE(s.samples[4], qint16(255));
    // The segments reach the top row and go no further.
    int topRow = 0;
    for (int x = 0; x < PictureBox::Width; ++x)
        topRow += picture.image().pixel(x, 0) == Red;
    QVERIFY(topRow >= 1);
    QCOMPARE(picture.pen(), QPointF(6, 100));
}

// The intake skips work that cannot be seen; the result must be that of the
// byte-by-byte procedure in every detail: state, text and every pixel.
void TestIntake::matchesTheBytewiseProcedure()
{
    const int xSpans[] = {50, 200, 400, 800, 1600, 3200};
    const int ySpans[] = {150, 250, 300};
    for (quint32 seed = 1; seed <= 40; ++seed) {
        QRandomGenerator random(seed);
        ScopeState fast = startedState();
        ScopeState literal = startedState();
        PictureBox fastPicture(filledBackground(Grey));
        PictureBox literalPicture(filledBackground(Grey));
        QString fastText;
        QString literalText;
        for (int notification = 0; notification < 60; ++notification) {
            if (random.bounded(4) == 0) {
                fast.xSpan = literal.xSpan = qint16(xSpans[random.bounded(6)]);
                fast.ySpan = literal.ySpan = qint16(ySpans[random.bounded(3)]);
            }
            if (random.bounded(20) == 0) { // a connect restarts the sweep
                fast.sweepPos = literal.sweepPos = 0;
            }
            QByteArray bytes(random.bounded(751), Qt::Uninitialized);
            const bool smooth = random.bounded(2);
            for (qsizetype i = 0; i < bytes.size(); ++i)
                bytes[i] = char(smooth ? 128 + 100 * std::sin((notification * 750 + i) / 9.0)
                                       : random.bounded(256));
            const QString f = takeSamples(fast, fastPicture, bytes);
            const QString l = literalTakeSamples(literal, literalPicture, bytes);
            if (!f.isNull())
                fastText = f;
            if (!l.isNull())
                literalText = l;
            const QByteArray where = "seed " + QByteArray::number(seed) + " notification "
                    + QByteArray::number(notification);
            QVERIFY2(fast == literal, where);
            QVERIFY2(fastText == literalText, where);
            QVERIFY2(fastPicture.image() == literalPicture.image(), where);
            QVERIFY2(fastPicture.pen() == literalPicture.pen(), where);
        }
    }
}

QTEST_APPLESS_MAIN(TestIntake)
#include "tst_intake.moc"
