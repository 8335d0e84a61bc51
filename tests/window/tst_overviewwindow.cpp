// The overview window on a real main window: opening it, its envelope
// against the bytes column by column, a click or drag showing the screen
// there, zoom, pan and Home, the marks, following the history while
// sampling, and saving its picture and its envelope.
#include "formfixture.h"
#include "sidewindowfixture.h"
#include "history/screenindex.h"
#include "window/overviewwindow.h"

#include <QFile>
#include <QImageReader>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <cmath>
#include <random>
#include <set>

namespace {

using Signal = QByteArray (*)(int count);

// Values run from 28 to 228, so the cast to quint8 never wraps. One cycle takes 4801 bytes.
QByteArray sine(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    for (int i = 0; i < count; ++i)
        bytes[i] = char(quint8(std::lround(128 + 100 * std::sin(2 * M_PI * i / 4801.0))));
    return bytes;
}

// Blocks of 2500 bytes, 40 first and then 200: bytes 0 to 2499 are 40, 2500 to 4999 are 200. Where
// char is signed, 200 is stored as a negative value, so readers must go through quint8.
QByteArray square(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    for (int i = 0; i < count; ++i)
        bytes[i] = char((i / 2500) % 2 ? 200 : 40);
    return bytes;
}

// Bytes from 60 to 159. The seed is fixed, so a second call with the same count gives the same
// bytes; wheelZoomsAroundTheMouse relies on this when it makes the expected columns from a fresh
// call.
QByteArray noise(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    std::mt19937 random(5);
    for (int i = 0; i < count; ++i)
        bytes[i] = char(quint8(60 + random() % 100));
    return bytes;
}

// Flat, with one-byte glitches that a column must not lose.
QByteArray glitches(int count)
{
    QByteArray bytes(count, char(120));
    // The step is odd, so the positions alternate between even and odd: 1234 gets 2, 34565 gets
    // 250, 67896 gets 2 again. Both the least and the greatest of a column are thus put to the
    // test.
    for (int i = 1234; i < count; i += 33331)
        bytes[i] = char(i % 2 ? 250 : 2);
    return bytes;
}

// Rises from 0 to 254 over the whole count, whatever its length. The product is taken in long
// long, since i * 255 would overflow an int from about 8.4 million bytes on.
QByteArray ramp(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    for (int i = 0; i < count; ++i)
        bytes[i] = char(quint8(i * 255LL / count));
    return bytes;
}

// True only if the file opened and write took all the bytes. An earlier file of that name is
// truncated first.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened gives the same empty array as an empty file, so a caller sees the
// failure only in the comparison that follows.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The first byte of column x of count over first to before last, worked out
// here from the bytes' spread, not asked of the window.
qint64 columnStart(qint64 first, qint64 last, int count, int x)
{
    // Multiplied before dividing, so the rounding does not add up and each column ends where the
    // next starts; x equal to count gives last. Ten bytes over four columns start at 0, 2, 5 and
    // 7, and end at 10.
    return first + (last - first) * x / count;
}

// Starts inside out, with the least above the greatest, so that the first byte read replaces both.
struct ColumnRange
{
    int min = 255;
    int max = 0;
};

// Each column's least and greatest byte, read one by one.
std::vector<ColumnRange> columnsOf(const QByteArray &bytes, qint64 offset0, qint64 first, qint64 last, int count)
{
    std::vector<ColumnRange> columns(static_cast<std::size_t>(count));
    for (int x = 0; x < count; ++x) {
        const qint64 a = columnStart(first, last, count, x);
        // With fewer bytes than columns a column can start and end at the same byte. It then takes
        // that one byte, so no column is empty: with 300 bytes over 600 columns, columns 0 and 1
        // both show byte 0.
        const qint64 b = std::max(a + 1, columnStart(first, last, count, x + 1));
        for (qint64 at = a; at < b; ++at) {
            // Offsets count along the stream while bytes starts at offset0, hence the subtraction.
            // quint8 keeps values above 127 from being read as negative.
            const int v = quint8(bytes.at(at - offset0));
            columns[std::size_t(x)].min = std::min(columns[std::size_t(x)].min, v);
            columns[std::size_t(x)].max = std::max(columns[std::size_t(x)].max, v);
        }
    }
    return columns;
}

// Compared for equality with pixels of the picture, so the plot must draw the envelope and the
// marks in exactly these colours, without smoothing.
const QRgb EnvelopeColour = qRgb(0, 230, 0);
const QRgb MarkColour = qRgb(255, 200, 0);

// Puts bytes into the main window, either as a recording or as history, and opens the overview
// over them. Its mouse and wheel helpers take column numbers, so the tests do not depend on where
// the plot lies in the view.
struct OverviewFixture : ShownForm
{
    // The bytes as a recording on disk, opened.
    bool openRecording(const QByteArray &bytes)
    {
        const QString path = dir.filePath(QStringLiteral("signal.raw"));
        return writeFile(path, bytes) && form.openRecording(path);
    }
    // The bytes received while sampling, with no device, in the line's
    // pieces; then stopped.
    void receive(const QByteArray &bytes)
    {
        // Starting again keeps what the history already holds: catchesUpWhenOpenedAgain calls this
        // twice, with 40000 and 20000 bytes, and expects the end at 60000. The last piece may be
        // shorter than 750 bytes.
        CaptureSession &session = form.session();
        session.startSampling();
        for (qsizetype at = 0; at < bytes.size(); at += 750)
            session.take(bytes.mid(at, 750));
        session.stopSampling();
    }
    // The bytes opened as a recording, and the window over them.
    OverviewWindow *openOver(const QByteArray &bytes) { return openRecording(bytes) ? open() : nullptr; }
    // Opened by Ctrl+H, its index built.
    OverviewWindow *open()
    {
        // A window's shortcut works in the active window.
        form.activateWindow();
        // A null result stands for a failure at any step, so callers check it with QVERIFY before
        // going on.
        if (!QTest::qWaitForWindowActive(&form))
            return nullptr;
        OverviewWindow *o = openByKey<OverviewWindow>(*this, Qt::Key_H);
        // The order matters: first the window is on screen, then its index is waited for with
        // events still running. A caller can therefore compare the picture and the CSV at once,
        // without a wait of its own.
        if (!o || !QTest::qWaitForWindowExposed(o) || !QTest::qWaitFor([o] { return o->isIndexComplete(); }, ConditionDeadlineMs))
            return nullptr;
        return o;
    }
    // Mouse and key events go to this child widget and not to the window; the plot's coordinates
    // are used as the child's own.
    QWidget *view(OverviewWindow *o) { return o->findChild<OverviewView *>(); }
    // The pixel x of column x.
    QPoint at(OverviewWindow *o, int x) { return {o->plot().left() + x, (o->plot().top() + o->plot().bottom()) / 2}; }
    void wheel(OverviewWindow *o, int x, int notches)
    {
        const QPointF p = at(o, x);
        // 120 is one notch in Qt's angle units, eighths of a degree. Positive notches zoom in,
        // negative ones out.
        QWheelEvent event(p, view(o)->mapToGlobal(p), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // Delivered before sendEvent returns, so the new range can be read right after the call.
        QApplication::sendEvent(view(o), &event);
    }
    // The screen that holds this byte, found by an index of its own.
    int screenHolding(qint64 byte)
    {
        // Built from the same bytes and settings as the session's screens, but apart from the
        // session, so that the expected number is not taken from the code under test. It must be
        // extended over all the bytes before it is asked.
        CaptureSession &s = form.session();
        ScreenIndex index(s.browsedBytes(), s.settings());
        index.extendAll();
        return index.screenHolding(byte);
    }

    // A member of the derived struct, so the folder and its files are removed before the base's
    // members are destroyed.
    QTemporaryDir dir;
};

} // namespace

// Qt Test runs a slot ending in _data first, then the slot of the same name once for each row of
// the table. Every test here makes its own fixture, so no history, recording or zoom carries over
// to the next one.
class TestOverviewWindow : public SideWindowTest
{
    Q_OBJECT

private slots:
    void opensOnceBesideTheMainWindow_data();
    void opensOnceBesideTheMainWindow();
    void envelopeIsEachColumnsLeastAndGreatest_data();
    void envelopeIsEachColumnsLeastAndGreatest();
    void clickShowsTheScreenThere_data();
    void clickShowsTheScreenThere();
    void dragMovesTheScreen();
    void wheelZoomsAroundTheMouse_data();
    void wheelZoomsAroundTheMouse();
    void zoomStopsAtOneScreen();
    void middleDragPans();
    void homeShowsAll_data();
    void homeShowsAll();
    void bandMarksTheScreenShown();
    void marksStandOverTheirColumns();
    void followsTheHistoryWhileSampling();
    void keepsUpAsTheHistoryWraps();
    void catchesUpWhenOpenedAgain();
    void savesPictureAndEnvelope_data();
    void savesPictureAndEnvelope();
    void savesFromItsMenu();
    void closesWithTheMainWindow();
};

void TestOverviewWindow::opensOnceBesideTheMainWindow_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("from the plot's menu") << false;
    QTest::newRow("Ctrl+H from a line edit") << true;
}

