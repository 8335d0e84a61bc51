#include "display/cursorreadout.h"
#include "formfixture.h"
#include "support/ptypair.h"
#include "window/graticule.h"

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
    return int(std::lround(x * (PictureBox::Width - 1) / xSpan));
}

int rowOf(double y, int ySpan)
{
    return int(std::lround((ySpan - y) * (PictureBox::Height - 1) / ySpan));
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
    for (int x = image.width() - 1; x >= 0; --x)
        if (countInColumn(image, x, 0, image.height() - 1, colour) > 0)
            return x;
    return -1;
}

bool anyInRect(const QImage &image, const QRect &rect, QRgb colour)
{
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

} // namespace

class TestForm1 : public QObject
{
    Q_OBJECT

private slots:
    void init();

    // Layout and start-up.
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

void TestForm1::init()
{
    qunsetenv("QUORVEL_PORT");
}

void TestForm1::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("twips");

    const auto row = [](const char *name, const char *kind, const char *parent,
                        const QString &text, int left, int top, int width, int height) {
        QTest::newRow(name) << QString::fromLatin1(name) << QByteArray(kind)
                            << QString::fromLatin1(parent) << text
                            << QRect(left, top, width, height);
    };
    row("Text2", "QLineEdit", "Form1", QString(), 7680, 1080, 1095, 375);
    row("Command1", "QPushButton", "Form1", QStringLiteral("采样开始"), 7680, 2520, 1095, 375);
    row("Command2", "QPushButton", "Form1", QStringLiteral("串口连接"), 7680, 3120, 1095, 375);
    row("Command4", "QPushButton", "Form1", QStringLiteral("信息清除"), 7680, 1920, 1095, 375);
    row("Picture1", "PictureView", "Form1", QString(), 1440, 600, 6015, 4815);
    row("Frame1", "QGroupBox", "Form1", QStringLiteral("S"), 240, 2760, 1095, 1935);
    row("Frame2", "QGroupBox", "Form1", QStringLiteral("V"), 240, 1080, 1095, 1215);
    row("Label1", "QLabel", "Form1", QString(), 4680, 5640, 2535, 615);
    row("HScroll2", "QScrollBar", "Form1", QString(), 1200, 5400, 6495, 150);
    row("Text6", "QLineEdit", "Form1", QStringLiteral("0ms,0V"), 120, 5760, 2295, 270);
    row("Label4", "QLabel", "Form1", QStringLiteral("坐标"), 120, 5280, 495, 255);
    row("Command3", "QPushButton", "Form1", QStringLiteral("结束"), 7680, 4080, 1095, 375);
    row("Option12", "QRadioButton", "Frame2", QStringLiteral("625"), 120, 240, 855, 180);
    row("Option4", "QRadioButton", "Frame2", QStringLiteral("200"), 120, 480, 855, 180);
    row("Option5", "QRadioButton", "Frame2", QStringLiteral("625"), 120, 720, 855, 150);
    row("Option6", "QRadioButton", "Frame2", QStringLiteral("800"), 120, 960, 855, 150);
    row("Option13", "QRadioButton", "Frame1", QStringLiteral("4ms"), 120, 240, 735, 255);
    row("Option14", "QRadioButton", "Frame1", QStringLiteral("1ms"), 120, 480, 735, 180);
    row("Option3", "QRadioButton", "Frame1", QStringLiteral("4ms"), 120, 720, 735, 150);
    row("Option1", "QRadioButton", "Frame1", QStringLiteral("8ms"), 120, 840, 735, 255);
    row("Option2", "QRadioButton", "Frame1", QStringLiteral("16ms"), 120, 1080, 735, 180);
    row("Option15", "QRadioButton", "Frame1", QStringLiteral("32ms"), 120, 1320, 735, 180);
    row("Option16", "QRadioButton", "Frame1", QStringLiteral("64ms"), 120, 1560, 735, 180);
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
    QWidget *expectedParent = parent == QLatin1String("Form1")
            ? &w.form
            : w.form.findChild<QWidget *>(parent);
    QCOMPARE(control->parentWidget(), expectedParent);

