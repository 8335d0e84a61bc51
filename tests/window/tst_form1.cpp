/*
 * Tests the main window against a fixed table of controls and, with a pseudo-terminal in place of
 * the device, against the bytes it sends and receives. Expected pictures are worked out with
 * columnOf() and rowOf() or drawn by hand on a PlotSurface, then compared with what the window
 * drew. A sweep is filled either directly with storeSweep() or through the link, where tests wait
 * for the sweep's position and for no frame to be pending before they read the picture. The link
 * tests connect and disconnect with Command2, start and stop with Command1, and check the d or o
 * that the device receives.
 */
#include "display/cursorreadout.h"
#include "display/graticule.h"
#include "display/tracepainter.h"
#include "formfixture.h"
#include "support/ptypair.h"

#include <QStyle>
#include <QStyleOptionSlider>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// Colours as read back with at(), without the alpha byte.
const QRgb Red = 0xFF0000;
const QRgb White = 0xFFFFFF;
const QRgb Black = 0x000000;

// Drops the alpha byte, so a colour compares equal whether or not the image's format keeps one.
QRgb at(const QImage &image, int x, int y)
{
    return image.pixel(x, y) & 0xFFFFFF;
}

QRgb rgb(QRgb c)
{
    return c & 0xFFFFFF;
}

// Pixel column and row of a plot position, the outer positions of the span
// falling on the outermost pixels.
int columnOf(double x, int xSpan)
{
    // Positions 0 to xSpan share the Width - 1 steps between the outer columns. With a width of
    // 397, position 200 of 400 is column 198 and position 400 is column 396.
    return int(std::lround(x * (PlotSurface::Width - 1) / xSpan));
}

int rowOf(double y, int ySpan)
{
    // Values grow upwards and rows downwards, hence ySpan - y. With 317 rows and a span of 250,
    // the value 250 is row 0, 125 is row 158 and 0 is row 316.
    return int(std::lround((ySpan - y) * (PlotSurface::Height - 1) / ySpan));
}

int countInColumn(const QImage &image, int x, int top, int bottom, QRgb colour)
{
    int n = 0;
    for (int y = top; y <= bottom; ++y)
        n += at(image, x, y) == rgb(colour);
    return n;
}

// Rightmost column holding the colour anywhere, or -1.
int rightmostColumn(const QImage &image, QRgb colour)
{
    // Goes from the right and stops at the first column with a hit, so for the trace's colour the
    // result is how far the trace reaches.
    for (int x = image.width() - 1; x >= 0; --x)
        if (countInColumn(image, x, 0, image.height() - 1, colour) > 0)
            return x;
    return -1;
}

bool anyInRect(const QImage &image, const QRect &rect, QRgb colour)
{
    // QRect's right() and bottom() are the last column and row inside it, so the loops include
    // them. The rectangle has to lie within the image, as nothing here clips it.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (at(image, x, y) == rgb(colour))
                return true;
    return false;
}

QByteArray bytesOf(int count, int value)
{
    return QByteArray(count, char(quint8(value)));
}

// Stores value at plot position v of a fresh sweep, as received bytes
// would: every byte up to v has that value, so an odd v holds it as the
// midpoint of two.
void storeAt(ShownForm &w, int v, int value)
{
    // Bytes fill the even positions 0, 2, 4 and so on. For v = 3 this makes (3 + 1) / 2 + 1 = 3
    // bytes, and position 3 is the midpoint of the second and third; for v = 100 it makes 51, the
    // last of them at 100.
    w.storeSweep(bytesOf((v + 1) / 2 + 1, value));
}

// The result is compared with the metaobject's class name, so a control must be of exactly this
// class: one of a class derived from it would fail the test.
const char *className(controls::Kind kind)
{
    switch (kind) {
    case controls::Kind::TextBox: return "QLineEdit";
    case controls::Kind::Button: return "QPushButton";
    case controls::Kind::PictureBox: return "PlotView";
    case controls::Kind::Frame: return "QGroupBox";
    case controls::Kind::Label: return "QLabel";
    case controls::Kind::ScrollBar: return "CursorScrollBar"; // a QScrollBar
    case controls::Kind::Option: return "QRadioButton";
    }
    return "";
}

} // namespace

// Qt Test runs the private slots in the order of declaration, and a slot with a _data namesake
// once for each row made there. The cases share no state: one that needs a window makes its own,
// so they can be run alone or in any order.
class TestForm1 : public QObject
{
    Q_OBJECT

private slots:
    // Layout and start-up.
    void table();
    void controls_data();
    void controls();
    void window();
    void startUpState();
    void tabOrder();
    void optionGroups();
    void topmostOptionsOnlyMoveTheMark();
    void pictureBackground();

    // Link and sampling.
    void stateTable();
    void disconnectDuringSampling();
    void stopResetsTheCursorBeforeItsTexts();
    void startRefusedOnClosedPort();
    void clearKeepsTheSweepGoing();
    void lastSampleBoxDrawsAsAPlainBox();

    // Cursor.
    void readout_data();
    void readout();
    void cursorLine_data();
    void cursorLine();
    void redrawShowsInterpolatedPositions();
    void sameValueRunsNothing();
    void arrowClickAndDrag();

    // Spans.
    void timeBase_data();
    void timeBase();
    void longSpanWithCursorAtZeroDrawsNothing();
    void verticalRange_data();
    void verticalRange();
    void narrowerSpanEndsTheSweepAtTheNextByte();

    // Faults of the host's serial line.
    void failedOpen();
    void deviceLostDuringSampling();
};

