#include "window/form1.h"

#include "acquisition/measurements.h"
#include "acquisition/portlist.h"
#include "acquisition/protocol.h"
#include "display/cursorreadout.h"
#include "display/graticule.h"
#include "display/numbertext.h"
#include "display/tracecsv.h"
#include "display/tracepainter.h"
#include "window/captionfit.h"
#include "window/controls.h"
#include "window/measurementtext.h"

#include <QContextMenuEvent>
#include <QActionGroup>
#include <QClipboard>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPaintEvent>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace {

// A device that has heard "o" and sent nothing this long is worth a word.
constexpr int NoDataHintMs = 2000;
// A recording is never more than this behind on disk.
constexpr int RecordFlushMs = 1000;
// A trigger not met for this long is worth a word.
constexpr int TriggerWaitHintMs = 1000;
// How much later than due the last bytes of a stream may show.
constexpr int FrameSlackMs = 25;

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The graticule over the picture box's own back colour, which shows in the
// inside's bottom row that the graticule leaves uncovered.
QImage pictureBackground(const QColor &backColour)
{
    QImage background(PlotSurface::Width, PlotSurface::Height, QImage::Format_RGB32);
    background.fill(backColour);
    QPainter painter(&background);
    painter.drawImage(0, 0, makeGraticule());
    return background;
}

// The last-sample box shows one of only 256 texts.
const QString &sampleText(int value)
{
    static const std::array<QString, 256> texts = [] {
        std::array<QString, 256> t;
        for (int v = 0; v < 256; ++v)
            t[std::size_t(v)] = numberText(v);
        return t;
    }();
    return texts[std::size_t(value)];
}

} // namespace

Form1::Form1(QWidget *parent)
    : QWidget(parent)
{
    layOutControls();
    connectEvents();
    form1Load();
}

Form1::~Form1() = default;

