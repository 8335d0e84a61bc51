// The cursors on a real window under the mouse and the keys: clicks and
// drags set the scroll bar, a second cursor with its differences in the
// status line, the keys, the tooltip under the pointer, and what sampling
// and the time base do to the second cursor.

#include "devicewindow.h"
#include "display/cursorreadout.h"
#include "display/tracepainter.h"
#include "support/imagetools.h"
#include "support/popups.h"
#include "support/ownsettings.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>

namespace {

constexpr QRgb Cyan = 0xFF00FFFF;

// The left button (or a move) over a column of the plot, given to the
// window as the platform gives it, so that it goes where a real one goes.
void mouse(PlotView *picture, QEvent::Type type, int column, Qt::MouseButtons,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWindow *window = picture->window()->windowHandle();
    const QPoint at = picture->mapTo(picture->window(), atColumn(column));
    if (type == QEvent::MouseButtonPress)
        QTest::mousePress(window, Qt::LeftButton, modifiers, at);
    else if (type == QEvent::MouseButtonRelease)
        QTest::mouseRelease(window, Qt::LeftButton, modifiers, at);
    else
        QTest::mouseMove(window, at);
}

void click(PlotView *picture, int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    mouse(picture, QEvent::MouseButtonPress, column, Qt::LeftButton, modifiers);
    mouse(picture, QEvent::MouseButtonRelease, column, Qt::NoButton, modifiers);
}

// A stopped window on the time base of this span, holding a square wave of
// 80 samples (40 at 230 from position 0, then 40 at 26) over 150 samples:
// positions 0 to 300.
struct StoredWave : ShownForm
{
    explicit StoredWave(int span = 400)
    {
        option(optionOfSpan(span))->setChecked(true);
        storeSweep(squareWave(150, 80, 26, 230));
    }

    QImage drawnByHand(int first, int second);
};

// The picture the per-position redraw gives: both cursor lines first, then
// the point at 0 and a dashed line to every position in turn.
QImage drawnByHand(ShownForm &w, int first, int second)
{
    const Sweep &sweep = w.sweep();
    PlotSurface expected(w.bare);
    expected.setSpans(sweep.xSpan(), sweep.ySpan());
    expected.setStyle(PlotSurface::Style::Dashed);
    expected.line(first, 0, first, tracepainter::CursorTop, tracepainter::CursorColour);
    if (second != tracepainter::NoCursor)
        expected.line(second, 0, second, tracepainter::CursorTop, Cyan);
    expected.point(0, sweep.valueAt(0), tracepainter::PointColour);
    for (int position = 1; position <= sweep.position(); ++position)
        expected.lineTo(position, sweep.valueAt(position), tracepainter::TraceColour);
    return expected.image();
}

QImage StoredWave::drawnByHand(int first, int second)
{
    return ::drawnByHand(*this, first, second);
}

} // namespace

class TestPlotCursors : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void clickSetsTheScrollBar_data();
    void clickSetsTheScrollBar();
    void dragFollowsAndEndsWhereReleased();
    void nothingWhileSampling();
    void twoCursorsDrawnAsThePerPositionRedraw_data();
    void twoCursorsDrawnAsThePerPositionRedraw();
    void differencesInTheStatusLine();
    void menuPlacesAndClearsTheSecondCursor();
    void samplingAndTimeBaseTakeTheSecondCursor_data();
    void samplingAndTimeBaseTakeTheSecondCursor();
    void keysMoveTheCursor_data();
    void keysMoveTheCursor();
    void tooltipReadsTheSampleUnderThePointer_data();
    void tooltipReadsTheSampleUnderThePointer();
    void newTimePerSampleRewritesTheDifferences();
    void textsFitAtTheLineRate_data();
    void textsFitAtTheLineRate();

private:
    QTemporaryDir m_config;
};

void TestPlotCursors::initTestCase()
{
    // The time per sample chosen is kept in a folder of the test's own.
    QVERIFY(m_config.isValid());
    useSettingsIn(m_config.path());
}