// A few entries typed out, as the check on the table the rest relies on.
void TestForm1::table()
{
    const controls::Control &command1 = controls::byName("Command1");
    // The table is in twips, 15 to the pixel: 7680 / 15 = 512, 2520 / 15 = 168, 1095 / 15 = 73 and
    // 375 / 15 = 25.
    QCOMPARE(QRect(command1.left, command1.top, command1.width, command1.height),
             QRect(7680, 2520, 1095, 375));
    QCOMPARE(utf8Text(command1.caption), QStringLiteral("采样开始"));
    QCOMPARE(controls::windowRect(command1), QRect(512, 168, 73, 25));

    const controls::Control &option12 = controls::byName("Option12");
    QCOMPARE(QLatin1String(option12.parent), QLatin1String("Frame2"));
    QCOMPARE(utf8Text(option12.caption), QStringLiteral("625"));
    // Frame2 at (16, 72) pixels, Option12 at (8, 16) within it.
    QCOMPARE(controls::windowRect(option12), QRect(24, 88, 57, 12));

    QCOMPARE(QLatin1String(controls::byName("Picture1").name), QLatin1String("Picture1"));
    QCOMPARE(utf8Text(controls::byName("Command2").caption), QStringLiteral("串口连接"));
    QCOMPARE(utf8Text(controls::byName("Text6").caption), QStringLiteral("0ms,0V"));
    // window() compares the number of child widgets with this same size, so an entry added to the
    // table needs a control in the window, and the other way round.
    QCOMPARE(controls::Table.size(), std::size_t(23));
}

void TestForm1::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("twips");

    // The rows come from the table itself, one to a control, so a wrong figure in the table would
    // go unnoticed here; the few figures typed out in table() are the independent check.
    for (const controls::Control &c : controls::Table)
        QTest::newRow(c.name) << QString::fromLatin1(c.name) << QByteArray(className(c.kind))
                              << QString::fromLatin1(c.parent) << utf8Text(c.caption)
                              << QRect(c.left, c.top, c.width, c.height);
}

void TestForm1::controls()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, kind);
    QFETCH(QString, parent);
    QFETCH(QString, text);
    QFETCH(QRect, twips);

    ShownForm w;
    QWidget *control = w.form.findChild<QWidget *>(name);
    QVERIFY(control);
    QCOMPARE(QByteArray(control->metaObject()->className()), kind);
    // findChild() looks among descendants and would not find the window itself, so the name of the
    // form is handled apart.
    QWidget *expectedParent = parent == QLatin1String("Form1")
            ? &w.form
            : w.form.findChild<QWidget *>(parent);
    QCOMPARE(control->parentWidget(), expectedParent);

    // Divides the table's figures here instead of asking windowRect(), so that the place within
    // the parent and the one within the window are checked by separate routes.
    const QRect pixels(twips.x() / 15, twips.y() / 15, twips.width() / 15, twips.height() / 15);
    QCOMPARE(control->geometry(), pixels);
    const QRect inWindow = controls::windowRect(controls::byName(qPrintable(name)));
    QCOMPARE(QRect(control->mapTo(&w.form, QPoint(0, 0)), control->size()), inWindow);
    QVERIFY(control->isVisible());
    // Qt sets this attribute on a widget given a font of its own; without it the control follows
    // the window's font.
    QVERIFY(!control->testAttribute(Qt::WA_SetFont));

    QString shown;
    // QAbstractButton covers push and radio buttons alike. The plot and the scroll bar match none
    // of these casts, so shown stays empty for them and their captions in the table must be empty
    // too.
    if (auto *button = qobject_cast<QAbstractButton *>(control))
        shown = button->text();
    else if (auto *edit = qobject_cast<QLineEdit *>(control))
        shown = edit->text();
    else if (auto *label = qobject_cast<QLabel *>(control))
        shown = label->text();
    else if (auto *frame = qobject_cast<QGroupBox *>(control))
        shown = frame->title();
    QCOMPARE(shown, text);

    // Nothing moves or resizes with the window.
    w.form.resize(900, 700);
    QCOMPARE(control->geometry(), pixels);
    w.form.resize(300, 200);
    QCOMPARE(control->geometry(), pixels);
}

void TestForm1::window()
{
    ShownForm w;
    QCOMPARE(w.form.windowTitle(), QStringLiteral("300"));
    QCOMPARE(w.form.size(), QSize(590, 421));
    QCOMPARE(w.form.size(), QSize(controls::ClientWidthTwips / controls::TwipsPerPixel,
                                  controls::ClientHeightTwips / controls::TwipsPerPixel));
    QVERIFY(w.form.isWindow());
    QVERIFY(w.form.minimumSize() != w.form.maximumSize());
    QVERIFY(!w.form.layout());
    // Counts descendants at any depth, so a helper widget added inside a control would break this
    // as well.
    QCOMPARE(w.form.findChildren<QWidget *>().size(), qsizetype(controls::Table.size()));

    // The status line on pale yellow, as drawn.
    QVERIFY(w.label1->autoFillBackground());
    const QImage label = w.label1->grab().toImage();
    QCOMPARE(rgb(label.pixel(label.width() / 2, label.height() - 2)), rgb(qRgb(255, 255, 192)));

    QCOMPARE(w.hScroll2->orientation(), Qt::Horizontal);
    QCOMPARE(w.hScroll2->minimum(), 0);
    QCOMPARE(w.hScroll2->singleStep(), 1);
    QCOMPARE(w.hScroll2->pageStep(), 1);
    // Without tracking, valueChanged comes on release and not during a drag, on which
    // arrowClickAndDrag() relies.
    QVERIFY(!w.hScroll2->hasTracking());
}

void TestForm1::startUpState()
{
    ShownForm w;
    for (QRadioButton *option : w.form.findChildren<QRadioButton *>()) {
        // The marks at the start are on Option12 and Option13, which change no span when clicked;
        // the spans of 400 and 250 checked below do not follow from a mark.
        const bool topmost = option == w.option(12) || option == w.option(13);
        QVERIFY2(option->isChecked() == topmost, qPrintable(option->objectName()));
    }
    QCOMPARE(w.hScroll2->maximum(), 400);
    QCOMPARE(w.hScroll2->value(), 0);
    QVERIFY(w.hScroll2->isEnabled());
    QCOMPARE(w.text2->text(), QString());
    QCOMPARE(w.label1->text(), QString());
    QCOMPARE(w.text6->text(), utf8Text(caption::InitialReadout));
    QCOMPARE(w.command1->text(), utf8Text(caption::StartSampling));
    QCOMPARE(w.command2->text(), utf8Text(caption::Connect));

    // A fresh sweep at 400 by 250 units, not sampling; a trigger would have
    // a band of 0.08 V (4 units), and auto would wait 100 ms of 0.08 ms
    // samples.
    Sweep expected;
    // The comparison takes in the whole Sweep and not just the fields set here, so it also fails
    // if something else has moved from its default.
    expected.setXSpan(400);
    expected.setYSpan(250);
    expected.setHysteresis(4);
    expected.setAutoWait(1250);
    QVERIFY(w.sweep() == expected);
    QVERIFY(!w.sampling());
    QVERIFY(!w.form.framePending());

    QVERIFY(!w.line().isOpen());
    QCOMPARE(w.line().lineSettings().baud, 19200); // 8 data bits, no parity, one stop bit: fixed

    PlotSurface &surface = w.surface();
    QCOMPARE(surface.style(), PlotSurface::Style::Solid);
    QCOMPARE(surface.xSpan(), 400);
    QCOMPARE(surface.ySpan(), 250);
    // The coordinate system spans 400 by 250 units.
    surface.point(200, 125, tracepainter::PointColour);
    surface.point(400, 0, tracepainter::PointColour);
    surface.point(0, 250, tracepainter::PointColour);
    // (200, 125) is half of both spans and lands at column 396 / 2 and row 316 / 2; the other two
    // points are the bottom right and top left corners.
    QCOMPARE(at(surface.image(), 198, 158), Black);
    QCOMPARE(at(surface.image(), 396, 316), Black);
    QCOMPARE(at(surface.image(), 0, 0), Black);

    w.form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.form));
    QCOMPARE(QApplication::focusWidget(), w.text2);
}