void Form1::layOutControls()
{
    setWindowTitle(text(caption::WindowTitle));
    resize(controls::ClientWidthTwips / controls::TwipsPerPixel,
           controls::ClientHeightTwips / controls::TwipsPerPixel);

    const std::map<QByteArray, QWidget *> widgets = {
        {"Text2", &m_text2}, {"Command1", &m_command1}, {"Command2", &m_command2},
        {"Command4", &m_command4}, {"Picture1", &m_picture1}, {"Frame1", &m_frame1},
        {"Frame2", &m_frame2}, {"Label1", &m_label1}, {"HScroll2", &m_hScroll2},
        {"Text6", &m_text6}, {"Label4", &m_label4}, {"Command3", &m_command3},
        {"Option12", &m_option12}, {"Option4", &m_option4}, {"Option5", &m_option5},
        {"Option6", &m_option6}, {"Option13", &m_option13}, {"Option14", &m_option14},
        {"Option3", &m_option3}, {"Option1", &m_option1}, {"Option2", &m_option2},
        {"Option15", &m_option15}, {"Option16", &m_option16}};

    std::vector<std::pair<int, QWidget *>> tabOrder;
    for (const controls::Control &c : controls::Table) {
        QWidget *widget = widgets.at(QByteArray(c.name));
        widget->setObjectName(QLatin1String(c.name));
        widget->setGeometry(controls::pixelRect(c));
        const QString caption = text(c.caption);
        switch (c.kind) {
        case controls::Kind::Button:
        case controls::Kind::Option:
            static_cast<QAbstractButton *>(widget)->setText(caption);
            break;
        case controls::Kind::TextBox:
            static_cast<QLineEdit *>(widget)->setText(caption);
            break;
        case controls::Kind::Label:
            static_cast<QLabel *>(widget)->setText(caption);
            break;
        case controls::Kind::Frame:
            static_cast<QGroupBox *>(widget)->setTitle(caption);
            break;
        case controls::Kind::PictureBox:
        case controls::Kind::ScrollBar:
            break;
        }
        tabOrder.emplace_back(c.tabIndex, widget);
    }

    // A picture box takes the focus like any other tab stop.
    m_picture1.setFocusPolicy(Qt::StrongFocus);
    m_surface.setBackground(pictureBackground(m_picture1.palette().color(QPalette::Button)));

    m_label1.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_label1.setWordWrap(true);
    m_label1.setAutoFillBackground(true);
    // Its pale yellow stays whatever the desktop palette, so its text does too.
    QPalette statusPalette = m_label1.palette();
    statusPalette.setColor(QPalette::Window, QColor(255, 255, 192));
    statusPalette.setColor(QPalette::WindowText, Qt::black);
    m_label1.setPalette(statusPalette);

    m_text2.setAccessibleName(text(caption::LastSampleName));
    m_text6.setAccessibleName(text(caption::ReadoutName));
    m_label4.setBuddy(&m_text6);
    m_picture1.setAccessibleName(text(caption::PlotName));
    m_hScroll2.setAccessibleName(text(caption::CursorName));

    m_hScroll2.setMinimum(0);
    m_hScroll2.setSingleStep(1);
    m_hScroll2.setPageStep(1);
    // The cursor follows the thumb only once it is released.
    m_hScroll2.setTracking(false);
    m_hScroll2.setFocusPolicy(Qt::StrongFocus);

    // Labels and frames are in the tab order but never take the focus.
    std::sort(tabOrder.begin(), tabOrder.end());
    QWidget *previous = nullptr;
    for (const auto &entry : tabOrder) {
        QWidget *widget = entry.second;
        if (widget->focusPolicy() == Qt::NoFocus)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
    m_text2.setFocus();

    // The default font, smaller where some caption would not fit its control.
    QList<const QWidget *> captioned;
    for (QWidget *widget : findChildren<QWidget *>())
        captioned << widget;
    setFont(fittingFont(captioned, font()));

    m_frameTimer.setSingleShot(true);
    m_sincePublished.start();
    m_noDataTimer.setSingleShot(true);
    m_noDataTimer.setInterval(NoDataHintMs);
    m_recordFlushTimer.setInterval(RecordFlushMs);

    m_command2.setContextMenuPolicy(Qt::CustomContextMenu);
    m_picture1.setContextMenuPolicy(Qt::CustomContextMenu);
    m_triggerWaitTimer.setSingleShot(true);
    m_triggerWaitTimer.setInterval(TriggerWaitHintMs);

    // The saving shortcuts work wherever the focus is in the window.
    m_savePictureAction.setText(text(caption::SavePicture));
    m_savePictureAction.setShortcut(QKeySequence::Save);
    m_copyPictureAction.setText(text(caption::CopyPicture));
    m_exportDataAction.setText(text(caption::ExportData));
    m_exportDataAction.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    for (QAction *action : {&m_savePictureAction, &m_copyPictureAction, &m_exportDataAction}) {
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
    // The Menu key and Shift+F10 open the focused control's context menu.
    for (QWidget *widget : findChildren<QWidget *>())
        widget->installEventFilter(this);
}

void Form1::connectEvents()
{
    connect(&m_msComm1, &SerialLine::received, this, &Form1::msComm1OnComm);
    connect(&m_msComm1, &SerialLine::deviceLost, this, &Form1::msComm1DeviceLost);
    connect(&m_msComm1, &SerialLine::sendStalled, this, &Form1::msComm1SendStalled);
    connect(&m_noDataTimer, &QTimer::timeout, this, &Form1::noDataTimeout);
    connect(&m_recordFlushTimer, &QTimer::timeout, this, &Form1::flushRecording);
    connect(&m_command2, &QWidget::customContextMenuRequested, this, &Form1::showPortMenu);
    connect(&m_picture1, &QWidget::customContextMenuRequested, this, &Form1::showPlotMenu);
    connect(&m_triggerWaitTimer, &QTimer::timeout, this, &Form1::triggerWaitTimeout);
    connect(&m_savePictureAction, &QAction::triggered, this, &Form1::savePicture);
    connect(&m_copyPictureAction, &QAction::triggered, this, &Form1::copyPicture);
    connect(&m_exportDataAction, &QAction::triggered, this, &Form1::exportData);
    connect(&m_frameTimer, &QTimer::timeout, this, &Form1::publishFrame);
    connect(&m_text2, &QLineEdit::textEdited, this, [this] {
        if (m_text2.font().styleStrategy() & QFont::PreferNoShaping)
            m_text2.setFont(QFont());
    });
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
    // The marks show "4ms" and "625" while 400 by 250 units are in force.
    m_option13.setChecked(true);
    m_option12.setChecked(true);
    m_hScroll2.setMaximum(400);
    m_hScroll2.setValue(0);
    m_sweep.restart();
    m_msComm1.setRequestToSend(true);
    m_msComm1.setDataTerminalReady(true);
    m_msComm1.setLineSettings(LineSettings{}); // 19200 baud, 8N1, as the device runs
    // Even a process that ends without leaving (the X server gone at a
    // logout) tells the device to stop.
    m_msComm1.setLastWords(StopCode);
    m_sweep.setXSpan(400);
    m_sweep.setYSpan(250);
    m_surface.setSpans(400, 250);
    m_surface.setStyle(PlotSurface::Style::Solid);
    rescale();
}

void Form1::msComm1OnComm(const QByteArray &bytes)
{
    // A failed write is reported from the event loop, not from within the
    // line's notification.
    if (m_recorder && !m_recorder->append(bytes))
        QTimer::singleShot(0, this, &Form1::recordingFailed);
    takeReceived(bytes);
}

void Form1::takeReceived(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    m_receivedSinceStart = true;
    if (m_sampling) {
        const Sweep::Change change = m_sweep.take(bytes);
        m_liveFrame.add(change);
        if (change.started)
            sweepStarted();
        if (change.completed) {
            // A single sweep is whole: it stays on screen for the cursor.
            publishFrame();
            endSampling();
            setStatus(status::Stopped);
            m_msComm1.send(StopCode);
            return;
        }
        watchTriggerWait();
    } else {
        // A stopped picture stays as it was; the box still shows the byte.
        Sweep::Change shownOnly;
        shownOnly.lastSample = quint8(bytes.back());
        m_liveFrame.add(shownOnly);
    }
    scheduleFrame();
}

void Form1::scheduleFrame()
{
    const qint64 wait = FrameIntervalMs - m_sincePublished.elapsed();
    if (wait <= 0) {
        // A frame is due: it goes out with these bytes, from idle at once.
        if (!m_frameTimer.isActive() || m_frameTimer.remainingTime() > 0)
            m_frameTimer.start(0);
        return;
    }
    // Not yet. Bytes that come in the meantime bring the frame out once it
    // is due; the timer only catches the end of a stream, a little later,
    // so that it does not wake the program just before the next bytes.
    if (!m_frameTimer.isActive())
        m_frameTimer.start(int(wait) + FrameSlackMs);
}

void Form1::publishFrame()
{
    m_frameTimer.stop();
    if (!m_liveFrame.isPending())
        return;
    const int lastSample = m_liveFrame.lastSample();
    m_liveFrame.paint(m_surface, m_sweep);
    m_picture1.showChanges();
    showInText2(sampleText(lastSample));
    m_sincePublished.start();
    // A slow line's next bytes are taken in one go when the next frame is
    // due, rather than one wake-up per packet.
    m_msComm1.gatherFor(FrameIntervalMs);
}

void Form1::showInText2(const QString &shown)
{
    // Setting the same text again would lay it out again for nothing.
    if (m_text2.text() == shown)
        return;
    // The program's numbers need no text shaping: laid out without it they
    // draw the same pixels for a fraction of the cost, twenty times a second.
    // Whatever the operator types is shaped as usual until the next number.
    if (!(m_text2.font().styleStrategy() & QFont::PreferNoShaping)) {
        QFont numbers; // only the strategy: the rest follows the window's font
        numbers.setStyleStrategy(QFont::PreferNoShaping);
        m_text2.setFont(numbers);
    }
    m_text2.setText(shown);
}

void Form1::msComm1DeviceLost()
{
    publishFrame();
    flushRecording();
    // The port is already closed; show it as after a disconnect.
    if (m_sampling)
        endSampling();
    m_command2.setText(text(caption::Connect));
    setStatus(status::ConnectionLost);
}

void Form1::msComm1SendStalled()
{
    setStatus(status::DeviceNotReading);
}

void Form1::noDataTimeout()
{
    // While a command still waits to leave, the device has not heard it:
    // that hint comes from the line.
    if (m_sampling && m_msComm1.isOpen() && !m_receivedSinceStart && !m_msComm1.sendPending())
        m_label1.setText(text(status::NoDataPrefix) + m_msComm1.displayName());
}

void Form1::hScroll2Change()
{
    publishFrame();
    const int v = m_hScroll2.value();
    m_text6.setText(cursorReadout(v, m_sweep.valueAt(v)));
    // A readout wider than the box shows its start, the time.
    m_text6.setCursorPosition(0);
    tracepainter::paintCursor(m_surface, v, m_sweep.trace().data(), m_sweep.position());
    m_picture1.showChanges();
}

void Form1::command1Click()
{
    if (!m_msComm1.isOpen()) {
        setStatus(status::PortNotOpen);
        showMessage(text(message::ConnectFirst));
    } else if (!m_sampling) {
        m_sampling = true;
        m_hScroll2.setEnabled(false);
        m_command1.setText(text(caption::StopSampling));
        setStatus(status::Started);
        m_msComm1.send(StartCode);
        m_receivedSinceStart = false;
        m_noDataTimer.start();
        if (m_singleSweep) {
            // A new sweep from position 0, held once full.
            m_sweep.restart();
            m_sweep.setHoldWhenFull(true);
        }
        watchTriggerWait();
    } else {
        endSampling();
        setStatus(status::Stopped);
        m_msComm1.send(StopCode);
    }
}

void Form1::endSampling()
{
    // What came before the stop is still drawn.
    publishFrame();
    m_sampling = false;
    m_noDataTimer.stop();
    m_triggerWaitTimer.stop();
    m_waitShown = false;
    m_hScroll2.setEnabled(true);
    m_hScroll2.setValue(0);
    m_command1.setText(text(caption::StartSampling));
}

void Form1::command2Click()
{
    if (m_msComm1.isOpen()) {
        m_msComm1.send(StopCode);
        m_msComm1.close();
        flushRecording();
        if (m_sampling)
            endSampling();
        m_command2.setText(text(caption::Connect));
        setStatus(status::Disconnected);
        return;
    }
    m_sweep.restart();
    m_msComm1.setDevicePath(m_devicePath);
    if (!m_msComm1.open()) {
        // Say which device failed and why, and how to choose another.
        setStatus(status::OpenFailed);
        QStringList found;
        for (const FoundPort &port : availablePorts())
            found << QFile::decodeName(port.path);
        const QString ports = found.isEmpty()
                ? text(message::NoPortsFound)
                : text(message::PortsFound).arg(found.join(QLatin1String(", ")));
        showMessage(QStringLiteral("%1\n%2: %3\n%4\n%5")
                            .arg(text(status::OpenFailed), m_msComm1.displayName(),
                                 m_msComm1.errorText(), ports, text(message::HowToChoosePort)));
        return;
    }
    m_msComm1.send(StopCode);
    m_command2.setText(text(caption::Disconnect));
    setStatus(status::Connected);
    if (m_recorder)
        m_recordFlushTimer.start();
}

void Form1::command3Click()
{
    if (m_msComm1.isOpen()) {
        showMessage(text(message::DisconnectFirst));
        return;
    }
    QCoreApplication::exit(0);
}

void Form1::command4Click()
{
    publishFrame();
    showInText2(QString());
    m_surface.clear();
    m_picture1.showChanges();
}

void Form1::rescale()
{
    m_surface.setSpans(m_sweep.xSpan(), m_sweep.ySpan());
    m_picture1.setAccessibleDescription(text(caption::PlotDescription)
                                                .arg(QString::number(m_sweep.xSpan() * MillisecondsPerUnit / 2),
                                                     QString::number(m_sweep.xSpan()),
                                                     QString::number(m_sweep.ySpan())));
}

void Form1::selectTimeBase(int xSpan, CursorRedraw redraw)
{
    // What is waiting was received under the old span.
    publishFrame();
    m_sweep.setXSpan(xSpan);
    if (redraw == CursorRedraw::InNewSystem)
        rescale();
    m_hScroll2.setMaximum(xSpan);
    m_hScroll2.setValue(0);
    if (redraw == CursorRedraw::InOldSystem)
        rescale();
}

void Form1::selectVerticalRange(int ySpan)
{
    publishFrame();
    m_sweep.setYSpan(ySpan);
    rescale();
    updateLevelMark();
}

void Form1::option14Click() { selectTimeBase(50, CursorRedraw::InNewSystem); }
void Form1::option3Click() { selectTimeBase(200, CursorRedraw::InNewSystem); }
void Form1::option1Click() { selectTimeBase(400, CursorRedraw::InNewSystem); }
void Form1::option2Click() { selectTimeBase(800, CursorRedraw::InOldSystem); }
void Form1::option15Click() { selectTimeBase(1600, CursorRedraw::InOldSystem); }
void Form1::option16Click() { selectTimeBase(3200, CursorRedraw::InOldSystem); }
void Form1::option4Click() { selectVerticalRange(150); }
void Form1::option5Click() { selectVerticalRange(250); }
void Form1::option6Click() { selectVerticalRange(300); }

void Form1::setDevicePath(const QByteArray &path)
{
    m_devicePath = path;
    updatePortTip();
}

void Form1::chooseDevice(const QByteArray &path)
{
    setDevicePath(path);
    QSettings().setValue(QStringLiteral("port"), path);
}

void Form1::updatePortTip()
{
    QString shown = QFile::decodeName(m_devicePath);
    for (const FoundPort &port : availablePorts()) {
        if (port.path == m_devicePath)
            shown = describePort(port);
    }
    m_command2.setToolTip(text(caption::NextConnectTip).arg(shown));
}

void Form1::showPortMenu(const QPoint &at)
{
    QMenu menu(this);
    for (const FoundPort &port : availablePorts()) {
        QString label = describePort(port);
        if (port.heldBy > 0)
            label += text(caption::PortHeldByProcess).arg(port.heldBy);
        else if (port.heldBy < 0)
            label += text(caption::PortHeld);
        QAction *action = menu.addAction(label);
        action->setCheckable(true);
        action->setChecked(port.path == m_devicePath);
        const QByteArray path = port.path;
        connect(action, &QAction::triggered, this, [this, path] { chooseDevice(path); });
    }
    menu.addSeparator();
    connect(menu.addAction(text(caption::OtherPort)), &QAction::triggered, this,
            &Form1::askForDevicePath);
    menu.exec(m_command2.mapToGlobal(at));
}

void Form1::askForDevicePath()
{
    bool ok = false;
    const QString path = QInputDialog::getText(this, text(caption::ApplicationTitle),
                                               text(caption::DevicePathPrompt), QLineEdit::Normal,
                                               QFile::decodeName(m_devicePath), &ok);
    if (ok && !path.trimmed().isEmpty())
        chooseDevice(QFile::encodeName(path.trimmed()));
}

void Form1::showPlotMenu(const QPoint &at)
{
    QMenu menu(this);
    QMenu *triggerMenu = menu.addMenu(text(caption::TriggerMenu));
    QActionGroup edges(triggerMenu);
    const std::pair<const char *, Sweep::Trigger> choices[] = {
        {caption::FreeRun, Sweep::Trigger::Free},
        {caption::RisingEdge, Sweep::Trigger::Rising},
        {caption::FallingEdge, Sweep::Trigger::Falling}};
    for (const auto &[label, trigger] : choices) {
        QAction *action = triggerMenu->addAction(text(label));
        action->setCheckable(true);
        action->setChecked(m_sweep.trigger() == trigger);
        edges.addAction(action);
        const Sweep::Trigger chosen = trigger;
        connect(action, &QAction::triggered, this, [this, chosen] { setTrigger(chosen); });
    }
    triggerMenu->addSeparator();
    connect(triggerMenu->addAction(text(caption::TriggerLevel) + QStringLiteral(" (")
                                   + QString::number(m_triggerVolts, 'f', 2) + QStringLiteral("V)")),
            &QAction::triggered, this, &Form1::askForTriggerLevel);

    QAction *single = menu.addAction(text(caption::SingleSweep));
    single->setCheckable(true);
    single->setChecked(m_singleSweep);
    connect(single, &QAction::toggled, this, [this](bool on) {
        m_singleSweep = on;
        if (!on)
            m_sweep.setHoldWhenFull(false);
    });
    connect(menu.addAction(text(caption::Measure)), &QAction::triggered, this,
            &Form1::showMeasurements);
    menu.addSeparator();
    menu.addAction(&m_savePictureAction);
    menu.addAction(&m_copyPictureAction);
    menu.addAction(&m_exportDataAction);
    menu.exec(m_picture1.mapToGlobal(at));
}

void Form1::setTrigger(Sweep::Trigger trigger)
{
    m_sweep.setTrigger(trigger, triggerLevelFromVolts(m_triggerVolts));
    updateLevelMark();
    watchTriggerWait();
}

void Form1::askForTriggerLevel()
{
    bool ok = false;
    const double level = QInputDialog::getDouble(this, text(caption::ApplicationTitle),
                                                 text(caption::TriggerLevelPrompt), m_triggerVolts,
                                                 0, 5, 2, &ok);
    if (!ok)
        return;
    m_triggerVolts = level;
    m_sweep.setTrigger(m_sweep.trigger(), triggerLevelFromVolts(level));
    updateLevelMark();
}

void Form1::updateLevelMark()
{
    if (m_sweep.trigger() == Sweep::Trigger::Free) {
        m_picture1.setLevelMark(-1);
        return;
    }
    // The level's row in the vertical span in force.
    const int ySpan = m_sweep.ySpan();
    const int row = int(std::lround((ySpan - m_sweep.triggerLevel()) * double(PlotSurface::Height - 1) / ySpan));
    m_picture1.setLevelMark(row >= 0 && row < PlotSurface::Height ? row : -1);
}

void Form1::watchTriggerWait()
{
    if (m_sampling && m_sweep.waitingForTrigger() && !m_waitShown && !m_triggerWaitTimer.isActive())
        m_triggerWaitTimer.start();
}

void Form1::triggerWaitTimeout()
{
    if (!m_sampling || !m_sweep.waitingForTrigger())
        return;
    m_statusBeforeWait = m_label1.text();
    m_waitShown = true;
    setStatus(status::WaitingForTrigger);
}

void Form1::sweepStarted()
{
    m_triggerWaitTimer.stop();
    if (m_waitShown) {
        m_waitShown = false;
        m_label1.setText(m_statusBeforeWait);
    }
}

QString Form1::measurementText() const
{
    const int last = lastMeasuredPosition(m_sweep.position(), m_sweep.sweepStart(), m_sweep.xSpan());
    return measurementBoxText(measure(m_sweep.trace().data(), last));
}

void Form1::showMeasurements()
{
    publishFrame();
    showMessage(measurementText());
}

QString Form1::askForSavePath(const char *extension, const char *filter)
{
    QSettings settings;
    QString folder = settings.value(QStringLiteral("saveFolder")).toString();
    if (folder.isEmpty() || !QDir(folder).exists()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        if (folder.isEmpty() || !QDir(folder).exists())
            folder = QDir::homePath();
    }
    const QString name = QStringLiteral("quorvel-%1.%2")
                                 .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")),
                                      QLatin1String(extension));
    const QString path = QFileDialog::getSaveFileName(this, text(caption::ApplicationTitle),
                                                      QDir(folder).filePath(name), text(filter));
    if (!path.isEmpty())
        settings.setValue(QStringLiteral("saveFolder"), QFileInfo(path).absolutePath());
    return path;
}

void Form1::savePicture()
{
    const QString path = askForSavePath("png", caption::PictureFilter);
    if (!path.isEmpty())
        savePictureTo(path);
}

void Form1::copyPicture()
{
    publishFrame();
    QGuiApplication::clipboard()->setImage(m_picture1.shownPicture());
}

void Form1::exportData()
{
    const QString path = askForSavePath("csv", caption::DataFilter);
    if (!path.isEmpty())
        exportDataTo(path);
}

bool Form1::savePictureTo(const QString &path)
{
    publishFrame();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    m_picture1.shownPicture().save(&buffer, "PNG");
    return writeFile(path, png);
}

bool Form1::exportDataTo(const QString &path)
{
    return writeFile(path, traceCsv(m_sweep.trace().data(), m_sweep.xSpan()));
}

bool Form1::writeFile(const QString &path, const QByteArray &contents)
{
    // Through a temporary file renamed into place: a failure never leaves
    // half a file under the chosen name.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size() || !file.commit()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        showMessage(text(message::SaveFailed).arg(path, reason));
        return false;
    }
    return true;
}

