// Zooming and panning a stopped screen on a real window: Ctrl+wheel over
// the plot keeps the byte under the mouse, Ctrl++ and Ctrl+- the byte under
// the cursor, the middle button and Ctrl+Left/Right move the bytes, none of
// it past the time bases or the bytes looked back over, nothing while
// sampling, and on the stopped live screen the wheel is the option's click.

#include "devicewindow.h"
#include "display/plotsurface.h"
#include "support/literalscreens.h"
#include "support/ownsettings.h"

#include <QFile>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>

#include <algorithm>

namespace {

// Bytes in no order: a screen swept from another byte than the one meant
// holds other values.
QByteArray scrambled(int count)
{
    QByteArray bytes;
    quint32 seed = 2027;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes.append(char(quint8(seed >> 16)));
    }
    return bytes;
}

// A wheel over a column of the plot: a positive angle turns it away.
void wheel(PlotView *picture, int column, int angle, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
{
    const QPoint at = atColumn(column);
    QWheelEvent event(at, picture->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(picture, &event);
}

// The middle button pressed at one column, moved to another and let go.
void middleDrag(PlotView *picture, int from, int to)
{
    const auto send = [picture](QEvent::Type type, int column, Qt::MouseButton button, Qt::MouseButtons buttons) {
        const QPointF at = atColumn(column);
        QMouseEvent event(type, at, picture->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(picture, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::MiddleButton, Qt::MiddleButton);
    send(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::MiddleButton);
    send(QEvent::MouseMove, to, Qt::NoButton, Qt::MiddleButton);
    send(QEvent::MouseButtonRelease, to, Qt::MiddleButton, Qt::NoButton);
}

struct ZoomWindow : ShownForm
{
    // Stopped on the time base of option, the bytes in the history or in
    // a recording, a screen looked back at: the first, or one in the middle.
    bool lookBack(bool recorded, int optionNumber, const QByteArray &signal, bool middle)
    {
        bytes = signal;
        option(optionNumber)->setChecked(true);
        if (recorded) {
            const QString path = dir.filePath(QStringLiteral("zoom.raw"));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                return false;
            file.close();
            if (!form.openRecording(path))
                return false;
            if (middle)
                form.session().showScreen(form.session().screenCount() / 2);
        } else {
            storeSweep(bytes);
            form.session().showScreen(middle ? form.session().screenCount() / 2 : 0);
        }
        return form.session().isBrowsing();
    }

    int span() { return form.session().settings().xSpan; }

    // The byte stored at a position of the screen shown: its first byte
    // where its sweep started, each next two positions on.
    qint64 byteAt(int position)
    {
        const int even = position & ~1;
        const int from = even - sweep().sweepStart();
        return form.session().shownFirstByte() + (from >= 0 ? from / 2 : -((1 - from) / 2));
    }

    // The screen shown wrote this position (the plot's right edge and, after
    // a full sweep, its left are an earlier sweep's).
    bool written(int position)
    {
        const TraceRange range = sweep().writtenPositions();
        return position >= range.first && position <= range.last;
    }

    // That byte is the one stored there.
    bool storedAt(int position)
    {
        const qint64 byte = byteAt(position);
        return byte >= 0 && byte < bytes.size() && sweep().valueAt(position & ~1) == quint8(bytes[byte]);
    }

    // The first byte the bounds let a screen of this span begin with.
    qint64 bounded(qint64 first, int span) const
    {
        return std::clamp<qint64>(first, 0, std::max<qint64>(0, bytes.size() - span / 2));
    }

    // The screen is the one a free sweep draws from first on, as the
    // per-byte procedure draws it on a bare plot.
    bool showsFreeScreenFrom(qint64 first)
    {
        if (form.session().shownFirstByte() != first)
            return false;
        Sweep settings;
        settings.setXSpan(span());
        settings.setYSpan(sweep().ySpan());
        const LiteralScreens literal = literalScreens(bytes.mid(first, span() / 2), settings, {0}, bare);
        return picture() == literal.pictures.at(0);
    }

    QString status() const { return label1->text(); }
    // The status names the screen shown, of all of them.
    bool statusNamesTheScreen()
    {
        static const QRegularExpression form1(QStringLiteral("^第 (\\d+) 屏，共 (\\d+) 屏，"));
        const QRegularExpressionMatch where = form1.match(status());
        return where.hasMatch() && where.captured(1).toInt() == form.session().shownScreen() + 1
                && where.captured(2).toInt() == form.session().screenCount();
    }

    // The zoom's keys go with Ctrl.
    void key(int keyCode, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
    {
        ShownForm::key(keyCode, modifiers);
    }

    QByteArray bytes;
    QTemporaryDir dir;
};

} // namespace

class TestStoppedZoom : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void wheelKeepsTheByteUnderTheMouse_data();
    void wheelKeepsTheByteUnderTheMouse();
    void keysZoomAroundTheCursor_data();
    void keysZoomAroundTheCursor();
    void pans_data();
    void pans();
    void noTimeBaseBeyondTheLast_data();
    void noTimeBaseBeyondTheLast();
    void nothingWhileSampling();
    void onTheLiveScreenTheWheelIsTheClick_data();
    void onTheLiveScreenTheWheelIsTheClick();
    void theKeysAreNoShortcut();

private:
    QTemporaryDir m_config;
};

void TestStoppedZoom::initTestCase()
{
    useSettingsIn(m_config.path());
    QVERIFY(m_config.isValid());
}

void TestStoppedZoom::cleanup()
{
    QSettings().clear();
}

void TestStoppedZoom::wheelKeepsTheByteUnderTheMouse_data()
{
    QTest::addColumn<bool>("recorded");
    QTest::addColumn<int>("option");
    QTest::addColumn<bool>("middle");  // a screen in the middle, else the first
    QTest::addColumn<bool>("rising");  // screens of a rising edge, else free running
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("angle");    // positive: away, a shorter time base
    QTest::addColumn<int>("expected"); // the span then

    QTest::newRow("recording, 8ms, centre, away") << true << 1 << true << false << 198 << 120 << 200;
    QTest::newRow("recording, 8ms, centre, towards") << true << 1 << true << false << 198 << -120 << 800;
    QTest::newRow("recording, 16ms, left edge, away") << true << 2 << true << false << 0 << 120 << 400;
    QTest::newRow("recording, 16ms, right edge, towards") << true << 2 << true << false << 396 << -120 << 1600;
    QTest::newRow("recording, 4ms, a third, away to 1ms") << true << 3 << true << false << 131 << 120 << 50;
    QTest::newRow("recording, 32ms, odd column, towards 64ms") << true << 15 << true << false << 277 << -120 << 3200;
    QTest::newRow("history, 8ms, centre, away") << false << 1 << true << false << 198 << 120 << 200;
    QTest::newRow("history, 1ms, near the right, towards") << false << 14 << true << false << 350 << -120 << 200;
    QTest::newRow("history of a trigger, 8ms, away") << false << 1 << true << true << 250 << 120 << 200;
    QTest::newRow("recording of a trigger, 16ms, towards") << true << 2 << true << true << 60 << -120 << 1600;
    // The first byte bounds it: the screen begins there.
    QTest::newRow("first screen, right edge, towards") << true << 1 << false << false << 396 << -120 << 800;
    QTest::newRow("first screen, centre, away") << true << 1 << false << false << 198 << 120 << 200;
    // Two half notches of a fine wheel make one step.
    QTest::newRow("a fine wheel") << true << 1 << true << false << 198 << 60 << 200;
}

void TestStoppedZoom::wheelKeepsTheByteUnderTheMouse()
{
    QFETCH(bool, recorded);
    QFETCH(int, option);
    QFETCH(bool, middle);
    QFETCH(bool, rising);
    QFETCH(int, column);
    QFETCH(int, angle);
    QFETCH(int, expected);
    ZoomWindow w;
    QVERIFY(w.exposed);
    if (rising) {
        // A square wave under the noise, so that screens begin at its edges.
        QVERIFY(chooseFromContextMenu(w.picture1, utf8Text(caption::RisingEdge)));
    }
    QByteArray bytes = scrambled(30000);
    if (rising) {
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char(quint8((i / 700) % 2 ? 200 + quint8(bytes[i]) % 40 : quint8(bytes[i]) % 40));
    }
    QVERIFY(w.lookBack(recorded, option, bytes, middle));
    const int span = w.span();
    const int position = positionAtColumn(column, span);
    const qint64 byte = w.byteAt(position);
    QVERIFY(!w.written(position) || w.storedAt(position));

    QSignalSpy changed(&w.form.session(), &CaptureSession::screenChanged);
    wheel(w.picture1, column, angle);
    if (std::abs(angle) < 120)
        wheel(w.picture1, column, angle);
    QCOMPARE(w.span(), expected);
    QVERIFY(w.option(optionOfSpan(expected))->isChecked());
    QVERIFY(w.form.session().isBrowsing());
    QVERIFY(changed.count() > 0);
    // As the click leaves it, the cursor at 0.
    QCOMPARE(w.hScroll2->value(), 0);
    const int now = positionAtColumn(column, expected);
    const qint64 first = w.bounded(byte - (now & ~1) / 2, expected);
    QVERIFY(w.showsFreeScreenFrom(first));
    if (first == byte - (now & ~1) / 2)
        QCOMPARE(w.byteAt(now), byte);
    else
        QCOMPARE(first, qint64(0));
    QVERIFY(!w.written(now) || w.storedAt(now));
    QVERIFY2(w.statusNamesTheScreen(), qPrintable(w.status()));
    // PageDown goes on from the screen that holds it.
    const int shown = w.form.session().shownScreen();
    w.key(Qt::Key_PageDown, Qt::NoModifier);
    QCOMPARE(w.form.session().shownScreen(), std::min(shown + 1, w.form.session().screenCount() - 1));
}

void TestStoppedZoom::keysZoomAroundTheCursor_data()
{
    QTest::addColumn<int>("option");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("expected");
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    QTest::newRow("Ctrl++ at 8ms") << 1 << 150 << int(Qt::Key_Plus) << (ctrl | Qt::ShiftModifier) << 200;
    QTest::newRow("Ctrl+= at 8ms") << 1 << 333 << int(Qt::Key_Equal) << ctrl << 200;
    QTest::newRow("keypad + at 64ms") << 16 << 2999 << int(Qt::Key_Plus) << (ctrl | Qt::KeypadModifier) << 1600;
    QTest::newRow("Ctrl+- at 8ms") << 1 << 21 << int(Qt::Key_Minus) << ctrl << 800;
    QTest::newRow("Ctrl+- at 1ms") << 14 << 40 << int(Qt::Key_Minus) << ctrl << 200;
    QTest::newRow("Ctrl+- with the cursor at 0") << 2 << 0 << int(Qt::Key_Minus) << ctrl << 1600;
}

void TestStoppedZoom::keysZoomAroundTheCursor()
{
    QFETCH(int, option);
    QFETCH(int, cursor);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, expected);
    ZoomWindow w;
    QVERIFY(w.exposed);
    QVERIFY(w.lookBack(true, option, scrambled(40000), true));
    w.hScroll2->setValue(cursor);
    const int span = w.span();
    const qint64 byte = w.byteAt(cursor);
    QVERIFY(!w.written(cursor) || w.storedAt(cursor));

    w.key(key, modifiers);
    QCOMPARE(w.span(), expected);
    QVERIFY(w.option(optionOfSpan(expected))->isChecked());
    // The cursor stays where it stood on the plot, on its byte.
    const int now = int(std::lround(double(cursor) * expected / span));
    QCOMPARE(w.hScroll2->value(), now);
    QCOMPARE(w.byteAt(now), byte);
    QVERIFY(!w.written(now) || w.storedAt(now));
    QCOMPARE(w.form.session().shownFirstByte(), byte - (now & ~1) / 2);
    QCOMPARE(w.sweep().sweepStart(), 0);
    QVERIFY2(w.statusNamesTheScreen(), qPrintable(w.status()));
}

void TestStoppedZoom::pans_data()
{
    QTest::addColumn<int>("option");
    QTest::addColumn<bool>("middle");
    QTest::addColumn<QString>("how"); // a middle drag by columns, or a key
    QTest::addColumn<int>("columns");
    QTest::addColumn<qint64>("moved"); // bytes the screen's first byte moves by; the bounds stop it
    // 396 columns are the span: at 8ms 200 bytes, a column half a byte.
    QTest::newRow("drag right at 8ms") << 1 << true << "drag" << 99 << qint64(-50);
    QTest::newRow("drag left at 8ms") << 1 << true << "drag" << -198 << qint64(100);
    QTest::newRow("drag a column at 64ms") << 16 << true << "drag" << -1 << qint64(4);
    QTest::newRow("drag at 1ms") << 14 << true << "drag" << -120 << qint64(8);
    QTest::newRow("Ctrl+Right at 8ms") << 1 << true << "right" << 0 << qint64(25);
    QTest::newRow("Ctrl+Left at 8ms") << 1 << true << "left" << 0 << qint64(-25);
    QTest::newRow("Ctrl+Right at 1ms") << 14 << true << "right" << 0 << qint64(3);
    QTest::newRow("Ctrl+Left at 64ms") << 16 << true << "left" << 0 << qint64(-200);
    // From the first screen: no earlier byte.
    QTest::newRow("drag right on the first screen") << 1 << false << "drag" << 150 << qint64(-76);
    QTest::newRow("Ctrl+Left on the first screen") << 1 << false << "left" << 0 << qint64(-25);
    // Far to the left: the last byte at the right edge at the latest.
    QTest::newRow("drag far left at 64ms") << 16 << true << "drag" << -396 * 9 << qint64(1600 * 9);
}

void TestStoppedZoom::pans()
{
    QFETCH(int, option);
    QFETCH(bool, middle);
    QFETCH(QString, how);
    QFETCH(int, columns);
    QFETCH(qint64, moved);
    ZoomWindow w;
    QVERIFY(w.exposed);
    // Short enough that a far drag reaches its end.
    QVERIFY(w.lookBack(true, option, scrambled(12000), middle));
    w.hScroll2->setValue(40);
    const qint64 atZero = w.byteAt(0);
    const QImage before = w.picture().copy();

    if (how == QLatin1String("drag")) {
        const int from = columns > 0 ? 10 : 390;
        // A drag beyond the plot still moves by its columns.
        middleDrag(w.picture1, from, from + columns);
    } else {
        w.key(how == QLatin1String("left") ? Qt::Key_Left : Qt::Key_Right);
    }
    const qint64 first = w.bounded(atZero + moved, w.span());
    if (first == atZero) {
        // Nothing to move to: the screen stays as it was.
        QVERIFY(w.picture() == before);
        QCOMPARE(w.byteAt(0), atZero);
    } else {
        QCOMPARE(w.form.session().shownFirstByte(), first);
        QCOMPARE(w.byteAt(0), first);
        QVERIFY(w.storedAt(w.span() / 2));
        QVERIFY2(w.statusNamesTheScreen(), qPrintable(w.status()));
    }
    // The span stays, and the cursor where it was: Ctrl with the arrows is
    // not the cursor's.
    QVERIFY(w.option(option)->isChecked());
    QCOMPARE(w.hScroll2->value(), 40);
    QCOMPARE(w.sweep().xSpan(), w.span());
}

void TestStoppedZoom::noTimeBaseBeyondTheLast_data()
{
    QTest::addColumn<int>("option");
    QTest::addColumn<int>("angle");
    QTest::addColumn<int>("key");
    QTest::newRow("1ms, wheel away") << 14 << 120 << 0;
    QTest::newRow("1ms, Ctrl++") << 14 << 0 << int(Qt::Key_Plus);
    QTest::newRow("64ms, wheel towards") << 16 << -120 << 0;
    QTest::newRow("64ms, Ctrl+-") << 16 << 0 << int(Qt::Key_Minus);
}

void TestStoppedZoom::noTimeBaseBeyondTheLast()
{
    QFETCH(int, option);
    QFETCH(int, angle);
    QFETCH(int, key);
    ZoomWindow w;
    QVERIFY(w.exposed);
    QVERIFY(w.lookBack(true, option, scrambled(20000), true));
    const QImage before = w.picture().copy();
    const qint64 first = w.form.session().shownFirstByte();
    const int span = w.span();
    QSignalSpy changed(&w.form.session(), &CaptureSession::screenChanged);
    if (angle != 0)
        wheel(w.picture1, 200, angle);
    else
        w.key(key);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(w.span(), span);
    QVERIFY(w.option(option)->isChecked());
    QCOMPARE(w.form.session().shownFirstByte(), first);
    QVERIFY(w.picture() == before);
}

void TestStoppedZoom::nothingWhileSampling()
{
    DeviceWindow w;
    QVERIFY(w.exposed);
    w.option(1)->setChecked(true);
    QVERIFY(w.connectAndStart());
    QVERIFY(w.feed(scrambled(3000)));
    QSignalSpy changed(&w.form.session(), &CaptureSession::screenChanged);
    QSignalSpy settings(&w.form.session(), &CaptureSession::settingsChanged);
    wheel(w.picture1, 200, 120);
    wheel(w.picture1, 200, -120);
    w.picture1->setFocus();
    for (Qt::Key key : {Qt::Key_Plus, Qt::Key_Minus, Qt::Key_Left, Qt::Key_Right})
        QTest::keyClick(w.picture1, key, Qt::ControlModifier);
    middleDrag(w.picture1, 100, 300);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(settings.count(), 0);
    QVERIFY(w.sampling());
    QVERIFY(w.option(1)->isChecked());
    QCOMPARE(w.form.session().settings().xSpan, 400);
    QVERIFY(!w.form.session().isBrowsing());
}

void TestStoppedZoom::onTheLiveScreenTheWheelIsTheClick_data()
{
    QTest::addColumn<int>("option");
    QTest::addColumn<int>("angle"); // 0: Ctrl++ and Ctrl+- instead
    QTest::addColumn<int>("clicked");
    QTest::newRow("8ms, away") << 1 << 120 << 3;
    QTest::newRow("8ms, towards") << 1 << -120 << 2;
    QTest::newRow("16ms, towards") << 2 << -120 << 15;
    QTest::newRow("4ms, away") << 3 << 120 << 14;
    QTest::newRow("32ms, towards") << 15 << -120 << 16;
    QTest::newRow("16ms, Ctrl+-") << 2 << 0 << 15;
    // From the start-up mark (4ms over the span of 8ms).
    QTest::newRow("start-up, away") << 13 << 120 << 3;
    QTest::newRow("start-up, towards") << 13 << -120 << 2;
}

void TestStoppedZoom::onTheLiveScreenTheWheelIsTheClick()
{
    QFETCH(int, option);
    QFETCH(int, angle);
    QFETCH(int, clicked);
    const QByteArray bytes = scrambled(2500);
    ZoomWindow wheeled;
    ZoomWindow byClick;
    QVERIFY(wheeled.exposed && byClick.exposed);
    for (ZoomWindow *w : {&wheeled, &byClick}) {
        w->option(option)->setChecked(true);
        w->storeSweep(bytes);
        w->hScroll2->setValue(77);
    }
    if (angle != 0)
        wheel(wheeled.picture1, 30, angle);
    else
        wheeled.key(Qt::Key_Minus);
    byClick.option(clicked)->click();
    QVERIFY(!wheeled.form.session().isBrowsing());
    QVERIFY(wheeled.option(clicked)->isChecked());
    QCOMPARE(wheeled.span(), byClick.span());
    QVERIFY(wheeled.picture() == byClick.picture());
    QVERIFY(wheeled.sweep() == byClick.sweep());
    QCOMPARE(wheeled.hScroll2->value(), byClick.hScroll2->value());
    QCOMPARE(wheeled.hScroll2->maximum(), byClick.hScroll2->maximum());
    QCOMPARE(wheeled.text6->text(), byClick.text6->text());
}

void TestStoppedZoom::theKeysAreNoShortcut()
{
    // No action of the window or of any control in it claims the plot's
    // zoom and pan keys, which would then never reach the plot.
    ZoomWindow w;
    QVERIFY(w.exposed);
    const QList<QKeySequence> keys{QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal),
                                   QKeySequence(Qt::CTRL | Qt::Key_Minus), QKeySequence(Qt::CTRL | Qt::Key_Left),
                                   QKeySequence(Qt::CTRL | Qt::Key_Right),
                                   QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Plus)};
    QList<QWidget *> widgets = w.form.findChildren<QWidget *>();
    widgets << &w.form;
    int shortcuts = 0;
    for (const QWidget *widget : widgets) {
        for (const QAction *action : widget->actions()) {
            shortcuts += int(action->shortcuts().size());
            for (const QKeySequence &key : keys)
                QVERIFY2(!action->shortcuts().contains(key), qPrintable(action->text() + QLatin1Char(' ') + key.toString()));
        }
    }
    // The window's own shortcuts were seen (Ctrl+S, Ctrl+E, Ctrl+O, Ctrl+End, PageUp, PageDown, Ctrl+F).
    QVERIFY(shortcuts >= 7);
    // And a key the plot takes leaves the cursor where it is.
    QVERIFY(w.lookBack(true, 1, scrambled(20000), true));
    w.hScroll2->setValue(100);
    w.key(Qt::Key_Right);
    QCOMPARE(w.hScroll2->value(), 100);
    w.key(Qt::Key_Right, Qt::NoModifier);
    QCOMPARE(w.hScroll2->value(), 101);
}

QTEST_MAIN(TestStoppedZoom)
#include "tst_stoppedzoom.moc"