void TestForm1::tabOrder()
{
    ShownForm w;
    const QStringList expected = {
        "Text2", "Command1", "Command2", "Command4", "Picture1", "Option1", "Option2",
        "Option4", "Option5", "Option6", "Option3", "HScroll2", "Text6", "Option12",
        "Option13", "Command3", "Option14", "Option15", "Option16"};

    // The chain from the window itself: the first stop is Text2.
    QStringList chain;
    // The focus chain is a ring through the window and its widgets, those without Tab focus
    // included, so the walk ends when it is back at the window and filters on the way.
    for (QWidget *next = w.form.nextInFocusChain(); next != &w.form; next = next->nextInFocusChain()) {
        if (next->focusPolicy() & Qt::TabFocus)
            chain << next->objectName();
    }
    QCOMPARE(chain, expected);

    // Frames and labels never take the focus.
    for (const char *name : {"Frame1", "Frame2", "Label1", "Label4"})
        QCOMPARE(w.form.findChild<QWidget *>(name)->focusPolicy(), Qt::NoFocus);

    // And the Tab key walks the first stops in that order.
    w.form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.form));
    // Index 0 already has the focus, so five presses lead from Text2 to Option1. The key goes to
    // whichever widget is focused at that moment.
    for (int i = 1; i <= 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), expected.at(i));
    }
}

void TestForm1::optionGroups()
{
    ShownForm w;
    const QList<int> timeBase = {13, 14, 3, 1, 2, 15, 16};
    const QList<int> vertical = {12, 4, 5, 6};
    for (int n : timeBase)
        QCOMPARE(w.option(n)->parentWidget()->objectName(), QStringLiteral("Frame1"));
    for (int n : vertical)
        QCOMPARE(w.option(n)->parentWidget()->objectName(), QStringLiteral("Frame2"));

    // Selecting one clears the others of its frame only.
    for (int n : vertical) {
        w.option(n)->click();
        for (int m : vertical)
            QCOMPARE(w.option(m)->isChecked(), m == n);
        // Option13 is still marked from the start. Option 6, the last one clicked in this loop, is
        // in turn the mark that the second loop expects to stay.
        QVERIFY(w.option(13)->isChecked());
    }
    for (int n : timeBase) {
        w.option(n)->click();
        for (int m : timeBase)
            QCOMPARE(w.option(m)->isChecked(), m == n);
        QVERIFY(w.option(6)->isChecked());
    }
}

void TestForm1::topmostOptionsOnlyMoveTheMark()
{
    ShownForm w;
    w.option(2)->click(); // "16ms"
    w.option(6)->click(); // 300 units
    w.hScroll2->setValue(30);
    QCOMPARE(w.sweep().xSpan(), 800);
    const Sweep before = w.sweep();
    const QImage picture = w.picture().copy();
    const QString readout = w.text6->text();

    w.option(13)->click();
    w.option(12)->click();
    // The marks move although the sweep keeps its 800 units, so after this the mark no longer
    // tells the span in use.
    QVERIFY(w.option(13)->isChecked());
    QVERIFY(!w.option(2)->isChecked());
    QVERIFY(w.option(12)->isChecked());
    QVERIFY(w.sweep() == before);
    QCOMPARE(w.picture(), picture);
    QCOMPARE(w.text6->text(), readout);
    QCOMPARE(w.hScroll2->maximum(), 800);
    QCOMPARE(w.hScroll2->value(), 30);
}

void TestForm1::pictureBackground()
{
    ShownForm w;
    const QImage graticule = makeGraticule();
    const QImage &image = w.picture();
    QCOMPARE(image.size(), QSize(397, 317));
    QCOMPARE(image.copy(0, 0, 397, 316), graticule.convertToFormat(image.format()));
    const QRgb buttonFace = rgb(w.picture1->palette().color(QPalette::Button).rgb());
    QVERIFY(buttonFace != rgb(qRgb(227, 227, 227)));
    // A quarter turn clockwise makes the bottom row the leftmost column, so countInColumn() can
    // count along row 316, the one below the graticule: all 397 pixels must be button face.
    QCOMPARE(countInColumn(image.transformed(QTransform().rotate(90)), 0, 0, 396, buttonFace), 397);

    // On screen the inside sits within the 2-pixel border.
    QCOMPARE(w.picture1->contentsRect(), QRect(2, 2, 397, 317));
    const QImage shown = w.picture1->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), QSize(401, 321));
    QCOMPARE(shown.copy(2, 2, 397, 317), image);
}