void TestOverviewWindow::opensOnceBesideTheMainWindow()
{
    QFETCH(bool, byKey);
    OverviewFixture f;
    QVERIFY(f.exposed);
    // The second round asks for the window while it is already open.
    for (int i = 0; i < 2; ++i)
        QVERIFY(byKey ? openByKey<OverviewWindow>(f, Qt::Key_H) : openFromMenu<OverviewWindow>(f, caption::OverviewEntry));
    OverviewWindow *o = shownWindows<OverviewWindow>().first();
    QCOMPARE(o->windowTitle(), utf8Text(caption::OverviewTitle));
    QVERIFY(!o->isModal());
    QVERIFY(QTest::qWaitForWindowExposed(o));
    QVERIFY(!o->frameGeometry().intersects(f.form.frameGeometry()));
}

void TestOverviewWindow::envelopeIsEachColumnsLeastAndGreatest_data()
{
    QTest::addColumn<Signal>("signal");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("recording");
    // The array is called signals_ because Qt defines signals as a macro.
    const struct
    {
        const char *name;
        Signal signal;
        int count;
    } signals_[] = {{"sine", sine, 400000},    {"square", square, 250000},     {"noise", noise, 300000},
                    {"glitches", glitches, 1000000}, {"ramp", ramp, 123457}, {"fewer bytes than columns", noise, 300}};
    // Each signal is tried twice, as a recording read from disk and as bytes received into the
    // history, since the window reads both through the same ByteSource.
    for (const auto &s : signals_) {
        QTest::addRow("%s, recording", s.name) << s.signal << s.count << true;
        QTest::addRow("%s, history", s.name) << s.signal << s.count << false;
    }
    // More than the history holds: it shows the last ten minutes' worth.
    QTest::newRow("glitches, history wrapped") << Signal(glitches) << int(History::DefaultCapacity + 300000) << false;
}