void TestPlotCursors::clickSetsTheScrollBar_data()
{
    QTest::addColumn<int>("span");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("value");

    QTest::newRow("50: left edge") << 50 << 0 << 0;
    QTest::newRow("50: rounds up from 0.505") << 50 << 4 << 1;
    QTest::newRow("50: middle") << 50 << 198 << 25;
    QTest::newRow("50: right edge") << 50 << 396 << 50;
    QTest::newRow("200: three columns") << 200 << 3 << 2;
    QTest::newRow("200: right edge") << 200 << 396 << 200;
    QTest::newRow("400: a falling edge") << 400 << 78 << 79;
    QTest::newRow("400: a period on") << 400 << 158 << 160;
    QTest::newRow("400: on the right border") << 400 << 398 << 400;
    QTest::newRow("800: a column") << 800 << 99 << 200;
    QTest::newRow("1600: last column but one") << 1600 << 395 << 1596;
    QTest::newRow("3200: first column") << 3200 << 1 << 8;
    QTest::newRow("3200: right edge") << 3200 << 396 << 3200;
    QTest::newRow("3200: on the left border") << 3200 << -2 << 0;
}

// The click does what the scroll bar moved there does: value, readout and
// picture.
void TestPlotCursors::clickSetsTheScrollBar()
{
    QFETCH(int, span);
    QFETCH(int, column);
    QFETCH(int, value);
    StoredWave w(span);
    QVERIFY(w.exposed);
    QCOMPARE(w.hScroll2->maximum(), span);
    w.hScroll2->setValue(span / 2 + 3); // a value no row expects

    click(w.picture1, column);
    QCOMPARE(w.hScroll2->value(), value);
    QCOMPARE(w.text6->text(), cursorReadout(value, w.sweep().valueAt(value)));
    QCOMPARE(w.picture(), w.drawnByHand(value, tracepainter::NoCursor));
    QVERIFY(w.picture1->hasFocus());
}

void TestPlotCursors::dragFollowsAndEndsWhereReleased()
{
    StoredWave w(3200);
    QVERIFY(w.exposed);
    mouse(w.picture1, QEvent::MouseButtonPress, 50, Qt::LeftButton);
    QCOMPARE(w.hScroll2->value(), 404);
    // It follows the pointer live, within the span past the right edge.
    mouse(w.picture1, QEvent::MouseMove, 100, Qt::LeftButton);
    QCOMPARE(w.hScroll2->value(), 808);
    QCOMPARE(w.picture(), w.drawnByHand(808, tracepainter::NoCursor));
    mouse(w.picture1, QEvent::MouseMove, 450, Qt::LeftButton);
    QCOMPARE(w.hScroll2->value(), 3200);
    mouse(w.picture1, QEvent::MouseMove, 300, Qt::LeftButton);
    mouse(w.picture1, QEvent::MouseButtonRelease, 250, Qt::NoButton);
    QCOMPARE(w.hScroll2->value(), 2020);
    QCOMPARE(w.text6->text(), QStringLiteral("80.8ms,0V")); // past what was stored
    QCOMPARE(w.picture(), w.drawnByHand(2020, tracepainter::NoCursor));
    // Released, moving the pointer moves nothing.
    mouse(w.picture1, QEvent::MouseMove, 10, Qt::NoButton);
    QCOMPARE(w.hScroll2->value(), 2020);
}

void TestPlotCursors::nothingWhileSampling()
{
    DeviceWindow w;
    QVERIFY(w.exposed);
    QVERIFY(w.connectAndStart());
    QVERIFY(w.feed(squareWave(100, 80, 26, 230)));
    const QImage before = w.picture();
    const QString status = w.status();
    const QString readout = w.text6->text();

    click(w.picture1, 200);
    click(w.picture1, 300, Qt::ShiftModifier);
    mouse(w.picture1, QEvent::MouseButtonPress, 100, Qt::LeftButton);
    mouse(w.picture1, QEvent::MouseMove, 150, Qt::LeftButton);
    mouse(w.picture1, QEvent::MouseButtonRelease, 150, Qt::NoButton);
    w.picture1->setFocus();
    for (const Qt::Key key : {Qt::Key_Right, Qt::Key_End, Qt::Key_Left})
        QTest::keyClick(w.picture1, key);
    // The entry is there, and takes nothing while sampling.
    QVERIFY(chooseFromContextMenu(w.picture1, utf8Text(caption::PlaceSecondCursor)));
    QHelpEvent help(QEvent::ToolTip, atColumn(100), w.picture1->mapToGlobal(atColumn(100)));
    QApplication::sendEvent(w.picture1, &help);
    // Whatever those asked for is done once the event loop has come round.
    QVERIFY(eventLoopRoundTrip());

    QCOMPARE(w.hScroll2->value(), 0);
    QCOMPARE(w.picture(), before);
    QCOMPARE(w.status(), status);
    QCOMPARE(w.text6->text(), readout);
    QVERIFY(!QToolTip::isVisible());
    QCOMPARE(countPixels(w.picture(), Cyan), 0);
}