    const QRect pixels(twips.x() / 15, twips.y() / 15, twips.width() / 15, twips.height() / 15);
    QCOMPARE(control->geometry(), pixels);
    QVERIFY(control->isVisible());
    QVERIFY(!control->testAttribute(Qt::WA_SetFont));

    QString shown;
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
    QVERIFY(w.form.isWindow());
    QVERIFY(w.form.minimumSize() != w.form.maximumSize());
    QVERIFY(!w.form.layout());
    QCOMPARE(w.form.findChildren<QWidget *>().size(), 23);

    // The status line on pale yellow, as drawn.
    QVERIFY(w.label1->autoFillBackground());
    const QImage label = w.label1->grab().toImage();
    QCOMPARE(rgb(label.pixel(label.width() / 2, label.height() - 2)), rgb(qRgb(255, 255, 192)));

    QCOMPARE(w.hScroll2->orientation(), Qt::Horizontal);
    QCOMPARE(w.hScroll2->minimum(), 0);
    QCOMPARE(w.hScroll2->singleStep(), 1);
    QCOMPARE(w.hScroll2->pageStep(), 1);
    QVERIFY(!w.hScroll2->hasTracking());
}

void TestForm1::startUpState()
{
    ShownForm w;
    for (QRadioButton *option : w.form.findChildren<QRadioButton *>()) {
        const bool topmost = option == w.option(12) || option == w.option(13);
        QVERIFY2(option->isChecked() == topmost, qPrintable(option->objectName()));
    }
    QCOMPARE(w.hScroll2->maximum(), 400);
    QCOMPARE(w.hScroll2->value(), 0);
    QVERIFY(w.hScroll2->isEnabled());
    QCOMPARE(w.text2->text(), QString());
    QCOMPARE(w.label1->text(), QString());
    QCOMPARE(w.text6->text(), QStringLiteral("0ms,0V"));
    QCOMPARE(w.command1->text(), QStringLiteral("采样开始"));
    QCOMPARE(w.command2->text(), QStringLiteral("串口连接"));

    ScopeState expected;
    expected.xSpan = 400;
    expected.ySpan = 250;
    QVERIFY(w.form.state() == expected);

    MSComm &comm = w.form.msComm1();
    QVERIFY(!comm.portOpen());
    QCOMPARE(comm.commPort(), 1);
    QVERIFY(comm.rtsEnable());
    QVERIFY(comm.dtrEnable());
    QCOMPARE(comm.settings(), QStringLiteral("19200,n,8,1"));
    QCOMPARE(comm.inputLen(), 750);
    QCOMPARE(comm.rThreshold(), 1);

    PictureBox &picture = w.form.picture1();
    QCOMPARE(picture.drawWidth(), 1);
    QCOMPARE(picture.drawStyle(), int(PictureBox::Solid));
    QCOMPARE(picture.image(), w.bare);
    // The coordinate system spans 400 by 250 units.
    picture.pSet(200, 125);
    picture.pSet(400, 0);
    picture.pSet(0, 250);
    QCOMPARE(at(picture.image(), 198, 158), Black);
    QCOMPARE(at(picture.image(), 396, 316), Black);
    QCOMPARE(at(picture.image(), 0, 0), Black);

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
    QCOMPARE(w.form.state().xSpan, qint16(800));
    const ScopeState before = w.form.state();
    const QImage picture = w.form.picture1().image().copy();
    const QString readout = w.text6->text();

    w.option(13)->click();
    w.option(12)->click();
    QVERIFY(w.option(13)->isChecked());
    QVERIFY(!w.option(2)->isChecked());
    QVERIFY(w.option(12)->isChecked());
    QVERIFY(w.form.state() == before);
    QCOMPARE(w.form.picture1().image(), picture);
    QCOMPARE(w.text6->text(), readout);
    QCOMPARE(w.hScroll2->maximum(), 800);
    QCOMPARE(w.hScroll2->value(), 30);
}