void Form1::setRecorder(std::unique_ptr<Recorder> recorder)
{
    m_recorder = std::move(recorder);
}

void Form1::flushRecording()
{
    if (!m_recorder || !m_recorder->isOpen())
        return;
    if (!m_msComm1.isOpen())
        m_recordFlushTimer.stop();
    if (!m_recorder->flush())
        recordingFailed();
}

void Form1::recordingFailed()
{
    m_recordFlushTimer.stop();
    showMessage(text(message::RecordingFailed).arg(m_recorder->path(), m_recorder->errorText()));
}

void Form1::leave()
{
    if (m_msComm1.isOpen()) {
        m_msComm1.send(StopCode);
        m_msComm1.close();
    }
    if (m_recorder && m_recorder->isOpen())
        m_recorder->flush();
}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_hScroll2 && event->type() == QEvent::Paint && m_hScroll2.hasFocus()) {
        // The scroll bar as the style paints it, then a focus mark over it,
        // which the style leaves out.
        static_cast<QObject &>(m_hScroll2).event(event);
        QStylePainter painter(&m_hScroll2);
        QStyleOptionFocusRect focus;
        focus.initFrom(&m_hScroll2);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
        return true;
    }
    if (event->type() == QEvent::ShortcutOverride && (watched == &m_text2 || watched == &m_text6)) {
        // A line edit claims some of the window's shortcuts for itself (Ctrl+E
        // is end of line in the X11 key bindings): those go to the window's
        // actions, every other key to the line edit as before.
        auto *key = static_cast<QKeyEvent *>(event);
        const QKeySequence pressed(key->keyCombination());
        for (const QAction *action : {&m_savePictureAction, &m_copyPictureAction, &m_exportDataAction}) {
            if (action->isEnabled() && action->shortcuts().contains(pressed)) {
                key->ignore();
                return true;
            }
        }
    }
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool menuKey = key->key() == Qt::Key_Menu && key->modifiers() == Qt::NoModifier;
        // Qt's horizontal scroll bar steps the wrong way on Left and Right
        // (its controls are inverted for the wheel's sake): step the way
        // the arrows point.
        const bool arrow = key->key() == Qt::Key_Left || key->key() == Qt::Key_Right;
        if (watched == &m_hScroll2 && arrow && key->modifiers() == Qt::NoModifier) {
            const bool towardsStart = (key->key() == Qt::Key_Left) != m_hScroll2.isRightToLeft();
            m_hScroll2.triggerAction(towardsStart ? QAbstractSlider::SliderSingleStepSub
                                                  : QAbstractSlider::SliderSingleStepAdd);
            return true;
        }
        const bool shiftF10 = key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier;
        if (menuKey || shiftF10) {
            auto *widget = static_cast<QWidget *>(watched);
            const QPoint centre = widget->rect().center();
            QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, centre,
                                        widget->mapToGlobal(centre));
            QCoreApplication::sendEvent(widget, &menuEvent);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Form1::setStatus(const char *statusText)
{
    m_label1.setText(text(statusText));
}

void Form1::showMessage(const QString &messageText)
{
    QMessageBox box(QMessageBox::NoIcon, text(caption::ApplicationTitle), messageText,
                    QMessageBox::Ok, this);
    box.exec();
}