void TestPlotCursors::twoCursorsDrawnAsThePerPositionRedraw_data()
{
    QTest::addColumn<int>("span");
    QTest::addColumn<int>("firstColumn");
    QTest::addColumn<int>("secondColumn");

    QTest::newRow("8ms, second right of the first") << 400 << 78 << 237;
    QTest::newRow("8ms, second left of the first") << 400 << 300 << 20;
    QTest::newRow("1ms, on the same position") << 50 << 100 << 101;
    QTest::newRow("64ms, at both edges") << 3200 << 0 << 396;
}

// On screen, saved and copied: the picture with two cursors is the redraw
// done by hand position by position, the cyan line under the trace.
void TestPlotCursors::twoCursorsDrawnAsThePerPositionRedraw()
{
    QFETCH(int, span);
    QFETCH(int, firstColumn);
    QFETCH(int, secondColumn);
    StoredWave w(span);
    QVERIFY(w.exposed);
    click(w.picture1, firstColumn);
    click(w.picture1, secondColumn, Qt::ShiftModifier);
    const int first = positionAtColumn(firstColumn, span);
    const int second = positionAtColumn(secondColumn, span);
    QCOMPARE(w.hScroll2->value(), first);

    const QImage expected = w.drawnByHand(first, second);
    QCOMPARE(w.picture(), expected);
    QVERIFY(countPixels(expected, Cyan) > 0 || first == second);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("plot.png"));
    QVERIFY(w.form.savePictureTo(path));
    QCOMPARE(QImage(path).convertToFormat(expected.format()), expected);

    // Moving the first cursor redraws the second with it.
    w.hScroll2->setValue(span / 4);
    QCOMPARE(w.picture(), w.drawnByHand(span / 4, second));
}

void TestPlotCursors::differencesInTheStatusLine()
{
    DeviceWindow w; // a window with a port, for a message of its own
    QVERIFY(w.exposed);
    w.option(1)->setChecked(true);
    w.storeSweep(squareWave(150, 80, 26, 230));
    const QString bareDescription = w.picture1->accessibleDescription();

    // The falling edges of one period: 79 (the step's midpoint) and 239.
    click(w.picture1, 78);
    QCOMPARE(w.hScroll2->value(), 79);
    QCOMPARE(w.status(), QString());
    click(w.picture1, 237, Qt::ShiftModifier);
    QCOMPARE(w.status(), QStringLiteral("Δt=6.40ms ΔV=0.00V 1/Δt=156Hz"));
    QCOMPARE(w.picture1->accessibleDescription(),
             bareDescription + utf8Text("；光标 3.16ms，第二光标 9.56ms，Δt=6.40ms ΔV=0.00V 1/Δt=156Hz"));

    // A drag with Shift moves the second cursor, onto the high level.
    mouse(w.picture1, QEvent::MouseButtonPress, 200, Qt::LeftButton, Qt::ShiftModifier);
    mouse(w.picture1, QEvent::MouseMove, 158, Qt::LeftButton, Qt::ShiftModifier);
    mouse(w.picture1, QEvent::MouseButtonRelease, 158, Qt::NoButton, Qt::ShiftModifier);
    QCOMPARE(w.hScroll2->value(), 79);
    QCOMPARE(w.status(), QStringLiteral("Δt=3.24ms ΔV=2.00V 1/Δt=309Hz"));
    QCOMPARE(w.picture(), drawnByHand(w, 79, 160));

    // A message afterwards replaces it; moving the first cursor shows the
    // differences again.
    w.command2->click();
    QCOMPARE(w.receive(1), QByteArray("d"));
    QCOMPARE(w.status(), utf8Text(status::Connected));
    w.picture1->setFocus();
    QTest::keyClick(w.picture1, Qt::Key_Right);
    QCOMPARE(w.hScroll2->value(), 80);
    QCOMPARE(w.status(), QStringLiteral("Δt=3.20ms ΔV=4.00V 1/Δt=313Hz"));

    // Escape takes the second cursor away and empties the status line.
    QTest::keyClick(w.picture1, Qt::Key_Escape);
    QCOMPARE(w.status(), QString());
    QCOMPARE(w.picture(), drawnByHand(w, 80, tracepainter::NoCursor));
    QCOMPARE(countPixels(w.picture(), Cyan), 0);
    QCOMPARE(w.picture1->accessibleDescription(), bareDescription);
    // A cursor that moves now says nothing of differences.
    QTest::keyClick(w.picture1, Qt::Key_Right);
    QCOMPARE(w.status(), QString());
}

