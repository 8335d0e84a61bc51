#include "display/plotsurface.h"
#include "display/plotview.h"
#include "support/imagetools.h"

#include <QScreen>
#include <QtTest>

namespace {

const QRgb Red = qRgb(255, 0, 0);
const QRgb White = qRgb(255, 255, 255);

// The rectangles of the paint events a widget receives.
class PaintLog : public QObject
{
public:
    explicit PaintLog(QWidget *widget) { widget->installEventFilter(this); }
    QList<QRect> rects;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            rects.append(static_cast<QPaintEvent *>(event)->rect());
        return false;
    }
};

// The view inside a window, shown and with its first paint done.
struct ShownView
{
    PlotSurface surface{filledBackground(qRgb(0, 64, 64))};
    QWidget window;
    PlotView view{surface, &window};

    ShownView()
    {
        surface.setSpans(396, 316); // one unit per pixel
        view.setGeometry(10, 10, 401, 321);
        window.resize(430, 350);
        window.show();
    }
    bool exposed()
    {
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
        // The first full paint, and nothing left over for the tests to see.
        surface.takeChangedRect();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        return true;
    }
    QImage onScreen()
    {
        return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    }
    QImage shownPicture()
    {
        const QPoint inside = view.mapTo(&window, view.contentsRect().topLeft());
        return onScreen().copy(QRect(inside, surface.image().size()));
    }
};

// Everything posted so far delivered, repaints included.
void deliverPosted()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace

class TestPlotView : public QObject
{
    Q_OBJECT

private slots:
    void showsThePictureInsideTheBorder();
    void drawingAloneRepaintsNothing();
    void repaintsOnlyWhatChanged();
    void manyDrawingsAreOneRepaint();
    void triggerTickOverThePicture();
};

void TestPlotView::showsThePictureInsideTheBorder()
{
    PlotSurface surface(filledBackground(qRgb(0, 64, 64)));
    PlotView view(surface);
    view.resize(401, 321);
    QCOMPARE(view.contentsRect(), QRect(2, 2, 397, 317));
    QCOMPARE(view.frameShape(), QFrame::Panel);
    QCOMPARE(view.frameShadow(), QFrame::Sunken);
    QCOMPARE(view.lineWidth(), PlotView::BorderWidth);

    surface.point(0, 0, White);
    surface.lineTo(396, 316, Red);
    const QImage shown = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.copy(2, 2, 397, 317), surface.image());
    QVERIFY(shown.pixel(0, 0) != surface.image().pixel(0, 0));
}

// The view has no timer of its own: only showChanges() repaints.
void TestPlotView::drawingAloneRepaintsNothing()
{
    ShownView shown;
    QVERIFY(shown.exposed());
    PaintLog log(&shown.view);
    shown.surface.lineTo(200, 200, Red);
    deliverPosted();
    QVERIFY(log.rects.isEmpty());
    shown.view.showChanges();
    QTRY_COMPARE(log.rects.size(), 1);
    // Nothing drawn since: nothing to show.
    shown.view.showChanges();
    deliverPosted();
    QCOMPARE(log.rects.size(), 1);
}

// A small change repaints only its own pixels, never the border (which the
// scroll bar overlaps in the window), and the screen shows the picture.
void TestPlotView::repaintsOnlyWhatChanged()
{
    ShownView shown;
    QVERIFY(shown.exposed());
    PaintLog log(&shown.view);

    shown.surface.point(100, 200, White);
    shown.surface.lineTo(104, 190, Red);
    shown.view.showChanges();
    QTRY_COMPARE(log.rects.size(), 1);
    // Pixels (100, 116) to (104, 126), inside the 2-pixel border.
    QCOMPARE(log.rects[0], QRect(102, 118, 5, 11));
    QCOMPARE(shown.shownPicture(), shown.surface.image());

    shown.surface.clear();
    shown.view.showChanges();
    QTRY_COMPARE(log.rects.size(), 2);
    QCOMPARE(log.rects[1], QRect(102, 118, 5, 11));
    QCOMPARE(shown.shownPicture(), shown.surface.image());

    // A line into the corner stops at the picture's edge, short of the border:
    // it leaves through the bottom row at pixel (395, 316), before the last
    // column.
    shown.surface.line(390, 5, 500, -100, White);
    shown.view.showChanges();
    QTRY_COMPARE(log.rects.size(), 3);
    QCOMPARE(log.rects[2], QRect(392, 313, 6, 6));
    QVERIFY(shown.view.contentsRect().contains(log.rects[2]));
    QCOMPARE(shown.shownPicture(), shown.surface.image());
}

// A whole sweep drawn between two frames is one repaint of its extent.
void TestPlotView::manyDrawingsAreOneRepaint()
{
    ShownView shown;
    QVERIFY(shown.exposed());
    PaintLog log(&shown.view);
    shown.surface.point(0, 100, White);
    for (int x = 2; x <= 200; x += 2)
        shown.surface.lineTo(x, 100 + (x / 2) % 50, Red);
    shown.view.showChanges();
    QTRY_COMPARE(log.rects.size(), 1);
    // Columns 0 to 200 and rows 316 - 149 to 316 - 100, in view coordinates.
    QCOMPARE(log.rects[0], QRect(2, 169, 201, 50));
    QCOMPARE(shown.shownPicture(), shown.surface.image());
}

// The trigger point's tick is painted over the picture, never into it, and
// where it stood before the picture shows again.
void TestPlotView::triggerTickOverThePicture()
{
    ShownView shown;
    QVERIFY(shown.exposed());
    shown.surface.line(0, 3, 396, 3, Red);
    shown.view.showChanges();
    const QImage picture = shown.surface.image().copy();
    QTRY_COMPARE(shown.shownPicture(), picture);
    const auto withTick = [&picture](int column) {
        QImage marked = picture.copy();
        for (int y = 0; y < PlotView::TriggerMarkLength; ++y)
            marked.setPixel(column, y, qRgb(255, 255, 0));
        return marked;
    };

    PaintLog log(&shown.view);
    shown.view.setTriggerMark(198);
    QTRY_COMPARE(shown.shownPicture(), withTick(198));
    // Only its own pixels are painted.
    QCOMPARE(log.rects, QList<QRect>{QRect(200, 2, 1, PlotView::TriggerMarkLength)});
    shown.view.setTriggerMark(95);
    QTRY_COMPARE(shown.shownPicture(), withTick(95));
    QCOMPARE(shown.surface.image(), picture);
    shown.view.setTriggerMark(-1);
    QTRY_COMPARE(shown.shownPicture(), picture);
    QCOMPARE(shown.view.shownPicture(), picture);
}

QTEST_MAIN(TestPlotView)
#include "tst_plotview.moc"