void TestForm1::pictureBackground()
{
    ShownForm w;
    const QImage graticule = makeGraticule();
    const QImage &image = w.form.picture1().image();
    QCOMPARE(image.size(), QSize(397, 317));
    QCOMPARE(image.copy(0, 0, 397, 316), graticule.convertToFormat(image.format()));
    const QRgb buttonFace = rgb(w.picture1->palette().color(QPalette::Button).rgb());
    QVERIFY(buttonFace != rgb(qRgb(227, 227, 227)));
    QCOMPARE(countInColumn(image.transformed(QTransform().rotate(90)), 0, 0, 396, buttonFace), 397);

    // On screen the inside sits within the 2-pixel border.
    QCOMPARE(w.picture1->contentsRect(), QRect(2, 2, 397, 317));
    const QImage shown = w.picture1->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), QSize(401, 321));
    QCOMPARE(shown.copy(2, 2, 397, 317), image);
}

void TestForm1::stateTable()
{
    PortDevice device;
    QVERIFY(device.isValid());
    ShownForm w;

    w.checkRow(false, VbFalse, "串口连接", "采样开始", true);

    QTest::mouseClick(w.command2, Qt::LeftButton);
    QCOMPARE(receive(device, 1), QByteArray("d"));
    w.checkRow(true, VbFalse, "串口断开", "采样开始", true);
    QCOMPARE(w.label1->text(), QStringLiteral("串口接通成功！"));

    QTest::mouseClick(w.command1, Qt::LeftButton);
    QCOMPARE(receive(device, 1), QByteArray("o"));
    w.checkRow(true, VbTrue, "串口断开", "采样停止", false);
    QCOMPARE(w.label1->text(), QStringLiteral("信息发送成功！"));

    QTest::mouseClick(w.command1, Qt::LeftButton);
    QCOMPARE(receive(device, 1), QByteArray("d"));
    w.checkRow(true, VbFalse, "串口断开", "采样开始", true);
    QCOMPARE(w.label1->text(), QStringLiteral("系统已停止"));

    QTest::mouseClick(w.command2, Qt::LeftButton);
    QCOMPARE(receive(device, 1), QByteArray("d"));
    w.checkRow(false, VbFalse, "串口连接", "采样开始", true);
    QCOMPARE(w.label1->text(), QStringLiteral("串口已断开！"));
    QCOMPARE(receiveRest(device), QByteArray());
}

void TestForm1::disconnectDuringSampling()
{
    PortDevice device;
    ShownForm w;
    MessageBoxCloser boxes;

    w.command2->click();
    w.command1->click();
    QCOMPARE(receive(device, 2), QByteArray("do"));
    w.command2->click();
    QCOMPARE(receive(device, 1), QByteArray("d"));
    w.checkRow(false, VbTrue, "串口连接", "采样停止", false);
    QCOMPARE(w.label1->text(), QStringLiteral("串口已断开！"));

    // Sampling cannot be stopped on a closed port.
    w.command1->click();
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.seen.at(0).text, QStringLiteral("操作错！请连接串口！"));
    w.checkRow(false, VbTrue, "串口连接", "采样停止", false);

    // Connecting again keeps sampling on; the next press stops, then starts.
    w.command2->click();
    QCOMPARE(receive(device, 1), QByteArray("d"));
    w.checkRow(true, VbTrue, "串口断开", "采样停止", false);
    w.command1->click();
    QCOMPARE(receive(device, 1), QByteArray("d"));
    w.checkRow(true, VbFalse, "串口断开", "采样开始", true);
    w.command1->click();
    QCOMPARE(receive(device, 1), QByteArray("o"));
    w.checkRow(true, VbTrue, "串口断开", "采样停止", false);
    QCOMPARE(boxes.seen.size(), 1);
}