void TestPlotCursors::menuPlacesAndClearsTheSecondCursor()
{
    StoredWave w;
    QVERIFY(w.exposed);
    w.hScroll2->setValue(100);
    // The entries as a screen reader names them, and what can be chosen.
    QStringList texts;
    QList<bool> enabled;
    whenShown([&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return false;
        for (const char *entry : {caption::PlaceSecondCursor, caption::ClearSecondCursor}) {
            QAction *action = menuAction(menu, utf8Text(entry));
            texts << (action ? action->text() : QString());
            enabled << (action && action->isEnabled());
        }
        menu->close();
        return true;
    });
    openContextMenu(w.picture1);
    QCOMPARE(texts, QStringList({QStringLiteral("第二光标"), QStringLiteral("清除第二光标")}));
    QCOMPARE(enabled, QList<bool>({true, false}));
    // Nothing to clear yet.
    QVERIFY(chooseFromContextMenu(w.picture1, utf8Text(caption::ClearSecondCursor)));
    QCOMPARE(w.label1->text(), QString());

    // 第二光标 puts it on the first cursor.
    QVERIFY(chooseFromContextMenu(w.picture1, utf8Text(caption::PlaceSecondCursor)));
    QCOMPARE(w.label1->text(), QStringLiteral("Δt=0.00ms ΔV=0.00V 1/Δt=—Hz"));
    QCOMPARE(w.picture(), w.drawnByHand(100, 100));
    w.hScroll2->setValue(20);
    QCOMPARE(w.label1->text(), QStringLiteral("Δt=3.20ms ΔV=-4.00V 1/Δt=313Hz"));
    QCOMPARE(w.picture(), w.drawnByHand(20, 100));

    QVERIFY(chooseFromContextMenu(w.picture1, utf8Text(caption::ClearSecondCursor)));
    QCOMPARE(w.label1->text(), QString());
    QCOMPARE(w.picture(), w.drawnByHand(20, tracepainter::NoCursor));
}

void TestPlotCursors::samplingAndTimeBaseTakeTheSecondCursor_data()
{
    QTest::addColumn<bool>("bySampling");
    QTest::addColumn<int>("cursor");

    QTest::newRow("sampling starts") << true << 40;
    QTest::newRow("time base, cursor elsewhere") << false << 40;
    QTest::newRow("time base, cursor at 0 already") << false << 0;
}