void TestOverviewWindow::envelopeIsEachColumnsLeastAndGreatest()
{
    QFETCH(Signal, signal);
    QFETCH(int, count);
    QFETCH(bool, recording);
    OverviewFixture f;
    const QByteArray bytes = signal(count);
    if (recording)
        QVERIFY(f.openRecording(bytes));
    else
        f.receive(bytes);
    OverviewWindow *o = f.open();
    QVERIFY(o);
    // Taken after the window is open. For a history that has wrapped, begin() is no longer the
    // first byte received, and the columns must be spread over what is still held.
    const ByteSource &source = f.form.session().browsedBytes();
    const qint64 offset0 = recording ? 0 : source.end() - count; // the stream's offset of bytes[0]
    const qint64 first = source.begin();
    const qint64 last = source.end();
    // For a recording this checks that the source ends at the file's size; for the history it
    // follows from how offset0 is worked out.
    QCOMPARE(last - offset0, qint64(count));
    const int columns = o->plot().columns();
    const std::vector<ColumnRange> expected = columnsOf(bytes, offset0, first, last, columns);

    // The envelope as data: one row a column.
    const QList<QByteArray> rows = o->csv().trimmed().split('\n');
    QCOMPARE(rows.first(), QByteArray("time,min_v,max_v"));
    QCOMPARE(rows.size(), columns + 1);
    for (int x = 0; x < columns; ++x) {
        const QList<QByteArray> cells = rows.at(x + 1).split(',');
        QCOMPARE(cells.size(), 3);
        // Byte 255 is 5 V, written with three decimals: 120 becomes 2.353 and 250 becomes 4.902.
        QCOMPARE(cells.at(1), QByteArray::number(expected[std::size_t(x)].min * 5.0 / 255, 'f', 3));
        QCOMPARE(cells.at(2), QByteArray::number(expected[std::size_t(x)].max * 5.0 / 255, 'f', 3));
    }
    // And as drawn: a line from the least to the greatest, nothing beyond.
    const QImage picture = o->plot().picture();
    const OverviewPlot &plot = o->plot();
    // Byte 0 falls on the lowest row, bottom - 1, and 255 on top. Adding 127 before the division
    // rounds to the nearest row: with 300 rows between them, 128 gives (38400 + 127) / 255 = 151
    // rows up, where plain division would give 150.
    const auto row = [&plot](int v) { return plot.bottom() - 1 - (v * (plot.bottom() - 1 - plot.top()) + 127) / 255; };
    for (int x = 0; x < columns; ++x) {
        const ColumnRange &c = expected[std::size_t(x)];
        const int px = plot.left() + x;
        QCOMPARE(picture.pixel(px, row(c.max)), EnvelopeColour);
        QCOMPARE(picture.pixel(px, row(c.min)), EnvelopeColour);
        // The pixel above is looked at only while it lies inside the plot; a column reaching the
        // top has nothing to check there. The same goes for the bottom below.
        if (row(c.max) - 1 > plot.top())
            QVERIFY2(picture.pixel(px, row(c.max) - 1) != EnvelopeColour, qPrintable(QString::number(x)));
        if (row(c.min) + 1 < plot.bottom() - 1)
            QVERIFY2(picture.pixel(px, row(c.min) + 1) != EnvelopeColour, qPrintable(QString::number(x)));
    }
}