void TestForm1::stopResetsTheCursorBeforeItsTexts()
{
    PortDevice device;
    ShownForm w;
    w.hScroll2->setValue(50);
    w.command2->click();
    w.command1->click();
    QCOMPARE(receive(device, 2), QByteArray("do"));

    struct Seen { int value; QString caption; QString status; bool enabled; QByteArray sent; };
    QList<Seen> changes;
    connect(w.hScroll2, &QScrollBar::valueChanged, this, [&](int value) {
        changes.append({value, w.command1->text(), w.label1->text(), w.hScroll2->isEnabled(),
                        device.readAvailable()});
    });
    w.command1->click();
    QCOMPARE(receive(device, 1), QByteArray("d"));
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.at(0).value, 0);
    QCOMPARE(changes.at(0).caption, QStringLiteral("采样停止"));
    QCOMPARE(changes.at(0).status, QStringLiteral("信息发送成功！"));
    QVERIFY(changes.at(0).enabled);
    QCOMPARE(changes.at(0).sent, QByteArray());
    QCOMPARE(w.text6->text(), QStringLiteral("0ms,0V"));
    QCOMPARE(w.label1->text(), QStringLiteral("系统已停止"));
}

void TestForm1::startRefusedOnClosedPort()
{
    ShownForm w;
    MessageBoxCloser boxes([&w] { return w.label1->text(); });
    const ScopeState before = w.form.state();

    QTest::mouseClick(w.command1, Qt::LeftButton);
    QCOMPARE(boxes.seen.size(), 1);
    const MessageBoxCloser::Seen &box = boxes.seen.at(0);
    QCOMPARE(box.text, QStringLiteral("操作错！请连接串口！"));
    QCOMPARE(box.title, QStringLiteral("Quorvel"));
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    QCOMPARE(box.standardButtons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box.buttonCount, 1);
    QVERIFY(box.modal);
    QCOMPARE(box.statusAtShow, QStringLiteral("串口未打开！"));

    QCOMPARE(w.label1->text(), QStringLiteral("串口未打开！"));
    QVERIFY(w.form.state() == before);
    w.checkRow(false, VbFalse, "串口连接", "采样开始", true);
}

void TestForm1::clearKeepsTheSweepGoing()
{
    PortDevice device;
    ShownForm w;
    w.command2->click();
    w.command1->click();
    QCOMPARE(receive(device, 2), QByteArray("do"));

    device.write(bytesOf(10, 200));
    QTRY_COMPARE(w.form.state().sweepPos, qint16(20));
    QCOMPARE(w.text2->text(), QStringLiteral(" 200"));
    QVERIFY(w.form.picture1().image() != w.bare);
    const ScopeState before = w.form.state();

    QTest::mouseClick(w.command4, Qt::LeftButton);
    QCOMPARE(w.text2->text(), QString());
    QCOMPARE(w.form.picture1().image(), w.bare);
    QVERIFY(w.form.state() == before);

    device.write(bytesOf(1, 100));
    QTRY_COMPARE(w.form.state().sweepPos, qint16(22));
    QCOMPARE(w.form.state().samples[20], qint16(100));
    QCOMPARE(w.form.state().samples[19], qint16(150));
    QCOMPARE(w.text2->text(), QStringLiteral(" 100"));
    const QImage image = w.form.picture1().image();
    // One segment, from the bottom-left corner to (20, 100).
    QCOMPARE(at(image, 0, 316), Red);
    QCOMPARE(at(image, columnOf(20, 400), rowOf(100, 250)), Red);
    QCOMPARE(rightmostColumn(image, Red), columnOf(20, 400));
}

void TestForm1::readout_data()
{
    QTest::addColumn<int>("v");
    QTest::addColumn<int>("sample");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << 0 << "0ms,0V";
    QTest::newRow("100") << 100 << 128 << "4ms,2.50980392156863V";
    QTest::newRow("3") << 3 << 51 << ".12ms,1V";
    QTest::newRow("1") << 1 << 1 << ".04ms,1.96078431372549E-02V";
    QTest::newRow("10") << 10 << 0 << ".4ms,0V";
    QTest::newRow("3200") << 3200 << 255 << "128ms,5V";
}

