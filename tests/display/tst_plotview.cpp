#include "display/picturebox.h"
#include "display/pictureview.h"
#include "support/imagetools.h"

#include <QScreen>
#include <QtTest>

#include <memory>

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

class TestPictureView : public QObject
{
    Q_OBJECT

private slots:
    void showsThePictureInsideTheBorder();
    void burstOfDrawingIsOneRepaint();
    void repaintsOnlyWhatChanged();
    void pictureOutlivesTheView();
};

void TestPictureView::showsThePictureInsideTheBorder()
{
    PictureBox picture(filledBackground(qRgb(0, 64, 64)));
    PictureView view(picture);
    view.resize(401, 321);
    QCOMPARE(view.contentsRect(), QRect(2, 2, 397, 317));
    QCOMPARE(view.frameShape(), QFrame::Panel);
    QCOMPARE(view.frameShadow(), QFrame::Sunken);

    picture.setForeColor(0xFFFFFF);
    picture.pSet(0, 0);
    picture.line(396, 316, 255);
    const QImage shown = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.copy(2, 2, 397, 317), picture.image());
    QVERIFY(shown.pixel(0, 0) != picture.image().pixel(0, 0));
}

void TestPictureView::burstOfDrawingIsOneRepaint()
{
    PictureBox picture(filledBackground(qRgb(0, 0, 0)));
    picture.scale(0, 250, 400, 0);
    PictureView view(picture);
    view.resize(401, 321);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto *timer = view.findChild<QTimer *>();
    QVERIFY(timer);
    QTRY_VERIFY(!timer->isActive());
    QTest::qWait(50);
    PaintCounter counter(&view);

    for (int i = 0; i <= 400; ++i)
        picture.line(i, i % 250, 255);
    QVERIFY(timer->isActive());
    QCOMPARE(counter.paints, 0);
    QTRY_VERIFY(counter.paints > 0);
    QTRY_VERIFY(!timer->isActive());
    QCOMPARE(counter.paints, 1);

    // Idle: nothing runs until the picture changes again.
    QTest::qWait(100);
    QVERIFY(!timer->isActive());
    QCOMPARE(counter.paints, 1);
    picture.cls();
    QVERIFY(timer->isActive());
    QTRY_COMPARE(counter.paints, 2);
}

// A small change repaints only its own pixels, never the border (which
// the scroll bar overlaps in the window), and the screen shows the picture.
void TestPictureView::repaintsOnlyWhatChanged()
{
    PictureBox picture(filledBackground(qRgb(0, 64, 64)));
    picture.scale(0, 316, 396, 0);
    QWidget window;
    PictureView view(picture, &window);
    view.setGeometry(10, 10, 401, 321);
    window.resize(430, 350);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *timer = view.findChild<QTimer *>();
    QTRY_VERIFY(!timer->isActive());
    QTest::qWait(50);

    QList<QRect> painted;
    struct RectLog : QObject
    {
        QList<QRect> &rects;
        explicit RectLog(QList<QRect> &r) : rects(r) {}
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                rects.append(static_cast<QPaintEvent *>(event)->rect());
            return false;
        }
    } log(painted);
    view.installEventFilter(&log);

    picture.setForeColor(0xFFFFFF);
    picture.pSet(100, 200);
    picture.line(104, 190, 255);
    QTRY_COMPARE(painted.size(), 1);
    // Pixels (100, 116) to (104, 126), inside the 2-pixel border.
    QCOMPARE(painted[0], QRect(102, 118, 5, 11));

    const auto shownOnScreen = [&] {
        return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    QImage screen = shownOnScreen();
    QVERIFY(!screen.isNull());
    const QPoint inside = view.mapTo(&window, view.contentsRect().topLeft());
    QCOMPARE(screen.copy(QRect(inside, picture.image().size())), picture.image());

    picture.cls();
    QTRY_COMPARE(painted.size(), 2);
    QCOMPARE(painted[1], QRect(102, 118, 5, 11));
    screen = shownOnScreen();
    QCOMPARE(screen.copy(QRect(inside, picture.image().size())), picture.image());
}

void TestPictureView::pictureOutlivesTheView()
{
    PictureBox picture(filledBackground(qRgb(0, 0, 0)));
    auto view = std::make_unique<PictureView>(picture);
    view.reset();
    // Drawing goes on with the view's handler gone.
    picture.setForeColor(0xFFFFFF);
    picture.pSet(10, 10);
    QCOMPARE(picture.image().pixel(10, 10) & 0xFFFFFF, 0xFFFFFFu);
}

QTEST_MAIN(TestPictureView)
#include "tst_pictureview.moc"