void TestForm1::stateTable()
{
    // Declared before the window and so destroyed after it, which keeps the device's end in place
    // while the window is taken down.
    PtyPair device;
    QVERIFY(device.isValid());
    ShownForm w;
    w.attach(device);

    // The first two arguments are the link and the sampling state. The last one is false just in
    // the row where sampling runs, when the cursor cannot be moved.
    w.checkRow(false, false, caption::Connect, caption::StartSampling, true);

    QTest::mouseClick(w.command2, Qt::LeftButton);
    QCOMPARE(receive(device, 1), QByteArray("d"));
    w.checkRow(true, false, caption::Disconnect, caption::StartSampling, true);
    QCOMPARE(w.label1->text(), utf8Text(status::Connected));

    QTest::mouseClick(w.command1, Qt::LeftButton);
    QCOMPARE(receive(device, 1), QByteArray("o"));
    w.checkRow(true, true, caption::Disconnect, caption::StopSampling, false);
    QCOMPARE(w.label1->text(), utf8Text(status::Started));

    QTest::mouseClick(w.command1, Qt::LeftButton);
    QCOMPARE(receive(device, 1), QByteArray("d"));
    w.checkRow(true, false, caption::Disconnect, caption::StartSampling, true);
    QCOMPARE(w.label1->text(), utf8Text(status::Stopped));

    QTest::mouseClick(w.command2, Qt::LeftButton);
    QCOMPARE(receive(device, 1), QByteArray("d"));
    w.checkRow(false, false, caption::Connect, caption::StartSampling, true);
    QCOMPARE(w.label1->text(), utf8Text(status::Disconnected));
    // Nothing beyond the bytes read above may have been sent, a doubled d for example.
    QCOMPARE(receiveRest(device), QByteArray());
}

void TestForm1::disconnectDuringSampling()
{
    PtyPair device;
    ShownForm w;
    w.attach(device);
    // Has to exist before a press that may open a message box, because a modal box would hold up
    // the test.
    MessageBoxCloser boxes;

    w.command2->click();
    w.command1->click();
    QCOMPARE(receive(device, 2), QByteArray("do"));
    w.command2->click();
    // One d covers both the end of sampling and the closing of the link; receiveRest() below makes
    // sure that no second one follows.
    QCOMPARE(receive(device, 1), QByteArray("d"));
    // Sampling ends with the link: the last trace can be measured at once.
    w.checkRow(false, false, caption::Connect, caption::StartSampling, true);
    QCOMPARE(w.hScroll2->value(), 0);
    QCOMPARE(w.label1->text(), utf8Text(status::Disconnected));
    QCOMPARE(receiveRest(device), QByteArray());

    // Starting is refused on a closed port.
    w.command1->click();
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.seen.at(0).text, utf8Text(message::ConnectFirst));
    w.checkRow(false, false, caption::Connect, caption::StartSampling, true);

    // Connecting again, the next press starts at once.
    w.command2->click();
    QCOMPARE(receive(device, 1), QByteArray("d"));
    w.checkRow(true, false, caption::Disconnect, caption::StartSampling, true);
    w.command1->click();
    QCOMPARE(receive(device, 1), QByteArray("o"));
    w.checkRow(true, true, caption::Disconnect, caption::StopSampling, false);
    QCOMPARE(boxes.seen.size(), 1);
}

void TestForm1::stopResetsTheCursorBeforeItsTexts()
{
    PtyPair device;
    ShownForm w;
    w.attach(device);
    // The cursor has to be away from 0, because stopping sets it to 0 and a value that does not
    // change gives no signal to record.
    w.hScroll2->setValue(50);
    w.command2->click();
    w.command1->click();
    QCOMPARE(receive(device, 2), QByteArray("do"));

    struct Seen { int value; QString caption; QString status; bool enabled; QByteArray sent; };
    QList<Seen> changes;
    // The slot runs in the middle of the stop, so what it records is the order of the steps: the
    // bar is already enabled, while the caption, the status and the link are still as they were
    // during sampling.
    connect(w.hScroll2, &QScrollBar::valueChanged, this, [&](int value) {
        changes.append({value, w.command1->text(), w.label1->text(), w.hScroll2->isEnabled(),
                        device.readSentUntilNow()});
    });
    w.command1->click();
    QCOMPARE(receive(device, 1), QByteArray("d"));
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.at(0).value, 0);
    QCOMPARE(changes.at(0).caption, utf8Text(caption::StopSampling));
    QCOMPARE(changes.at(0).status, utf8Text(status::Started));
    QVERIFY(changes.at(0).enabled);
    QCOMPARE(changes.at(0).sent, QByteArray());
    QCOMPARE(w.text6->text(), QStringLiteral("0ms,0V"));
    QCOMPARE(w.label1->text(), utf8Text(status::Stopped));
}

void TestForm1::startRefusedOnClosedPort()
{
    ShownForm w;
    // The function gives the status as it stands while the box is up. The text has to be set
    // before the box is shown, or the operator would read the old one until closing it.
    MessageBoxCloser boxes([&w] { return w.label1->text(); });
    const Sweep before = w.sweep();

    QTest::mouseClick(w.command1, Qt::LeftButton);
    QCOMPARE(boxes.seen.size(), 1);
    const MessageBoxCloser::Seen &box = boxes.seen.at(0);
    QCOMPARE(box.text, utf8Text(message::ConnectFirst));
    QCOMPARE(box.title, utf8Text(caption::ApplicationTitle));
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    QCOMPARE(box.standardButtons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box.buttonCount, 1);
    QVERIFY(box.modal);
    QCOMPARE(box.statusAtShow, utf8Text(status::PortNotOpen));

    QCOMPARE(w.label1->text(), utf8Text(status::PortNotOpen));
    QVERIFY(w.sweep() == before);
    w.checkRow(false, false, caption::Connect, caption::StartSampling, true);
}