void TestForm1::readout()
{
    QFETCH(int, v);
    QFETCH(int, sample);
    QFETCH(QString, text);

    ShownForm w;
    w.option(16)->click(); // the whole array in range
    w.form.state().samples[v] = qint16(sample);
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
    const QImage image = w.form.picture1().image();
    const int column = columnOf(v, xSpan);

    // Dashed: white and gaps in its column (row 0 is the graticule's white
    // rim, row 316 the trace at 0 V), and no white beside it.
    const int whites = countInColumn(image, column, 1, 315, White);
    QVERIFY2(whites > 150 && whites < 300, qPrintable(QString::number(whites)));
    for (int x : {column - 1, column + 1}) {
        if (x >= 0 && x < PictureBox::Width)
            QCOMPARE(countInColumn(image, x, 1, 315, White), 0);
    }
    QCOMPARE(w.form.picture1().drawStyle(), int(PictureBox::Dash));
    // The redraw after start-up is the single point (0, 0).
    QCOMPARE(rightmostColumn(image, Red), -1);
    QCOMPARE(at(image, 0, 316), Black);
    QCOMPARE(w.form.state().pointIndex, qint16(1));

    // The view shows it after at most a display frame.
    QTRY_COMPARE(rgb(w.picture1->grab().toImage().pixel(2 + column, 2 + 100)),
                 at(image, column, 100));
}

// The live sweep draws even positions only; the cursor's redraw goes through
// the interpolated odd ones as well, up to sweepPos inclusive.
void TestForm1::redrawShowsInterpolatedPositions()
{
    ShownForm w;
    w.option(14)->click(); // 50 units
    ScopeState &state = w.form.state();
    for (int i = 0; i <= 10; ++i)
        state.samples[i] = i % 2 ? 250 : 0;
    state.sweepPos = 6;

    w.hScroll2->setValue(40);
    const QImage image = w.form.picture1().image();
    for (int odd : {1, 3, 5}) {
        const int c = columnOf(odd, 50);
        QVERIFY2(anyInRect(image, QRect(c - 2, 0, 5, 12), Red), qPrintable(QString::number(odd)));
    }
    // Position 6 is the last one drawn: back at the bottom, nothing after.
    QVERIFY(anyInRect(image, QRect(columnOf(6, 50) - 2, 300, 3, 17), Red));
    QCOMPARE(rightmostColumn(image, Red), columnOf(6, 50));
    QCOMPARE(state.pointIndex, qint16(7));
    QCOMPARE(w.text6->text(), QStringLiteral("1.6ms,0V"));
    // The handler changed nothing else.
    QCOMPARE(state.sweepPos, qint16(6));
    QCOMPARE(state.samples[7], qint16(250));
}

void TestForm1::sameValueRunsNothing()
{
    ShownForm w;
    w.hScroll2->setValue(10);
    QCOMPARE(w.text6->text(), QStringLiteral(".4ms,0V"));

    w.form.picture1().cls();
    w.text6->setText(QStringLiteral("typed"));
    w.form.state().pointIndex = 77;
    w.hScroll2->setValue(10);
    QCOMPARE(w.text6->text(), QStringLiteral("typed"));
    QCOMPARE(w.form.picture1().image(), w.bare);
    QCOMPARE(w.form.state().pointIndex, qint16(77));

    w.hScroll2->setValue(11);
    QCOMPARE(w.text6->text(), QStringLiteral(".44ms,0V"));
    QCOMPARE(w.form.state().pointIndex, qint16(1));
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

    QTest::newRow("16ms to 1ms") << 2 << 800 << 30 << 14 << 50 << true;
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
    QCOMPARE(w.form.state().xSpan, qint16(fromSpan));
    ScopeState &state = w.form.state();
    state.samples.fill(100);
    state.sweepPos = 20;
    w.hScroll2->setValue(cursor);

    struct Change { int value; int xSpan; int maximum; };
    QList<Change> changes;
    connect(w.hScroll2, &QScrollBar::valueChanged, this, [&](int value) {
        changes.append({value, w.form.state().xSpan, w.hScroll2->maximum()});
    });
    w.option(to)->click();

    QCOMPARE(state.xSpan, qint16(toSpan));
    QCOMPARE(w.hScroll2->maximum(), toSpan);
    QCOMPARE(w.hScroll2->value(), 0);
    QVERIFY(!changes.isEmpty());
    for (const Change &c : changes) {
        QCOMPARE(c.xSpan, toSpan);
        QCOMPARE(c.maximum, toSpan);
    }
    QCOMPARE(changes.last().value, 0);
    QCOMPARE(w.text6->text(), QStringLiteral("0ms,1.96078431372549V"));
    QCOMPARE(state.sweepPos, qint16(20));

    // The redraw's system shows in how far the trace to position 20 reaches.
    const QImage image = w.form.picture1().image();
    const int end = columnOf(20, redrawInNewSystem ? toSpan : fromSpan);
    const int reach = rightmostColumn(image, Red);
    QVERIFY2(reach <= end && reach >= end - 3,
             qPrintable(QStringLiteral("reaches %1, end %2").arg(reach).arg(end)));
    QVERIFY(countInColumn(image, 0, 1, 315, White) > 0);

    // Whatever is drawn next is in the new system.
    w.form.picture1().pSet(toSpan, 0);
    QCOMPARE(at(w.form.picture1().image(), 396, 316), Black);
}