void TestOverviewWindow::clickShowsTheScreenThere_data()
{
    QTest::addColumn<double>("where"); // of the columns, from the left
    QTest::newRow("first column") << 0.0;
    QTest::newRow("a third in") << 0.33;
    QTest::newRow("the middle") << 0.5;
    QTest::newRow("last column") << 1.0;
}

void TestOverviewWindow::clickShowsTheScreenThere()
{
    QFETCH(double, where);
    OverviewFixture f;
    const QByteArray bytes = square(600000);
    OverviewWindow *o = f.openOver(bytes);
    QVERIFY(o);
    const int columns = o->plot().columns();
    // At 1.0 the product is the number of columns, one past the last, so it is held to the last
    // column.
    const int x = std::min(columns - 1, int(where * columns));
    const qint64 byte = columnStart(0, bytes.size(), columns, x);
    QTest::mouseClick(f.view(o), Qt::LeftButton, Qt::NoModifier, f.at(o, x));
    CaptureSession &session = f.form.session();
    QVERIFY(session.isBrowsing());
    QCOMPARE(session.shownScreen(), f.screenHolding(byte));
    // A screen number above 0 shows that the click moved something. Without this, a view stuck on
    // screen 0 would agree with an index that answered 0 for every byte.
    QVERIFY(session.shownScreen() > 0 || x == 0);
}

