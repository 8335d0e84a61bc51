#include "window/form1.h"

#include "acquisition/intake.h"
#include "acquisition/protocol.h"
#include "display/cursorreadout.h"
#include "window/graticule.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPainter>

#include <initializer_list>

namespace {

// The layout is given in twips, 15 to the pixel at 96 dots per inch.
constexpr int TwipsPerPixel = 15;

constexpr quint32 CursorColour = 0xFFFFFF; // white
constexpr int CursorTop = 5000;            // above the top of every vertical span

// Message boxes carry the application title.
constexpr char ApplicationTitle[] = "Quorvel";

void place(QWidget &widget, const char *name, int left, int top, int width, int height)
{
    widget.setObjectName(QLatin1String(name));
    widget.setGeometry(left / TwipsPerPixel, top / TwipsPerPixel, width / TwipsPerPixel,
                       height / TwipsPerPixel);
}

// The graticule over the picture box's own back colour, which shows in the
// inside's bottom row that the graticule leaves uncovered.
QImage pictureBackground(const QColor &backColour)
{
    QImage background(PictureBox::Width, PictureBox::Height, QImage::Format_RGB32);
    background.fill(backColour);
    QPainter painter(&background);
    painter.drawImage(0, 0, makeGraticule());
    return background;
}

} // namespace

Form1::Form1(QWidget *parent)
    : QWidget(parent)
{
    setUpControls();
    connectEvents();
    form1Load();
}

Form1::~Form1() = default;