// The last-sample box lays its numbers out without text shaping, which is
// cheaper; they must still draw exactly as a box that shapes them does, and
// what the operator types is shaped as usual.
void TestForm1::lastSampleBoxDrawsAsAPlainBox()
{
    PtyPair device;
    ShownForm w;
    w.attach(device);
    w.command2->click();
    w.command1->click();
    QCOMPARE(receive(device, 2), QByteArray("do"));
    device.write(bytesOf(1, 7));
    QTRY_COMPARE(w.text2->text(), QStringLiteral(" 7"));
    QVERIFY(w.text2->font().styleStrategy() & QFont::PreferNoShaping);
    // Apart from the strategy, the box keeps the window's font.
    QCOMPARE(QFontInfo(w.text2->font()).family(), QFontInfo(w.form.font()).family());
    QCOMPARE(w.text2->font().pointSizeF(), w.form.font().pointSizeF());

    // A child of the window, so it inherits the same font; the same size makes the two grabs
    // comparable pixel by pixel. Declared after w, it is destroyed first and takes itself off the
    // window's children.
    QLineEdit plain(&w.form);
    plain.resize(w.text2->size());
    plain.show();
    QVERIFY(!(plain.font().styleStrategy() & QFont::PreferNoShaping));
    // A focused box would draw its caret and focus frame and so differ from the plain one.
    w.command1->setFocus();
    QVERIFY(!w.text2->hasFocus());
    const auto drawsAsPlain = [&](const QString &text) {
        plain.setText(text);
        return w.text2->grab().toImage() == plain.grab().toImage();
    };
    for (int value = 0; value < 256; ++value) {
        const QString number = QLatin1Char(' ') + QString::number(value);
        w.text2->setText(number);
        QVERIFY2(drawsAsPlain(number), qPrintable(number));
    }

    // Typed text, which may kern or join its letters, is shaped.
    w.text2->clear();
    QTest::keyClicks(w.text2, QStringLiteral("AV To fi"));
    QCOMPARE(w.text2->text(), QStringLiteral("AV To fi"));
    QVERIFY(!(w.text2->font().styleStrategy() & QFont::PreferNoShaping));
    QVERIFY(drawsAsPlain(w.text2->text()));

    // The next number is the program's again.
    device.write(bytesOf(1, 9));
    QTRY_COMPARE(w.text2->text(), QStringLiteral(" 9"));
    QVERIFY(w.text2->font().styleStrategy() & QFont::PreferNoShaping);
    QVERIFY(drawsAsPlain(w.text2->text()));
}

void TestForm1::clearKeepsTheSweepGoing()
{
    PtyPair device;
    ShownForm w;
    w.attach(device);
    w.command2->click();
    w.command1->click();
    QCOMPARE(receive(device, 2), QByteArray("do"));

    device.write(bytesOf(10, 200));
    // Ten bytes at two positions each. The position can move before the drawing is done, so the
    // picture is read once no frame is pending.
    QTRY_COMPARE(w.sweep().position(), 20);
    QTRY_VERIFY(!w.form.framePending());
    QCOMPARE(w.text2->text(), QStringLiteral(" 200"));
    QVERIFY(w.picture() != w.bare);
    const Sweep before = w.sweep();

    QTest::mouseClick(w.command4, Qt::LeftButton);
    QCOMPARE(w.text2->text(), QString());
    QCOMPARE(w.picture(), w.bare);
    // Clearing touches the picture and the box but not the sweep, so the next byte goes on at
    // position 20.
    QVERIFY(w.sweep() == before);

    device.write(bytesOf(1, 100));
    QTRY_COMPARE(w.sweep().position(), 22);
    QTRY_VERIFY(!w.form.framePending());
    QCOMPARE(w.sweep().valueAt(20), 100);
    // Position 19 is the midpoint of the 200 before the clearing and the 100 after it.
    QCOMPARE(w.sweep().valueAt(19), 150);
    QCOMPARE(w.text2->text(), QStringLiteral(" 100"));
    const QImage image = w.picture();
    // One segment, from the bottom-left corner to (20, 100).
    QCOMPARE(at(image, 0, 316), Red);
    // (20, 100) is column 19.8, so 20, and row 150 * 316 / 250 = 189.6, so 190. With no red
    // farther left than the corner or right of this point, the older trace has not been drawn
    // again beyond the new segment.
    QCOMPARE(at(image, columnOf(20, 400), rowOf(100, 250)), Red);
    QCOMPARE(rightmostColumn(image, Red), columnOf(20, 400));
}

void TestForm1::readout_data()
{
    QTest::addColumn<int>("v");
    QTest::addColumn<int>("sample");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << 0 << "0ms,0V";
    // A position is 0.04 ms and a value step 1/51 V: 100 gives 4 ms and 128 gives 2.5098 V.
    // Numbers have up to 15 significant digits, no zero before the point, and an exponent of two
    // digits when small.
    QTest::newRow("100") << 100 << 128 << "4ms,2.50980392156863V";
    QTest::newRow("3") << 3 << 51 << ".12ms,1V";
    QTest::newRow("1") << 1 << 1 << ".04ms,1.96078431372549E-02V";
    QTest::newRow("10") << 10 << 0 << ".4ms,0V";
    QTest::newRow("3198") << 3198 << 255 << "127.92ms,5V";
    // No sweep reaches the right end: it reads what the trace started with.
    QTest::newRow("3200") << 3200 << 255 << "128ms,0V";
}

void TestForm1::readout()
{
    QFETCH(int, v);
    QFETCH(int, sample);
    QFETCH(QString, text);

    ShownForm w;
    w.option(16)->click(); // the whole array in range
    storeAt(w, v, sample);
    // Moves the cursor somewhere other than v first, since setting the value it already has would
    // not write the readout.
    w.hScroll2->setValue(v == 0 ? 7 : 0);
    w.text6->setText(QStringLiteral("typed over"));
    w.hScroll2->setValue(v);
    QCOMPARE(w.text6->text(), text);
    QCOMPARE(w.text6->cursorPosition(), 0); // the start shows in a narrow box
}

void TestForm1::cursorLine_data()
{
    QTest::addColumn<int>("option"); // 0: the start-up time base
    QTest::addColumn<int>("xSpan");
    QTest::addColumn<int>("v");
    QTest::newRow("start-up, 10") << 0 << 400 << 10;
    QTest::newRow("start-up, 100") << 0 << 400 << 100;
    QTest::newRow("start-up, right end") << 0 << 400 << 400;
    QTest::newRow("1ms, 25") << 14 << 50 << 25;
    QTest::newRow("4ms, 1") << 3 << 200 << 1;
    QTest::newRow("64ms, 1601") << 16 << 3200 << 1601;
}