void TestOverviewWindow::dragMovesTheScreen()
{
    OverviewFixture f;
    OverviewWindow *o = f.openOver(sine(500000));
    QVERIFY(o);
    const int columns = o->plot().columns();
    QTest::mousePress(f.view(o), Qt::LeftButton, Qt::NoModifier, f.at(o, 10));
    CaptureSession &session = f.form.session();
    // The press alone already shows the screen there, before any move.
    QCOMPARE(session.shownScreen(), f.screenHolding(columnStart(0, 500000, columns, 10)));
    for (int x : {100, 250, 400}) {
        // Built by hand so that it carries the left button as held. In a move event the button
        // itself is NoButton and the held ones stand in the buttons argument.
        QMouseEvent move(QEvent::MouseMove, f.at(o, x), f.view(o)->mapToGlobal(f.at(o, x)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.view(o), &move);
        QCOMPARE(session.shownScreen(), f.screenHolding(columnStart(0, 500000, columns, x)));
    }
    QTest::mouseRelease(f.view(o), Qt::LeftButton, Qt::NoModifier, f.at(o, 400));
}

void TestOverviewWindow::wheelZoomsAroundTheMouse_data()
{
    QTest::addColumn<double>("where");
    QTest::addColumn<int>("notches");
    QTest::newRow("a notch at the left") << 0.05 << 1;
    QTest::newRow("a notch in the middle") << 0.5 << 1;
    QTest::newRow("three notches near the right") << 0.9 << 3;
    QTest::newRow("two notches a quarter in") << 0.25 << 2;
}

void TestOverviewWindow::wheelZoomsAroundTheMouse()
{
    QFETCH(double, where);
    QFETCH(int, notches);
    OverviewFixture f;
    const qint64 size = 800000;
    OverviewWindow *o = f.openOver(noise(int(size)));
    QVERIFY(o);
    const int columns = o->plot().columns();
    const int x = int(where * columns);
    // The byte at the start of the column under the mouse. Zooming must leave this same byte at
    // the start of the same column.
    const qint64 under = columnStart(0, size, columns, x);
    f.wheel(o, x, notches);
    const ByteColumns shown = o->shownColumns();
    QVERIFY(!o->showsAll());
    // Halved a notch, the byte under the mouse still under it.
    QVERIFY(std::abs(shown.span() - (size >> notches)) <= 1);
    // Exact, although the span above may be off by one: the rounding of the new range must not
    // shift the byte under the mouse.
    QCOMPARE(columnStart(shown.first, shown.last, columns, x), under);
    // What is drawn is the narrower run's columns.
    const std::vector<ColumnRange> expected = columnsOf(noise(int(size)), 0, shown.first, shown.last, columns);
    const QList<QByteArray> rows = o->csv().trimmed().split('\n');
    QCOMPARE(rows.size(), columns + 1);
    QCOMPARE(rows.at(x + 1).split(',').at(2), QByteArray::number(expected[std::size_t(x)].max * 5.0 / 255, 'f', 3));
    // Back out as far, around the same byte: everything again.
    f.wheel(o, x, -notches);
    // Zooming out ends at the whole range, and showsAll() must say so again, not just the span.
    QVERIFY(o->showsAll());
    QCOMPARE(o->shownColumns().span(), size);
}

void TestOverviewWindow::zoomStopsAtOneScreen()
{
    OverviewFixture f;
    f.option(16)->setChecked(true); // 64ms: 3200 positions, 1600 bytes a screen
    OverviewWindow *o = f.openOver(sine(300000));
    QVERIFY(o);
    // Two positions of the time axis go to one byte.
    const qint64 screen = f.form.session().settings().xSpan / 2;
    // Eight notches reach the limit: 300000 bytes halved seven times are about 2343, and once more
    // would be under 1600. The other twelve must change nothing.
    for (int i = 0; i < 20; ++i)
        f.wheel(o, 200, 1);
    QCOMPARE(o->shownColumns().span(), screen);
    f.wheel(o, 200, 1);
    QCOMPARE(o->shownColumns().span(), screen);
    // A single notch out takes effect at once, so the notches turned at the limit were not saved
    // up.
    f.wheel(o, 200, -1);
    QCOMPARE(o->shownColumns().span(), 2 * screen);
}

void TestOverviewWindow::middleDragPans()
{
    OverviewFixture f;
    const qint64 size = 1000000;
    OverviewWindow *o = f.openOver(ramp(int(size)));
    QVERIFY(o);
    const int columns = o->plot().columns();
    // Three notches leave an eighth, 125000 bytes, around the middle, with room to pan both ways.
    f.wheel(o, columns / 2, 3);
    const ByteColumns before = o->shownColumns();
    // Dragged left by 100 columns: later bytes come in from the right.
    QTest::mousePress(f.view(o), Qt::MiddleButton, Qt::NoModifier, f.at(o, 300));
    QMouseEvent move(QEvent::MouseMove, f.at(o, 200), f.view(o)->mapToGlobal(f.at(o, 200)), Qt::NoButton,
                     Qt::MiddleButton, Qt::NoModifier);
    QApplication::sendEvent(f.view(o), &move);
    QTest::mouseRelease(f.view(o), Qt::MiddleButton, Qt::NoModifier, f.at(o, 200));
    const ByteColumns after = o->shownColumns();
    QCOMPARE(after.span(), before.span());
    // The bytes move with the mouse, column for column: with 500 columns, 100 of them would be a
    // fifth of the span, 25000 bytes.
    QCOMPARE(after.first - before.first, before.span() * 100 / columns);
    // Panning never shows the screen elsewhere.
    QVERIFY(f.form.session().shownScreen() == 0);
    // Far past the end it stops at the last byte.
    for (int i = 0; i < 30; ++i) {
        // Each of these drags covers nearly a whole span, so a few reach the end and the rest push
        // against it.
        QTest::mousePress(f.view(o), Qt::MiddleButton, Qt::NoModifier, f.at(o, columns - 1));
        QMouseEvent far(QEvent::MouseMove, f.at(o, 0), f.view(o)->mapToGlobal(f.at(o, 0)), Qt::NoButton,
                        Qt::MiddleButton, Qt::NoModifier);
        QApplication::sendEvent(f.view(o), &far);
        QTest::mouseRelease(f.view(o), Qt::MiddleButton, Qt::NoModifier, f.at(o, 0));
    }
    QCOMPARE(o->shownColumns().last, size);
    // At the end the range is held in place, not cut short.
    QCOMPARE(o->shownColumns().span(), before.span());
}

void TestOverviewWindow::homeShowsAll_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("Home") << true;
    QTest::newRow("from its menu") << false;
}