void Form1::setUpControls()
{
    setWindowTitle(QStringLiteral("300"));
    resize(8850 / TwipsPerPixel, 6315 / TwipsPerPixel);

    place(m_text2, "Text2", 7680, 1080, 1095, 375);
    place(m_command1, "Command1", 7680, 2520, 1095, 375);
    m_command1.setText(QStringLiteral("采样开始"));
    place(m_command2, "Command2", 7680, 3120, 1095, 375);
    m_command2.setText(QStringLiteral("串口连接"));
    place(m_command4, "Command4", 7680, 1920, 1095, 375);
    m_command4.setText(QStringLiteral("信息清除"));

    place(m_picture1, "Picture1", 1440, 600, 6015, 4815);
    // A picture box takes the focus like any other tab stop.
    m_picture1.setFocusPolicy(Qt::StrongFocus);
    m_picture.setBackground(pictureBackground(m_picture1.palette().color(QPalette::Button)));

    place(m_frame1, "Frame1", 240, 2760, 1095, 1935);
    m_frame1.setTitle(QStringLiteral("S"));
    place(m_frame2, "Frame2", 240, 1080, 1095, 1215);
    m_frame2.setTitle(QStringLiteral("V"));

    place(m_label1, "Label1", 4680, 5640, 2535, 615);
    m_label1.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_label1.setWordWrap(true);
    m_label1.setAutoFillBackground(true);
    QPalette statusPalette = m_label1.palette();
    statusPalette.setColor(QPalette::Window, QColor(255, 255, 192));
    m_label1.setPalette(statusPalette);

    place(m_hScroll2, "HScroll2", 1200, 5400, 6495, 150);
    m_hScroll2.setMinimum(0);
    m_hScroll2.setSingleStep(1);
    m_hScroll2.setPageStep(1);
    // The cursor follows the thumb only once it is released.
    m_hScroll2.setTracking(false);
    m_hScroll2.setFocusPolicy(Qt::StrongFocus);

    place(m_text6, "Text6", 120, 5760, 2295, 270);
    m_text6.setText(QStringLiteral("0ms,0V"));
    place(m_label4, "Label4", 120, 5280, 495, 255);
    m_label4.setText(QStringLiteral("坐标"));
    place(m_command3, "Command3", 7680, 4080, 1095, 375);
    m_command3.setText(QStringLiteral("结束"));

    place(m_option12, "Option12", 120, 240, 855, 180);
    m_option12.setText(QStringLiteral("625"));
    place(m_option4, "Option4", 120, 480, 855, 180);
    m_option4.setText(QStringLiteral("200"));
    place(m_option5, "Option5", 120, 720, 855, 150);
    m_option5.setText(QStringLiteral("625"));
    place(m_option6, "Option6", 120, 960, 855, 150);
    m_option6.setText(QStringLiteral("800"));

    place(m_option13, "Option13", 120, 240, 735, 255);
    m_option13.setText(QStringLiteral("4ms"));
    place(m_option14, "Option14", 120, 480, 735, 180);
    m_option14.setText(QStringLiteral("1ms"));
    place(m_option3, "Option3", 120, 720, 735, 150);
    m_option3.setText(QStringLiteral("4ms"));
    place(m_option1, "Option1", 120, 840, 735, 255);
    m_option1.setText(QStringLiteral("8ms"));
    place(m_option2, "Option2", 120, 1080, 735, 180);
    m_option2.setText(QStringLiteral("16ms"));
    place(m_option15, "Option15", 120, 1320, 735, 180);
    m_option15.setText(QStringLiteral("32ms"));
    place(m_option16, "Option16", 120, 1560, 735, 180);
    m_option16.setText(QStringLiteral("64ms"));

    // Tab order; labels and frames are in it but never take the focus.
    const std::initializer_list<QWidget *> tabOrder = {
        &m_text2, &m_command1, &m_command2, &m_command4, &m_picture1, &m_frame1,
        &m_option1, &m_option2, &m_frame2, &m_option4, &m_option5, &m_option6,
        &m_option3, &m_label1, &m_hScroll2, &m_text6, &m_label4, &m_option12,
        &m_option13, &m_command3, &m_option14, &m_option15, &m_option16};
    QWidget *previous = nullptr;
    for (QWidget *widget : tabOrder) {
        if (widget->focusPolicy() == Qt::NoFocus)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
    m_text2.setFocus();
}

void Form1::connectEvents()
{
    connect(&m_msComm1, &MSComm::onComm, this, &Form1::msComm1OnComm);
    connect(&m_msComm1, &MSComm::deviceLost, this, &Form1::msComm1DeviceLost);
    connect(&m_hScroll2, &QScrollBar::valueChanged, this, &Form1::hScroll2Change);
    connect(&m_command1, &QPushButton::clicked, this, &Form1::command1Click);
    connect(&m_command2, &QPushButton::clicked, this, &Form1::command2Click);
    connect(&m_command3, &QPushButton::clicked, this, &Form1::command3Click);
    connect(&m_command4, &QPushButton::clicked, this, &Form1::command4Click);

    // An option's Click is its selection; Option12 and Option13 have none.
    const auto onSelect = [this](QRadioButton &option, void (Form1::*handler)()) {
        connect(&option, &QRadioButton::toggled, this, [this, handler](bool checked) {
            if (checked)
                (this->*handler)();
        });
    };
    onSelect(m_option14, &Form1::option14Click);
    onSelect(m_option3, &Form1::option3Click);
    onSelect(m_option1, &Form1::option1Click);
    onSelect(m_option2, &Form1::option2Click);
    onSelect(m_option15, &Form1::option15Click);
    onSelect(m_option16, &Form1::option16Click);
    onSelect(m_option4, &Form1::option4Click);
    onSelect(m_option5, &Form1::option5Click);
    onSelect(m_option6, &Form1::option6Click);
}

void Form1::form1Load()
{
    m_option13.setChecked(true);
    m_option12.setChecked(true);
    m_hScroll2.setMaximum(400);
    m_hScroll2.setValue(0);
    m_state.sweepPos = 0;
    m_msComm1.setRTSEnable(true);
    m_msComm1.setDTREnable(true);
    m_msComm1.setSettings(QStringLiteral("19200,n,8,1"));
    m_msComm1.setInputLen(750);
    m_msComm1.setRThreshold(1);
    m_state.xSpan = 400;
    m_state.ySpan = 250;
    m_picture.scale(0, 250, 400, 0);
    m_picture.setDrawWidth(1);
    m_picture.setDrawStyle(PictureBox::Solid);
}

void Form1::msComm1OnComm()
{
    const QString t = onComm(m_state, m_picture, m_msComm1.commEvent(),
                             [this] { return m_msComm1.input(); });
    if (!t.isNull())
        m_text2.setText(t);
}

void Form1::msComm1DeviceLost()
{
    // The port is already closed; show it as after a disconnect.
    m_command2.setText(QStringLiteral("串口连接"));
    m_label1.setText(QStringLiteral("串口连接中断！"));
}

void Form1::hScroll2Change()
{
    const int v = m_hScroll2.value();
    m_picture.setDrawStyle(PictureBox::Dash);
    m_picture.cls();
    m_text6.setText(cursorReadout(v, m_state.samples[v]));
    // A readout wider than the box shows its start, the time.
    m_text6.setCursorPosition(0);
    m_picture.line(v, 0, v, CursorTop, CursorColour);
    redrawTrace(m_state, m_picture);
}

void Form1::command1Click()
{
    if (!m_msComm1.portOpen()) {
        m_label1.setText(QStringLiteral("串口未打开！"));
        showMessage(QStringLiteral("操作错！请连接串口！"));
    } else if (m_state.sampling == VbFalse) {
        m_state.sampling = VbTrue;
        m_hScroll2.setEnabled(false);
        m_command1.setText(QStringLiteral("采样停止"));
        m_label1.setText(QStringLiteral("信息发送成功！"));
        m_msComm1.setOutput(StartCode);
    } else {
        m_state.sampling = VbFalse;
        m_hScroll2.setEnabled(true);
        m_hScroll2.setValue(0);
        m_command1.setText(QStringLiteral("采样开始"));
        m_label1.setText(QStringLiteral("系统已停止"));
        m_msComm1.setOutput(StopCode);
    }
}

void Form1::command2Click()
{
    if (m_msComm1.portOpen()) {
        m_msComm1.setOutput(StopCode);
        m_msComm1.setPortOpen(false);
        m_command2.setText(QStringLiteral("串口连接"));
        m_label1.setText(QStringLiteral("串口已断开！"));
        return;
    }
    m_state.sweepPos = 0;
    m_msComm1.setPortOpen(true);
    if (!m_msComm1.portOpen()) {
        // Say which device failed and why, so the operator can fix it.
        m_label1.setText(QStringLiteral("串口打开失败！"));
        showMessage(QStringLiteral("串口打开失败！\n%1: %2")
                            .arg(m_msComm1.deviceName(), m_msComm1.errorText()));
        return;
    }
    m_msComm1.setOutput(StopCode);
    m_command2.setText(QStringLiteral("串口断开"));
    m_label1.setText(QStringLiteral("串口接通成功！"));
}

void Form1::command3Click()
{
    if (m_msComm1.portOpen()) {
        showMessage(QStringLiteral("操作错！请断开串口连接！"));
        return;
    }
    QCoreApplication::exit(0);
}

void Form1::command4Click()
{
    m_text2.setText(QString());
    m_picture.cls();
}

void Form1::rescale()
{
    m_picture.scale(0, m_state.ySpan, m_state.xSpan, 0);
}

// The short spans rescale before the cursor returns to 0, so its redraw is
// in the new system; the long ones after, so it is still in the old one.
void Form1::option14Click()
{
    m_state.xSpan = 50;
    rescale();
    m_hScroll2.setMaximum(50);
    m_hScroll2.setValue(0);
}

void Form1::option3Click()
{
    m_state.xSpan = 200;
    rescale();
    m_hScroll2.setMaximum(200);
    m_hScroll2.setValue(0);
}

void Form1::option1Click()
{
    m_state.xSpan = 400;
    rescale();
    m_hScroll2.setMaximum(400);
    m_hScroll2.setValue(0);
}

void Form1::option2Click()
{
    m_state.xSpan = 800;
    m_hScroll2.setMaximum(800);
    m_hScroll2.setValue(0);
    rescale();
}

void Form1::option15Click()
{
    m_state.xSpan = 1600;
    m_hScroll2.setMaximum(1600);
    m_hScroll2.setValue(0);
    rescale();
}

void Form1::option16Click()
{
    m_state.xSpan = 3200;
    m_hScroll2.setMaximum(3200);
    m_hScroll2.setValue(0);
    rescale();
}

void Form1::option4Click()
{
    m_state.ySpan = 150;
    rescale();
}

void Form1::option5Click()
{
    m_state.ySpan = 250;
    rescale();
}

void Form1::option6Click()
{
    m_state.ySpan = 300;
    rescale();
}

void Form1::showMessage(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, QString::fromLatin1(ApplicationTitle), text, QMessageBox::Ok, this);
    box.exec();
}