void TestForm1::cursorLine()
{
    QFETCH(int, option);
    QFETCH(int, xSpan);
    QFETCH(int, v);

    ShownForm w;
    if (option)
        w.option(option)->click();
    w.hScroll2->setValue(v);
    const QImage image = w.picture();
    // Position 1601 of 3200 is 198.1 and so column 198; position 1 of 200 is 1.98 and so column 2.
    const int column = columnOf(v, xSpan);

    // Dashed: white and gaps in its column (row 0 is the graticule's white
    // rim, row 316 the trace at 0 V), and no white beside it.
    const int whites = countInColumn(image, column, 1, 315, White);
    // A solid line would give 315 and a missing one none; the bounds leave room for how the dashes
    // fall.
    QVERIFY2(whites > 150 && whites < 300, qPrintable(QString::number(whites)));
    // Position 400 of 400 is the last column, 396, so its right neighbour is outside the image and
    // skipped.
    for (int x : {column - 1, column + 1}) {
        if (x >= 0 && x < PlotSurface::Width)
            QCOMPARE(countInColumn(image, x, 1, 315, White), 0);
    }
    QCOMPARE(w.surface().style(), PlotSurface::Style::Dashed);
    // The redraw after start-up is the single point (0, 0).
    QCOMPARE(rightmostColumn(image, Red), -1);
    QCOMPARE(at(image, 0, 316), Black);

    // The view shows it without waiting for anything else.
    QTRY_COMPARE(rgb(w.picture1->grab().toImage().pixel(2 + column, 2 + 100)),
                 at(image, column, 100));
}

// The live sweep draws even positions only; the cursor's redraw goes through
// the interpolated odd ones as well, up to the sweep's position inclusive.
void TestForm1::redrawShowsInterpolatedPositions()
{
    ShownForm w;
    w.option(14)->click(); // 50 units
    const Sweep &sweep = w.sweep();
    // A sweep of 0 then 250s, the byte that ends it, then a 0: position 1
    // now lies halfway between the 250 before the wrap and the 0 after it,
    // while positions 0 and 2 hold 0; position 4, where the sweep goes on,
    // still holds the 250 of the sweep before.
    w.storeSweep(bytesOf(1, 0) + bytesOf(24, 250) + bytesOf(1, 7) + bytesOf(1, 0));
    // The first 25 bytes fill positions 0 to 48. The 7 would fall on 50, the end of the span, so
    // it is dropped and the next sweep goes on from position 2, where the last 0 is stored.
    QCOMPARE(sweep.position(), 4);
    QCOMPARE(sweep.valueAt(0), 0);
    // (250 + 0) / 2: the dropped 7 does not count as the sample before.
    QCOMPARE(sweep.valueAt(1), 125);
    QCOMPARE(sweep.valueAt(2), 0);
    QCOMPARE(sweep.valueAt(4), 250);
    const Sweep before = sweep;

    w.hScroll2->setValue(40);
    const QImage image = w.picture();
    // Position 1 of 50 is column 8 and the value 125 is row 158. The rectangle allows a little
    // around that point, as a gap between the dashes may fall on it.
    QVERIFY(anyInRect(image, QRect(columnOf(1, 50) - 1, rowOf(125, 250) - 2, 3, 5), Red));
    // Position 4 is the last one drawn: up at the top, nothing after.
    QVERIFY(anyInRect(image, QRect(columnOf(4, 50) - 1, 0, 3, 3), Red));
    QCOMPARE(rightmostColumn(image, Red), columnOf(4, 50));
    QCOMPARE(w.text6->text(), QStringLiteral("1.6ms,4.90196078431373V")); // 250 from the sweep before

    // Exactly the redraw done by hand: the cursor, the first point, then
    // every position in turn, dashed.
    PlotSurface expected(w.bare);
    // The order matters for an exact match: the cursor line comes first and the trace is drawn
    // over it, with lineTo() going on from the point before.
    expected.setSpans(50, 250);
    expected.setStyle(PlotSurface::Style::Dashed);
    expected.line(40, 0, 40, tracepainter::CursorTop, tracepainter::CursorColour);
    expected.point(0, sweep.valueAt(0), tracepainter::PointColour);
    for (int position = 1; position <= 4; ++position)
        expected.lineTo(position, sweep.valueAt(position), tracepainter::TraceColour);
    QCOMPARE(image, expected.image());
    // The handler changed nothing in the sweep.
    QVERIFY(sweep == before);
}

void TestForm1::sameValueRunsNothing()
{
    ShownForm w;
    w.hScroll2->setValue(10);
    QCOMPARE(w.text6->text(), QStringLiteral(".4ms,0V"));

    // Clears the plot and writes over the readout, so a handler that ran again would be seen in
    // either.
    w.surface().clear();
    w.text6->setText(QStringLiteral("typed"));
    w.hScroll2->setValue(10);
    QCOMPARE(w.text6->text(), QStringLiteral("typed"));
    QCOMPARE(w.picture(), w.bare);

    w.hScroll2->setValue(11);
    QCOMPARE(w.text6->text(), QStringLiteral(".44ms,0V"));
    QVERIFY(w.picture() != w.bare);
}

void TestForm1::arrowClickAndDrag()
{
    ShownForm w;
    QScrollBar *bar = w.hScroll2;

    // The right arrow sits at the right end of the bar.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 3, bar->height() / 2));
    QCOMPARE(bar->value(), 1);
    QCOMPARE(w.text6->text(), QStringLiteral(".04ms,0V"));

    // Dragging the thumb moves no cursor until it is released.
    QStyleOptionSlider option;
    // Describes the bar's state to the style, so that the style can say where the thumb is. A
    // rectangle guessed from the bar's width would depend on the style in use.
    option.initFrom(bar);
    option.subControls = QStyle::SC_All;
    option.orientation = Qt::Horizontal;
    option.state |= QStyle::State_Horizontal;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    const QRect thumb = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                     QStyle::SC_ScrollBarSlider, bar);
    QVERIFY(thumb.isValid());
    QPoint point = thumb.center();
    QTest::mousePress(bar, Qt::LeftButton, {}, point);
    for (int i = 0; i < 10; ++i) {
        point += QPoint(15, 0);
        // A move during a drag has no button of its own but reports the left one as held, without
        // which the bar would not follow.
        QMouseEvent move(QEvent::MouseMove, point, bar->mapToGlobal(point), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &move);
    }
    QVERIFY(bar->isSliderDown());
    QVERIFY(bar->sliderPosition() > 100);
    QCOMPARE(bar->value(), 1);
    QCOMPARE(w.text6->text(), QStringLiteral(".04ms,0V"));
    const int position = bar->sliderPosition();
    QTest::mouseRelease(bar, Qt::LeftButton, {}, point);
    QCOMPARE(bar->value(), position);
    QCOMPARE(w.text6->text(), cursorReadout(position, 0));
}