void TestOverviewWindow::homeShowsAll()
{
    QFETCH(bool, byKey);
    OverviewFixture f;
    OverviewWindow *o = f.openOver(sine(400000));
    QVERIFY(o);
    f.wheel(o, 100, 4);
    QVERIFY(!o->showsAll());
    // A copy of the image, which stays as it was when the plot draws again.
    const QImage zoomed = o->plot().picture();
    if (byKey) {
        f.view(o)->setFocus();
        QTest::keyClick(f.view(o), Qt::Key_Home);
    } else {
        QVERIFY(chooseFromContextMenu(o, utf8Text(caption::OverviewShowAll)));
    }
    // Both ways must end in the same state, the whole recording from byte 0, and in a picture
    // drawn anew.
    QTRY_VERIFY(o->showsAll());
    QCOMPARE(o->shownColumns().first, qint64(0));
    QCOMPARE(o->shownColumns().last, qint64(400000));
    QVERIFY(o->plot().picture() != zoomed);
}

void TestOverviewWindow::bandMarksTheScreenShown()
{
    OverviewFixture f;
    const qint64 size = 200000;
    // All bytes are 10, so the envelope is a flat line near the bottom and the row examined
    // further up shows nothing but background or band.
    OverviewWindow *o = f.openOver(QByteArray(int(size), char(10)));
    QVERIFY(o);
    const int columns = o->plot().columns();
    const int x = 300;
    QTest::mouseClick(f.view(o), Qt::LeftButton, Qt::NoModifier, f.at(o, x));
    // The band's columns: those of the screen's bytes, above the flat line.
    const CaptureSession &session = f.form.session();
    const qint64 first = session.shownFirstByte();
    // The last byte of the screen itself, not the one after it.
    const qint64 last = first + session.settings().xSpan / 2 - 1;
    const QImage picture = o->plot().picture();
    const int y = o->plot().top() + 5;
    const auto inBand = [&picture, y, &o](int column) { return picture.pixel(o->plot().left() + column, y) != qRgb(0, 0, 0); };
    for (int c = 0; c < columns; ++c) {
        const qint64 a = columnStart(0, size, columns, c);
        const qint64 b = std::max(a + 1, columnStart(0, size, columns, c + 1));
        // A column runs from a to before b, the screen from first to last inclusive, and one
        // shared byte is enough. For a screen starting at byte 1000, a column ending before 1000
        // is outside the band, and one ending before 1001 is in it.
        const bool holdsScreen = a <= last && b > first;
        QCOMPARE(inBand(c), holdsScreen);
    }
}

void TestOverviewWindow::marksStandOverTheirColumns()
{
    OverviewFixture f;
    const qint64 size = 640000;
    OverviewWindow *o = f.openOver(glitches(int(size)));
    QVERIFY(o);
    const int columns = o->plot().columns();
    // The first and last byte test the outermost columns; 1234 and 34565 are where glitches() puts
    // its first two.
    const std::vector<qint64> offsets{0, 1234, 34565, 300001, size - 1};
    f.form.overview().setMarks(offsets);
    // A set, since two offsets may share a column and are then one mark in the picture. It is also
    // sorted, which the zoom below uses to take the second marked column.
    std::set<int> marked;
    for (qint64 offset : offsets) {
        int x = 0;
        // Finds the last column that starts at or before the offset, which is the one holding it.
        while (x + 1 < columns && columnStart(0, size, columns, x + 1) <= offset)
            ++x;
        marked.insert(x);
    }
    const QImage picture = o->plot().picture();
    const int y = o->plot().markTop() + 2;
    for (int x = 0; x < columns; ++x)
        QCOMPARE(picture.pixel(o->plot().left() + x, y) == MarkColour, marked.count(x) == 1);
    // Zoomed on the second one, it stays over its byte.
    f.wheel(o, *std::next(marked.begin()), 5);
    const ByteColumns shown = o->shownColumns();
    int x = 0;
    // The same search over the zoomed range, where the byte may fall in another column than
    // before.
    while (x + 1 < columns && columnStart(shown.first, shown.last, columns, x + 1) <= 1234)
        ++x;
    QCOMPARE(o->plot().picture().pixel(o->plot().left() + x, y), MarkColour);
    // Marks set before the window opens wait for it; a new recording drops them.
    QVERIFY(f.openRecording(sine(1000)));
    // The new recording needs an index of its own; the picture is checked once that is complete.
    QTRY_VERIFY(o->isIndexComplete());
    for (int c = 0; c < columns; ++c)
        QVERIFY(o->plot().picture().pixel(o->plot().left() + c, y) != MarkColour);
}