void TestForm1::longSpanWithCursorAtZeroDrawsNothing()
{
    ShownForm w;
    w.form.state().sweepPos = 20;
    w.option(2)->click();
    QCOMPARE(w.form.state().xSpan, qint16(800));
    QCOMPARE(w.hScroll2->maximum(), 800);
    QCOMPARE(w.form.picture1().image(), w.bare);
    QCOMPARE(w.text6->text(), QStringLiteral("0ms,0V"));
    w.form.picture1().pSet(800, 0);
    QCOMPARE(at(w.form.picture1().image(), 396, 316), Black);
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
    w.form.state().sweepPos = 10;
    w.form.state().samples.fill(60);
    w.hScroll2->setValue(5);
    const QImage before = w.form.picture1().image().copy();
    const ScopeState state = w.form.state();
    const QString readout = w.text6->text();

    w.option(to)->click();
    QCOMPARE(w.form.state().ySpan, qint16(ySpan));
    ScopeState expected = state;
    expected.ySpan = qint16(ySpan);
    QVERIFY(w.form.state() == expected);
    QCOMPARE(w.form.picture1().image(), before);
    QCOMPARE(w.text6->text(), readout);
    QCOMPARE(w.hScroll2->value(), 5);

    // The next drawing uses the new height: ySpan reaches the top row.
    w.form.picture1().pSet(0, ySpan);
    QCOMPARE(at(w.form.picture1().image(), 0, 0), Black);
    w.form.picture1().pSet(200, ySpan / 2.0f);
    QCOMPARE(at(w.form.picture1().image(), 198, 158), Black);
}

void TestForm1::narrowerSpanEndsTheSweepAtTheNextByte()
{
    PortDevice device;
    ShownForm w;
    w.option(2)->click(); // 800 units
    w.command2->click();
    w.command1->click();
    QCOMPARE(receive(device, 2), QByteArray("do"));

    device.write(bytesOf(300, 80));
    QTRY_COMPARE(w.form.state().sweepPos, qint16(600));
    w.option(3)->click(); // 200 units, below sweepPos
    QCOMPARE(w.form.state().sweepPos, qint16(600));
    QVERIFY(w.form.picture1().image() != w.bare);

    device.write(bytesOf(1, 90));
    QTRY_COMPARE(w.form.state().sweepPos, qint16(2));
    QCOMPARE(w.form.picture1().image(), w.bare); // cleared, the byte dropped
    QCOMPARE(w.form.state().samples[600], qint16(0));
    QCOMPARE(w.form.state().prevSample, qint16(80));

    device.write(bytesOf(1, 160));
    QTRY_COMPARE(w.form.state().sweepPos, qint16(4));
    QCOMPARE(w.form.state().samples[2], qint16(160));
    QCOMPARE(w.form.state().samples[1], qint16(120));
    const QImage image = w.form.picture1().image();
    QCOMPARE(at(image, 0, 316), Red);
    QCOMPARE(at(image, columnOf(2, 200), rowOf(160, 250)), Red);
    QCOMPARE(rightmostColumn(image, Red), columnOf(2, 200));
}