void TestForm1::timeBase_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("fromSpan");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("toSpan");
    QTest::addColumn<bool>("redrawInNewSystem");

    // redrawInNewSystem tells in whose units the redraw caused by the cursor's return to 0 is
    // made: in these rows the new ones for spans up to 400, the old ones for 800 and more.
    QTest::newRow("16ms to 1ms") << 2 << 800 << 30 << 14 << 50 << true;
    // The cursor at 100 lies beyond the new maximum of 50, so the bar may report 50 before it
    // reports 0.
    QTest::newRow("16ms to 1ms, cursor beyond") << 2 << 800 << 100 << 14 << 50 << true;
    QTest::newRow("16ms to 4ms") << 2 << 800 << 30 << 3 << 200 << true;
    QTest::newRow("16ms to 8ms") << 2 << 800 << 30 << 1 << 400 << true;
    QTest::newRow("1ms to 16ms") << 14 << 50 << 30 << 2 << 800 << false;
    QTest::newRow("1ms to 32ms") << 14 << 50 << 30 << 15 << 1600 << false;
    QTest::newRow("1ms to 64ms") << 14 << 50 << 30 << 16 << 3200 << false;
}

void TestForm1::timeBase()
{
    QFETCH(int, from);
    QFETCH(int, fromSpan);
    QFETCH(int, cursor);
    QFETCH(int, to);
    QFETCH(int, toSpan);
    QFETCH(bool, redrawInNewSystem);

    ShownForm w;
    w.option(from)->click();
    const Sweep &sweep = w.sweep();
    QCOMPARE(sweep.xSpan(), fromSpan);
    w.storeSweep(bytesOf(10, 100));
    QCOMPARE(sweep.position(), 20);
    w.hScroll2->setValue(cursor);

    struct Change { int value; int xSpan; int maximum; };
    QList<Change> changes;
    connect(w.hScroll2, &QScrollBar::valueChanged, this, [&](int value) {
        // Records the span and the maximum as a slot sees them: both must already be the new ones
        // whenever the value changes, the first time included.
        changes.append({value, w.sweep().xSpan(), w.hScroll2->maximum()});
    });
    w.option(to)->click();

    QCOMPARE(sweep.xSpan(), toSpan);
    QCOMPARE(w.hScroll2->maximum(), toSpan);
    QCOMPARE(w.hScroll2->value(), 0);
    QVERIFY(!changes.isEmpty());
    for (const Change &c : changes) {
        QCOMPARE(c.xSpan, toSpan);
        QCOMPARE(c.maximum, toSpan);
    }
    QCOMPARE(changes.last().value, 0);
    QCOMPARE(w.text6->text(), QStringLiteral("0ms,1.96078431372549V"));
    QCOMPARE(sweep.position(), 20);

    // The redraw's system shows in how far the trace to position 20 reaches.
    const QImage image = w.picture();
    // With a new span of 50 the end is 20 * 396 / 50 = 158.4, so column 158; with 200 it is column
    // 40. The trace is dashed, so its last columns may fall in a gap, hence the three columns of
    // slack.
    const int end = columnOf(20, redrawInNewSystem ? toSpan : fromSpan);
    const int reach = rightmostColumn(image, Red);
    QVERIFY2(reach <= end && reach >= end - 3,
             qPrintable(QStringLiteral("reaches %1, end %2").arg(reach).arg(end)));
    QVERIFY(countInColumn(image, 0, 1, 315, White) > 0);

    // Whatever is drawn next is in the new system.
    w.surface().point(toSpan, 0, tracepainter::PointColour);
    QCOMPARE(at(w.picture(), 396, 316), Black);
}

void TestForm1::longSpanWithCursorAtZeroDrawsNothing()
{
    ShownForm w;
    w.storeSweep(bytesOf(10, 100));
    const QImage stored = w.picture().copy();
    // The cursor is already at 0, so resetting it gives no signal and hence no redraw: the old
    // trace stays, drawn in the old units. The readout is refreshed all the same, and the surface
    // takes the new span for what follows.
    w.option(2)->click();
    QCOMPARE(w.sweep().xSpan(), 800);
    QCOMPARE(w.hScroll2->maximum(), 800);
    QCOMPARE(w.picture(), stored);
    QCOMPARE(w.text6->text(), QStringLiteral("0ms,1.96078431372549V")); // the 100 stored at 0
    w.surface().point(800, 0, tracepainter::PointColour);
    QCOMPARE(at(w.picture(), 396, 316), Black);
}

void TestForm1::verticalRange_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("ySpan");
    QTest::newRow("200") << 6 << 4 << 150;
    QTest::newRow("625") << 4 << 5 << 250;
    QTest::newRow("800") << 4 << 6 << 300;
}

void TestForm1::verticalRange()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, ySpan);

    ShownForm w;
    w.option(from)->click();
    w.storeSweep(bytesOf(5, 60));
    w.hScroll2->setValue(5);
    const QImage before = w.picture().copy();
    const Sweep state = w.sweep();
    const QString readout = w.text6->text();

    w.option(to)->click();
    QCOMPARE(w.sweep().ySpan(), ySpan);
    // A copy with just the span changed, so the comparison shows that nothing else in the sweep
    // moved.
    Sweep expected = state;
    expected.setYSpan(ySpan);
    QVERIFY(w.sweep() == expected);
    // Unlike a change of time base with the cursor away from 0, this redraws nothing: the picture
    // keeps its old scale until something new is drawn.
    QCOMPARE(w.picture(), before);
    QCOMPARE(w.text6->text(), readout);
    QCOMPARE(w.hScroll2->value(), 5);

    // The next drawing uses the new height: ySpan reaches the top row.
    w.surface().point(0, ySpan, tracepainter::PointColour);
    QCOMPARE(at(w.picture(), 0, 0), Black);
    w.surface().point(200, ySpan / 2, tracepainter::PointColour);
    QCOMPARE(at(w.picture(), 198, 158), Black);
}

