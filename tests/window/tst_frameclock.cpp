#include "window/framepacer.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>

namespace {

// Notes the paints of a control and when the last one came.
class PaintLog : public QObject
{
public:
    explicit PaintLog(QWidget *widget) { widget->installEventFilter(this); clock.start(); }
    int paints = 0;
    qint64 lastPaintNs = -1;
    QElapsedTimer clock;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            lastPaintNs = clock.nsecsElapsed();
        }
        return false;
    }
};

// A window with two controls, paced, shown and settled.
struct PacedWindow
{
    QWidget window;
    QLineEdit text{&window};
    QLabel label{&window};
    FramePacer pacer{window};
    QTimer *held = nullptr;

    PacedWindow()
    {
        window.resize(200, 80);
        label.move(0, 40);
        window.show();
    }
    bool settle()
    {
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
        held = pacer.findChild<QTimer *>();
        QTest::qWait(3 * FramePacer::FrameIntervalMs);
        return held && !held->isActive();
    }
};

} // namespace

class TestFramePacer : public QObject
{
    Q_OBJECT

private slots:
    void floodOfChangesRepaintsOncePerFrame();
    void idleWindowRepaintsAtOnceAndRunsNothing();
};

// Changes as fast as the event loop turns: the controls repaint at most once
// a frame, but keep repainting while the flood goes on, and the last change
// is painted once it stops.
void TestFramePacer::floodOfChangesRepaintsOncePerFrame()
{
    PacedWindow w;
    QVERIFY(w.settle());
    PaintLog text(&w.text);
    PaintLog label(&w.label);

    QElapsedTimer flood;
    flood.start();
    int changes = 0;
    while (flood.elapsed() < 300) {
        w.text.setText(QString::number(++changes));
        w.label.setText(QString::number(changes));
        QCoreApplication::processEvents();
    }
    const qint64 lastChangeNs = text.clock.nsecsElapsed();
    const qint64 floodMs = flood.elapsed();
    const int frames = int(floodMs / FramePacer::FrameIntervalMs) + 1;
    QVERIFY2(changes > 10 * frames, "the flood was too slow to show anything");
    QVERIFY2(text.paints <= frames, qPrintable(QStringLiteral("%1 paints in %2 ms").arg(text.paints).arg(floodMs)));
    QVERIFY2(label.paints <= frames, qPrintable(QStringLiteral("%1 paints in %2 ms").arg(label.paints).arg(floodMs)));
    QVERIFY2(text.paints >= 2, "no repaint while the changes went on");

    QTRY_VERIFY(text.lastPaintNs > lastChangeNs);
    QTRY_VERIFY(label.lastPaintNs > lastChangeNs);
    QCOMPARE(w.text.text(), QString::number(changes));
}

// A change long after the last repaint is painted on the next turn of the
// event loop, with no timer; with nothing changing, nothing runs.
void TestFramePacer::idleWindowRepaintsAtOnceAndRunsNothing()
{
    PacedWindow w;
    QVERIFY(w.settle());
    PaintLog text(&w.text);

    QTest::qWait(100);
    QCOMPARE(text.paints, 0);
    QVERIFY(!w.held->isActive());

    w.text.setText(QStringLiteral("once"));
    QCoreApplication::processEvents();
    QCOMPARE(text.paints, 1);
    QVERIFY(!w.held->isActive());

    // A second change within the frame is held back, then painted.
    w.text.setText(QStringLiteral("twice"));
    QCoreApplication::processEvents();
    QCOMPARE(text.paints, 1);
    QVERIFY(w.held->isActive());
    QTRY_COMPARE(text.paints, 2);
    QTRY_VERIFY(!w.held->isActive());
    QTest::qWait(100);
    QCOMPARE(text.paints, 2);
}

QTEST_MAIN(TestFramePacer)
#include "tst_framepacer.moc"