void TestPlotCursors::samplingAndTimeBaseTakeTheSecondCursor()
{
    QFETCH(bool, bySampling);
    QFETCH(int, cursor);
    DeviceWindow w;
    QVERIFY(w.exposed);
    w.command2->click();
    QCOMPARE(w.receive(1), QByteArray("d"));
    w.command1->click();
    QVERIFY(w.feed(squareWave(150, 80, 26, 230)));
    w.command1->click();
    QCOMPARE(w.receive(2), QByteArray("od"));
    w.hScroll2->setValue(cursor);
    click(w.picture1, 250, Qt::ShiftModifier);
    QVERIFY(countPixels(w.picture(), Cyan) > 0);
    QVERIFY(w.status().startsWith(QStringLiteral("Δt=")));

    if (bySampling) {
        w.command1->click();
        QCOMPARE(w.receive(1), QByteArray("o"));
        QCOMPARE(w.status(), utf8Text(status::Started));
        QVERIFY(w.feed(squareWave(10, 80, 26, 230)));
        w.command1->click();
        QCOMPARE(w.receive(1), QByteArray("d"));
        // Stopped again: the next move draws one cursor.
        w.hScroll2->setValue(30);
        QCOMPARE(w.status(), utf8Text(status::Stopped));
    } else {
        // 16ms: back to 0, redrawn without the second cursor at once.
        w.option(2)->setChecked(true);
        QCOMPARE(w.hScroll2->value(), 0);
        QCOMPARE(w.status(), QString());
    }
    QCOMPARE(countPixels(w.picture(), Cyan), 0);
    QVERIFY(countPixels(w.picture(), tracepainter::CursorColour) > 0);
    w.hScroll2->setValue(w.hScroll2->value() + 1);
    QVERIFY(!w.status().startsWith(QStringLiteral("Δt=")));
}

void TestPlotCursors::keysMoveTheCursor_data()
{
    QTest::addColumn<int>("span");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<int>("value");

    QTest::newRow("Right") << 400 << 10 << int(Qt::Key_Right) << false << 11;
    QTest::newRow("Left") << 400 << 10 << int(Qt::Key_Left) << false << 9;
    QTest::newRow("Left at 0") << 400 << 0 << int(Qt::Key_Left) << false << 0;
    QTest::newRow("Right at the span") << 200 << 200 << int(Qt::Key_Right) << false << 200;
    QTest::newRow("Shift+Right on 1ms: 6") << 50 << 0 << int(Qt::Key_Right) << true << 6;
    QTest::newRow("Shift+Left on 1ms") << 50 << 20 << int(Qt::Key_Left) << true << 14;
    QTest::newRow("Shift+Right on 8ms") << 400 << 100 << int(Qt::Key_Right) << true << 150;
    QTest::newRow("Shift+Right stops at the span") << 400 << 390 << int(Qt::Key_Right) << true << 400;
    QTest::newRow("Shift+Left on 64ms") << 3200 << 1000 << int(Qt::Key_Left) << true << 600;
    QTest::newRow("Shift+Left stops at 0") << 3200 << 100 << int(Qt::Key_Left) << true << 0;
    QTest::newRow("Home") << 800 << 123 << int(Qt::Key_Home) << false << 0;
    QTest::newRow("End") << 1600 << 123 << int(Qt::Key_End) << false << 1600;
}

void TestPlotCursors::keysMoveTheCursor()
{
    QFETCH(int, span);
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(bool, shift);
    QFETCH(int, value);
    StoredWave w(span);
    QVERIFY(w.exposed);
    w.hScroll2->setValue(start);
    w.form.activateWindow();
    w.picture1->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&w.form));
    QTRY_VERIFY(w.picture1->hasFocus());

    const QString readout = w.text6->text();
    const QImage picture = w.picture();

    // Sent to the window as the keyboard does: to the focused plot.
    QTest::keyClick(w.form.windowHandle(), Qt::Key(key), shift ? Qt::ShiftModifier : Qt::NoModifier);
    QCOMPARE(w.hScroll2->value(), value);
    if (value == start) {
        // Nowhere to go: nothing runs.
        QCOMPARE(w.text6->text(), readout);
        QCOMPARE(w.picture(), picture);
    } else {
        QCOMPARE(w.text6->text(), cursorReadout(value, w.sweep().valueAt(value)));
        QCOMPARE(w.picture(), w.drawnByHand(value, tracepainter::NoCursor));
    }
    QVERIFY(w.picture1->hasFocus());
}

void TestPlotCursors::tooltipReadsTheSampleUnderThePointer_data()
{
    QTest::addColumn<int>("span");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");

    QTest::newRow("8ms: left edge, high") << 400 << 0 << "0ms,4.50980392156863V";
    QTest::newRow("8ms: the step's midpoint") << 400 << 78 << "3.16ms,2.50980392156863V";
    QTest::newRow("8ms: low") << 400 << 100 << "4.04ms,.509803921568627V";
    QTest::newRow("8ms: past what was stored") << 400 << 396 << "16ms,0V";
    QTest::newRow("64ms: first column") << 3200 << 1 << ".32ms,4.50980392156863V";
}