void TestForm1::failedOpen()
{
    const QString path = QStringLiteral("/nonexistent/quorvel-port");
    qputenv("QUORVEL_PORT", path.toLocal8Bit());
    ShownForm w;
    w.form.state().sweepPos = 40;
    MessageBoxCloser boxes([&w] { return w.label1->text(); });

    QTest::mouseClick(w.command2, Qt::LeftButton);
    QCOMPARE(boxes.seen.size(), 1);
    const MessageBoxCloser::Seen &box = boxes.seen.at(0);
    const QString reason = w.form.msComm1().errorText();
    QVERIFY(!reason.isEmpty());
    QCOMPARE(box.text, QStringLiteral("串口打开失败！\n") + path + QStringLiteral(": ") + reason);
    QCOMPARE(box.title, QStringLiteral("Quorvel"));
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    QCOMPARE(box.standardButtons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box.buttonCount, 1);
    QCOMPARE(box.statusAtShow, QStringLiteral("串口打开失败！"));

    QVERIFY(!w.form.msComm1().portOpen());
    QCOMPARE(w.form.state().sweepPos, qint16(0));
    w.checkRow(false, VbFalse, "串口连接", "采样开始", true);
    QCOMPARE(w.label1->text(), QStringLiteral("串口打开失败！"));

    // Start is still refused, and once the device exists it connects.
    QTest::mouseClick(w.command1, Qt::LeftButton);
    QCOMPARE(boxes.seen.size(), 2);
    QCOMPARE(boxes.seen.at(1).text, QStringLiteral("操作错！请连接串口！"));

    PortDevice device;
    QTest::mouseClick(w.command2, Qt::LeftButton);
    QCOMPARE(receive(device, 1), QByteArray("d"));
    w.checkRow(true, VbFalse, "串口断开", "采样开始", true);
    QCOMPARE(boxes.seen.size(), 2);
}

void TestForm1::deviceLostDuringSampling()
{
    auto device = std::make_unique<PortDevice>();
    ShownForm w;
    MessageBoxCloser boxes;
    w.command2->click();
    w.command1->click();
    QCOMPARE(receive(*device, 2), QByteArray("do"));
    device->write(bytesOf(50, 120));
    QTRY_COMPARE(w.form.state().sweepPos, qint16(100));
    const ScopeState before = w.form.state();
    const QImage trace = w.form.picture1().image().copy();
    QVERIFY(trace != w.bare);

    device->closeMaster();
    QTRY_COMPARE(w.label1->text(), QStringLiteral("串口连接中断！"));
    QVERIFY(!w.form.msComm1().portOpen());
    w.checkRow(false, VbTrue, "串口连接", "采样停止", false);
    QVERIFY(w.form.state() == before);
    QCOMPARE(w.form.picture1().image(), trace);
    QVERIFY(boxes.seen.isEmpty());
    QVERIFY(w.form.isVisible());

    // A new device end: connect again and carry on from a new sweep.
    device = std::make_unique<PortDevice>();
    w.command2->click();
    QCOMPARE(receive(*device, 1), QByteArray("d"));
    w.checkRow(true, VbTrue, "串口断开", "采样停止", false);
    QCOMPARE(w.label1->text(), QStringLiteral("串口接通成功！"));
    device->write(bytesOf(3, 30));
    QTRY_COMPARE(w.form.state().sweepPos, qint16(6));
    QCOMPARE(w.form.state().samples[0], qint16(30));
    QCOMPARE(w.text2->text(), QStringLiteral(" 30"));
    w.command1->click();
    QCOMPARE(receive(*device, 1), QByteArray("d"));
    w.checkRow(true, VbFalse, "串口断开", "采样开始", true);
    QVERIFY(boxes.seen.isEmpty());
}

QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