void TestOverviewWindow::followsTheHistoryWhileSampling()
{
    OverviewFixture f;
    f.receive(square(50000));
    OverviewWindow *o = f.open();
    QVERIFY(o);
    QCOMPARE(o->shownColumns().last, qint64(50000));
    CaptureSession &session = f.form.session();
    session.startSampling();
    const QImage before = o->plot().picture();
    session.take(QByteArray(30000, char(250)));
    // Not drawn for every block that comes, but at its own pace.
    QCOMPARE(o->plot().picture(), before);
    QTRY_COMPARE(o->shownColumns().last, qint64(80000));
    QTRY_VERIFY(o->isIndexComplete());
    const QList<QByteArray> rows = o->csv().trimmed().split('\n');
    // 250 * 5 / 255 is 4.902 V: the last column lies wholly within the new block.
    QCOMPARE(rows.last().split(',').at(2), QByteArray("4.902"));
    session.stopSampling();
}

void TestOverviewWindow::keepsUpAsTheHistoryWraps()
{
    OverviewFixture f;
    // Leaves 100000 bytes short of the capacity, so the 600000 that follow push out the oldest
    // ones while the window is open.
    const QByteArray first = noise(int(History::DefaultCapacity - 100000));
    f.receive(first);
    OverviewWindow *o = f.open();
    QVERIFY(o);
    // Half the ring again while it is open, taken as the picture follows.
    const QByteArray more = glitches(600000);
    CaptureSession &session = f.form.session();
    const History &history = session.history();
    session.startSampling();
    for (qsizetype at = 0; at < more.size(); at += 750) {
        session.take(more.mid(at, 750));
        // Waits after every 150 blocks, or 112500 bytes, so that the window's index takes in the
        // new bytes while the history still holds them. That makes five waits in the 800 blocks;
        // the last 50 are covered by the wait after the loop.
        if ((at / 750) % 150 == 149)
            QTRY_COMPARE(o->index()->knownEnd(history), history.end());
    }
    session.stopSampling();
    QTRY_VERIFY(o->isIndexComplete());
    QVERIFY(history.begin() > 0);
    const QByteArray all = first + more;
    // The stream offset of the first byte ever fed, which is older than what the history still
    // holds. The expected columns begin at history.begin(), so the bytes pushed out are not read.
    const qint64 offset0 = history.end() - all.size();
    const int columns = o->plot().columns();
    const std::vector<ColumnRange> expected = columnsOf(all, offset0, history.begin(), history.end(), columns);
    const QList<QByteArray> rows = o->csv().trimmed().split('\n');
    QCOMPARE(rows.size(), columns + 1);
    for (int x = 0; x < columns; ++x) {
        const QList<QByteArray> cells = rows.at(x + 1).split(',');
        QCOMPARE(cells.at(1), QByteArray::number(expected[std::size_t(x)].min * 5.0 / 255, 'f', 3));
        QCOMPARE(cells.at(2), QByteArray::number(expected[std::size_t(x)].max * 5.0 / 255, 'f', 3));
    }
    // Following a history that wraps must not make the index grow beyond the budget for its
    // capacity.
    QVERIFY(o->index()->memoryBytes() <= EnvelopeIndex::memoryBudget(History::DefaultCapacity));
}

void TestOverviewWindow::catchesUpWhenOpenedAgain()
{
    OverviewFixture f;
    f.receive(square(40000));
    OverviewWindow *o = f.open();
    QVERIFY(o);
    o->close();
    // Closed, it does nothing for what comes; opened again, it shows it.
    f.receive(QByteArray(20000, char(255)));
    // The index still ends where it did when the window closed, at 40000.
    QCOMPARE(o->index()->knownEnd(f.form.session().history()), qint64(40000));
    // The same window object comes back: closing hides it and keeps its index, and opening it
    // again brings that up to 60000.
    QCOMPARE(f.open(), o);
    QCOMPARE(o->shownColumns().last, qint64(60000));
    QCOMPARE(o->csv().trimmed().split('\n').last().split(',').at(2), QByteArray("5.000"));
}

void TestOverviewWindow::savesPictureAndEnvelope_data()
{
    QTest::addColumn<bool>("recording");
    QTest::addColumn<QString>("timeForm");
    QTest::addColumn<QString>("screen");
    // Columns of the history carry the clock time at which their bytes arrived; those of a
    // recording, below, carry seconds from its start.
    QTest::newRow("history") << false << QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d$")
                             << QStringLiteral("screen=live");
    QTest::newRow("recording") << true << QStringLiteral("^\\d+\\.\\d\\d\\d$") << QStringLiteral("screen=recording 0.000 s");
}