void TestForm1::narrowerSpanEndsTheSweepAtTheNextByte()
{
    PtyPair device;
    ShownForm w;
    w.attach(device);
    w.option(2)->click(); // 800 units
    w.command2->click();
    w.command1->click();
    QCOMPARE(receive(device, 2), QByteArray("do"));

    device.write(bytesOf(300, 80));
    QTRY_COMPARE(w.sweep().position(), 600);
    w.option(3)->click(); // 200 units, below the sweep's position
    // The position of 600 is now beyond the end at 200 and stays there until a byte comes in; that
    // byte ends the sweep.
    QCOMPARE(w.sweep().position(), 600);
    QVERIFY(!w.form.framePending());
    QVERIFY(w.picture() != w.bare);

    device.write(bytesOf(1, 90));
    QTRY_COMPARE(w.sweep().position(), 2);
    QTRY_VERIFY(!w.form.framePending());
    QCOMPARE(w.picture(), w.bare); // cleared, the byte dropped
    // The 90 is stored neither at 600 nor as the previous sample, so the next midpoint is taken
    // from the 80 before it: (80 + 160) / 2 = 120.
    QCOMPARE(w.sweep().valueAt(600), 0);
    QCOMPARE(w.sweep().previousSample(), 80);

    device.write(bytesOf(1, 160));
    QTRY_COMPARE(w.sweep().position(), 4);
    QTRY_VERIFY(!w.form.framePending());
    QCOMPARE(w.sweep().valueAt(2), 160);
    QCOMPARE(w.sweep().valueAt(1), 120);
    const QImage image = w.picture();
    // After the clearing the trace starts from the bottom left corner, so the one segment goes
    // from (0, 0) to (2, 160), which is column 4, row 114.
    QCOMPARE(at(image, 0, 316), Red);
    QCOMPARE(at(image, columnOf(2, 200), rowOf(160, 250)), Red);
    QCOMPARE(rightmostColumn(image, Red), columnOf(2, 200));
}

void TestForm1::failedOpen()
{
    const QString path = QStringLiteral("/nonexistent/quorvel-port");
    ShownForm w;
    w.form.setDevicePath(path.toLocal8Bit());
    // Gives the sweep a position of 40, so that the reset to 0 on a failed opening can be seen.
    w.storeSweep(bytesOf(20, 50));
    QCOMPARE(w.sweep().position(), 40);
    MessageBoxCloser boxes([&w] { return w.label1->text(); });

    QTest::mouseClick(w.command2, Qt::LeftButton);
    QCOMPARE(boxes.seen.size(), 1);
    const MessageBoxCloser::Seen &box = boxes.seen.at(0);
    const QString reason = w.line().errorText();
    QVERIFY(!reason.isEmpty());
    // The failure and its reason, then the ports found and how to choose.
    QVERIFY2(box.text.startsWith(QStringLiteral("串口打开失败！\n") + path + QStringLiteral(": ") + reason + QLatin1Char('\n')),
             qPrintable(box.text));
    QVERIFY(box.text.endsWith(utf8Text(message::HowToChoosePort)));
    QCOMPARE(box.title, utf8Text(caption::ApplicationTitle));
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    QCOMPARE(box.standardButtons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box.buttonCount, 1);
    QCOMPARE(box.statusAtShow, utf8Text(status::OpenFailed));

    QVERIFY(!w.line().isOpen());
    QCOMPARE(w.sweep().position(), 0);
    w.checkRow(false, false, caption::Connect, caption::StartSampling, true);
    QCOMPARE(w.label1->text(), utf8Text(status::OpenFailed));

    // Start is still refused, and once the device exists it connects.
    QTest::mouseClick(w.command1, Qt::LeftButton);
    QCOMPARE(boxes.seen.size(), 2);
    QCOMPARE(boxes.seen.at(1).text, utf8Text(message::ConnectFirst));

    PtyPair device;
    w.attach(device);
    QTest::mouseClick(w.command2, Qt::LeftButton);
    QCOMPARE(receive(device, 1), QByteArray("d"));
    w.checkRow(true, false, caption::Disconnect, caption::StartSampling, true);
    QCOMPARE(boxes.seen.size(), 2);
}

void TestForm1::deviceLostDuringSampling()
{
    // Held by pointer so that it can be replaced later, and declared before the window so that it
    // outlives it.
    auto device = std::make_unique<PtyPair>();
    ShownForm w;
    w.attach(*device);
    MessageBoxCloser boxes;
    w.command2->click();
    w.command1->click();
    QCOMPARE(receive(*device, 2), QByteArray("do"));
    device->write(bytesOf(50, 120));
    QTRY_COMPARE(w.sweep().position(), 100);
    QTRY_VERIFY(!w.form.framePending());
    // Taken once no frame is pending, or a late frame could change the picture and be mistaken for
    // an effect of the loss.
    const Sweep before = w.sweep();
    const QImage trace = w.picture().copy();
    QVERIFY(trace != w.bare);

    device->closeMaster();
    // The loss is noticed in the event loop some time after the closing, hence the wait. It is
    // reported in the status alone, as boxes.seen confirms below.
    QTRY_COMPARE(w.label1->text(), utf8Text(status::ConnectionLost));
    QVERIFY(!w.line().isOpen());
    // Sampling ends with the loss, nothing sent; the trace stays to measure.
    w.checkRow(false, false, caption::Connect, caption::StartSampling, true);
    QVERIFY(w.sweep() == before);
    QCOMPARE(w.picture(), trace);
    QVERIFY(boxes.seen.isEmpty());
    QVERIFY(w.form.isVisible());

    // A new device end: connect, start again and carry on from a new sweep.
    device = std::make_unique<PtyPair>();
    w.attach(*device);
    w.command2->click();
    QCOMPARE(receive(*device, 1), QByteArray("d"));
    w.checkRow(true, false, caption::Disconnect, caption::StartSampling, true);
    QCOMPARE(w.label1->text(), utf8Text(status::Connected));
    w.command1->click();
    QCOMPARE(receive(*device, 1), QByteArray("o"));
    device->write(bytesOf(3, 30));
    // Three bytes give 6, counted from 0 and not from the 100 where the lost sweep stood.
    QTRY_COMPARE(w.sweep().position(), 6);
    QCOMPARE(w.sweep().valueAt(0), 30);
    QTRY_COMPARE(w.text2->text(), QStringLiteral(" 30"));
    w.command1->click();
    QCOMPARE(receive(*device, 1), QByteArray("d"));
    w.checkRow(true, false, caption::Disconnect, caption::StartSampling, true);
    QVERIFY(boxes.seen.isEmpty());
}

QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