void TestPlotCursors::tooltipReadsTheSampleUnderThePointer()
{
    QFETCH(int, span);
    QFETCH(int, column);
    QFETCH(QString, text);
    StoredWave w(span);
    QVERIFY(w.exposed);
    QHelpEvent help(QEvent::ToolTip, atColumn(column), w.picture1->mapToGlobal(atColumn(column)));
    QApplication::sendEvent(w.picture1, &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), text);
    // Shown, it follows the pointer.
    mouse(w.picture1, QEvent::MouseMove, column + 8, Qt::NoButton);
    const int next = positionAtColumn(column + 8, span);
    QCOMPARE(QToolTip::text(), cursorReadout(next, w.sweep().valueAt(next)));
    // Only a reading: the cursor stays.
    QCOMPARE(w.hScroll2->value(), 0);
    QToolTip::hideText();
}

void TestPlotCursors::newTimePerSampleRewritesTheDifferences()
{
    StoredWave w;
    QVERIFY(w.exposed);
    w.hScroll2->setValue(0);
    click(w.picture1, 158, Qt::ShiftModifier);
    QCOMPARE(w.label1->text(), QStringLiteral("Δt=6.40ms ΔV=0.00V 1/Δt=156Hz"));
    // 按线路速率: 10 bits at 19200 baud, 0.5208333 ms a sample.
    QVERIFY(chooseFromContextMenu(w.picture1, utf8Text(caption::LineRateInterval)));
    QCOMPARE(w.label1->text(), cursorDelta(0, 230, 160, 230, lineRateSampleIntervalMs() / 2));
    QVERIFY(w.label1->text().startsWith(QStringLiteral("Δt=41.7ms ")));
    QVERIFY(w.picture1->accessibleDescription().endsWith(w.label1->text()));
}

void TestPlotCursors::textsFitAtTheLineRate_data()
{
    QTest::addColumn<int>("span");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("secondColumn"); // where the second cursor is Shift+clicked

    // At the line's 0.5208 ms a sample a unit is 0.2604166… ms: every
    // difference and inverse has fifteen digits in the readout's form.
    QTest::newRow("1ms, one unit") << 50 << 0 << 8;
    QTest::newRow("8ms, across the square, backwards") << 400 << 300 << 3;
    QTest::newRow("8ms, the whole stored wave") << 400 << 0 << 296;
    QTest::newRow("64ms, the whole span") << 3200 << 0 << 396;
}

void TestPlotCursors::textsFitAtTheLineRate()
{
    QFETCH(int, span);
    QFETCH(int, first);
    QFETCH(int, secondColumn);

    StoredWave w(span);
    QVERIFY(w.exposed);
    QVERIFY(chooseFromContextMenu(w.picture1, utf8Text(caption::LineRateInterval)));
    w.hScroll2->setValue(first);
    click(w.picture1, secondColumn, Qt::ShiftModifier);
    const QString delta = w.label1->text();
    QVERIFY2(delta.startsWith(QStringLiteral("Δt=")), qPrintable(delta));
    // Whole within the status line, wrapped as it wraps, in its own font.
    const QRect room = w.label1->contentsRect();
    const QRect needed = w.label1->fontMetrics().boundingRect(room, int(w.label1->alignment()) | Qt::TextWordWrap, delta);
    QVERIFY2(needed.width() <= room.width() && needed.height() <= room.height(),
             qPrintable(QStringLiteral("%1: %2 x %3 pixels in %4 x %5")
                                .arg(delta)
                                .arg(needed.width())
                                .arg(needed.height())
                                .arg(room.width())
                                .arg(room.height())));
    // The readout keeps its fifteen digits, whole in its tooltip.
    const QString readout = w.text6->text();
    QCOMPARE(w.text6->toolTip(), readout);
    QCOMPARE(readout, cursorReadout(first, w.sweep().valueAt(first), lineRateSampleIntervalMs() / 2));
}

QTEST_MAIN(TestPlotCursors)
#include "tst_plotcursors.moc"