void TestOverviewWindow::savesPictureAndEnvelope()
{
    QFETCH(bool, recording);
    QFETCH(QString, timeForm);
    QFETCH(QString, screen);
    OverviewFixture f;
    const QByteArray bytes = sine(200000);
    if (recording)
        QVERIFY(f.openRecording(bytes));
    else
        f.receive(bytes);
    OverviewWindow *o = f.open();
    QVERIFY(o);
    QTemporaryDir out;
    const QString picturePath = out.filePath(QStringLiteral("overview.png"));
    const QString csvPath = out.filePath(QStringLiteral("overview.csv"));
    QVERIFY(o->savePictureTo(picturePath));
    QVERIFY(o->exportDataTo(csvPath));

    QImageReader reader(picturePath);
    // The format is asked for before the image is read, and comes from the file's contents.
    QCOMPARE(reader.format(), QByteArray("png"));
    const QImage saved = reader.read();
    QCOMPARE(saved.size(), o->plot().picture().size());
    // Images of different formats compare as unequal, so the one loaded is first brought to the
    // plot's format.
    QCOMPARE(saved.convertToFormat(QImage::Format_RGB32), o->plot().picture());
    QVERIFY(saved.text(QStringLiteral("Software")).startsWith(QStringLiteral("Quorvel ")));
    // The description has several lines, and one of them must be exactly this text.
    QVERIFY(saved.text(QStringLiteral("Description")).split('\n').contains(screen));
    QVERIFY(!saved.text(QStringLiteral("Creation Time")).isEmpty());

    const QList<QByteArray> rows = readFile(csvPath).trimmed().split('\n');
    QCOMPARE(rows.first(), QByteArray("time,min_v,max_v"));
    QCOMPARE(rows.size(), o->plot().columns() + 1);
    const QRegularExpression time(timeForm);
    const QRegularExpression volts(QStringLiteral("^\\d\\.\\d\\d\\d$"));
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const QList<QByteArray> cells = rows.at(i).split(',');
        QCOMPARE(cells.size(), 3);
        QVERIFY2(time.match(QString::fromLatin1(cells.at(0))).hasMatch(), cells.at(0).constData());
        QVERIFY(volts.match(QString::fromLatin1(cells.at(1))).hasMatch());
        // The least never exceeds the greatest; the values themselves are checked in
        // envelopeIsEachColumnsLeastAndGreatest.
        QVERIFY(cells.at(1).toDouble() <= cells.at(2).toDouble());
    }
    // A recording's times from its start: the first column's first byte, and
    // the last's at the time per sample.
    const CaptureSession &session = f.form.session();
    if (recording) {
        const int columns = o->plot().columns();
        QCOMPARE(rows.at(1).split(',').at(0), QByteArray("0.000"));
        // A column's time is that of its first byte: offset times milliseconds per sample, over
        // 1000. At 0.04 ms a sample, byte 150000 stands at 6.000 s.
        const double seconds = double(columnStart(0, bytes.size(), columns, columns - 1)) * session.sampleIntervalMs() / 1000;
        QCOMPARE(rows.last().split(',').at(0), QByteArray::number(seconds, 'f', 3));
    } else {
        // The oldest byte still held gives the first row's time, shown in local time.
        const qint64 firstArrival = session.history().arrivalOf(session.history().begin());
        QCOMPARE(QString::fromLatin1(rows.at(1).split(',').at(0)),
                 QDateTime::fromMSecsSinceEpoch(firstArrival).toString(QStringLiteral("HH:mm:ss.zzz")));
    }
}

void TestOverviewWindow::savesFromItsMenu()
{
    OverviewFixture f;
    OverviewWindow *o = f.openOver(sine(100000));
    QVERIFY(o);
    QTemporaryDir out;
    const QString picturePath = out.filePath(QStringLiteral("menu.png"));
    QVERIFY(saveFromMenu(o, caption::SavePicture, picturePath));
    QCOMPARE(QImage(picturePath).convertToFormat(QImage::Format_RGB32), o->plot().picture());
    const QString csvPath = out.filePath(QStringLiteral("menu.csv"));
    QVERIFY(saveFromMenu(o, caption::ExportData, csvPath));
    // Byte for byte the same as csv(). A recording does not grow, so nothing changes between
    // saving and comparing.
    QCOMPARE(readFile(csvPath), o->csv());
}

void TestOverviewWindow::closesWithTheMainWindow()
{
    OverviewFixture f;
    // Opened with nothing received: open() waits for a complete index, so an empty history must
    // count as complete.
    OverviewWindow *o = f.open();
    QVERIFY(o);
    f.form.close();
    // The window is still asked after the main one has closed, so closing must hide it without
    // deleting it.
    QTRY_VERIFY(!o->isVisible());
}

QTEST_MAIN(TestOverviewWindow)
#include "tst_overviewwindow.moc"
