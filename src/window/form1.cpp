#include "window/form1.h"

#include "analysis/measurements.h"
#include "acquisition/protocol.h"
#include "analysis/spectrum.h"
#include "acquisition/intake.h"
#include "display/cursorreadout.h"
#include "display/graticule.h"
#include "display/tracecsv.h"
#include "window/captionfit.h"
#include "window/controlplacement.h"
#include "window/controls.h"
#include "window/measurementtext.h"
#include "window/messagebox.h"
#include "window/reasons.h"
#include "window/settingskeys.h"

#include <QCoreApplication>
#include <QPainter>
#include <QSettings>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A device that has heard "o" and sent nothing this long is worth a word.
constexpr int NoDataHintMs = 2000;
// A trigger not met for this long is worth a word.
constexpr int TriggerWaitHintMs = 1000;
// Auto starts a sweep without a crossing once none came for this long.
constexpr double AutoTriggerWaitMs = 100;

// The auto trigger's wait in bytes, which a re-sweep of the same bytes
// repeats exactly: ⌈wait ÷ time per sample⌉ (a quotient a rounding error
// above a whole number stays that number).
int autoTriggerWaitBytes(double msPerSample)
{
    return int(std::ceil(AutoTriggerWaitMs / msPerSample - 1e-9));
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

// The time per sample chosen in an earlier run, when it is one the window
// takes.
double rememberedSampleInterval()
{
    bool ok = false;
    const double ms = QSettings().value(QLatin1String(settingskeys::SampleInterval)).toDouble(&ok);
    return ok && ms >= MinSampleIntervalMs && ms <= MaxSampleIntervalMs ? ms : DefaultSampleIntervalMs;
}

} // namespace

Form1::Form1(QWidget *parent)
    : QWidget(parent),
      m_saving(*this, m_settings, [this] { return m_plot.picture(); },
               [this] {
                   // The positions the sweep on screen wrote, as the measurements take them.
                   const TraceRange written =
                           writtenPositions(m_sweep.position(), m_sweep.sweepStart(), m_sweep.xSpan());
                   return traceCsv(m_sweep.trace().data(), written.first, written.last, millisecondsPerUnit());
               })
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
    // Each control once, by its name in the control table.
    using controls::byName;
    place(m_text2, byName("Text2"));
    place(m_command1, byName("Command1"));
    place(m_command2, byName("Command2"));
    place(m_command4, byName("Command4"));
    place(m_picture1, byName("Picture1"));
    place(m_frame1, byName("Frame1"));
    place(m_frame2, byName("Frame2"));
    place(m_label1, byName("Label1"));
    place(m_hScroll2, byName("HScroll2"));
    place(m_text6, byName("Text6"));
    place(m_label4, byName("Label4"));
    place(m_command3, byName("Command3"));
    place(m_option12, byName("Option12"));
    place(m_option4, byName("Option4"));
    place(m_option5, byName("Option5"));
    place(m_option6, byName("Option6"));
    place(m_option13, byName("Option13"));
    place(m_option14, byName("Option14"));
    place(m_option3, byName("Option3"));
    place(m_option1, byName("Option1"));
    place(m_option2, byName("Option2"));
    place(m_option15, byName("Option15"));
    place(m_option16, byName("Option16"));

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

    orderTabs(*this);
    m_text2.setFocus();

    // The default font, smaller where some caption would not fit its control.
    QList<const QWidget *> captioned;
    for (QWidget *widget : findChildren<QWidget *>())
        captioned << widget;
    // The buttons' second captions fit too: in English they are longer.
    const QList<OtherCaption> others{{&m_command1, text(caption::StopSampling)},
                                     {&m_command2, text(caption::Disconnect)}};
    setFont(fittingFont(captioned, font(), others));

    m_noDataTimer.setSingleShot(true);
    m_noDataTimer.setInterval(NoDataHintMs);
    m_triggerWaitTimer.setSingleShot(true);
    m_triggerWaitTimer.setInterval(TriggerWaitHintMs);
}

void Form1::connectEvents()
{
    connect(&m_msComm1, &SerialLine::received, this, &Form1::msComm1OnComm);
    connect(&m_msComm1, &SerialLine::deviceLost, this, &Form1::msComm1DeviceLost);
    connect(&m_msComm1, &SerialLine::sendStalled, this, &Form1::msComm1SendStalled);
    // A slow line's next bytes are taken in one go when the next frame is
    // due, rather than one wake-up per packet.
    connect(&m_plot, &LivePlot::published, &m_msComm1, &SerialLine::gatherFor);
    connect(&m_settings, &SettingsStore::unsaved, this, &Form1::settingsUnsaved);
    connect(&m_noDataTimer, &QTimer::timeout, this, &Form1::noDataTimeout);
    connect(&m_triggerWaitTimer, &QTimer::timeout, this, &Form1::triggerWaitTimeout);
    m_portMenu.addSection(m_reconnect.actions());
    connect(&m_reconnect, &Reconnect::deviceBack, this, &Form1::deviceBack);
    connect(&m_reconnect, &Reconnect::differentDevice, this, &Form1::differentDevice);
    connect(&m_reconnect, &Reconnect::switchedOffWhileWaiting, this, &Form1::stopWaitingForDevice);
    m_plotMenu.addSection(m_saving.actions());
    m_plotMenu.addSection(m_cursors.actions());
    // The cursors' differences are a status like any other: the next replaces them.
    connect(&m_cursors, &PlotCursors::deltaShown, this, &Form1::setStatusText);
    connect(&m_cursors, &PlotCursors::deltaChanged, this, [this](const QString &shown, const QString &now) {
        if (m_label1.text() == shown)
            setStatusText(now);
    });
    m_plotMenu.addSection(m_spectrum.actions());
    m_keys.addShortcuts(m_spectrum.actions());
    connect(&m_plot, &LivePlot::published, &m_spectrum, &SpectrumRoom::followFrame);
    connect(&m_plotMenu, &PlotMenu::edgeChosen, this, &Form1::edgeChosen);
    connect(&m_plotMenu, &PlotMenu::levelChosen, &m_plot, &LivePlot::updateLevelMark);
    connect(&m_plotMenu, &PlotMenu::measurementsAsked, this, &Form1::showMeasurements);
    connect(&m_plotMenu, &PlotMenu::sampleIntervalChosen, this, &Form1::sampleIntervalChosen);
    m_plotMenu.addSection(m_browsing.actions());
    m_keys.addShortcuts(m_browsing.windowShortcuts());
    connect(&m_plotMenu, &PlotMenu::edgeChosen, &m_browsing, &Browsing::settingsChanged);
    connect(&m_plotMenu, &PlotMenu::levelChosen, &m_browsing, &Browsing::settingsChanged);
    connect(&m_plotMenu, &PlotMenu::sampleIntervalChosen, &m_browsing, &Browsing::sampleIntervalChanged);
    connect(&m_browsing, &Browsing::screenChanged, this, &Form1::screenShown);
    connect(&m_browsing, &Browsing::statusChanged, this, &Form1::browsingStatus);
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
    // The marks show "4ms" and "625" while the start-up spans are in force.
    m_option13.setChecked(true);
    m_option12.setChecked(true);
    m_hScroll2.setMaximum(timebase::StartUp::xSpan);
    m_hScroll2.setValue(0);
    m_sweep.restart();
    m_msComm1.setRequestToSend(true);
    m_msComm1.setDataTerminalReady(true);
    m_msComm1.setLineSettings(LineSettings{}); // 19200 baud, 8N1, as the device runs
    // Even a process that ends without leaving (the X server gone at a
    // logout) tells the device to stop.
    m_msComm1.setLastWords(StopCode);
    m_surface.setStyle(PlotSurface::Style::Solid);
    m_plotMenu.setSampleInterval(rememberedSampleInterval());
    applySampleInterval();
    m_plot.rescale();
}

void Form1::msComm1OnComm(const QByteArray &bytes)
{
    m_recording.take(bytes);
    takeReceived(bytes);
}

void Form1::takeReceived(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    m_receivedSinceStart = true;
    // The device is alive after all.
    m_stallSeen = false;
    if (m_noDataShown)
        dataCameAfterAll();
    if (!m_sampling) {
        // A stopped picture stays as it was; the box still shows the byte.
        m_plot.addShownOnly(quint8(bytes.back()));
        return;
    }
    // An open spectrum keeps each whole sweep, even one the same block ends.
    const Sweep::Change change = m_spectrum.following()
            ? takeNotingFullSweeps(m_sweep, bytes, [this] { m_spectrum.keepFullSweep(); })
            : m_sweep.take(bytes);
    // A single sweep that is whole ends the sampling with its last byte.
    m_browsing.keep(change.completed ? QByteArrayView(bytes).first(change.taken) : QByteArrayView(bytes));
    m_plot.add(change);
    if (change.started)
        sweepStarted();
    if (change.completed) {
        // A single sweep is whole: it stays on screen for the cursor.
        m_plot.publish();
        endSampling();
        setStatus(status::Stopped);
        m_msComm1.send(StopCode);
        return;
    }
    watchTriggerWait();
}

void Form1::msComm1DeviceLost()
{
    m_plot.publish();
    m_recording.flush(false);
    if (m_reconnect.startWaiting()) {
        waitForDevice();
        return;
    }
    // The port is already closed; show it as after a disconnect.
    if (m_sampling)
        endSampling();
    m_command2.setText(text(caption::Connect));
    setStatus(status::ConnectionLost);
}

void Form1::msComm1SendStalled()
{
    m_stallSeen = true;
    showHint(text(status::DeviceNotReading));
}

void Form1::settingsUnsaved(const QString &file)
{
    showHint(text(status::SettingsNotSaved) + file);
}

void Form1::noDataTimeout()
{
    // While a command still waits to leave, the device has not heard it:
    // that hint comes from the line.
    if (!m_sampling || !m_msComm1.isOpen() || m_receivedSinceStart)
        return;
    // A device that did not take the commands cannot have sent anything:
    // the line's hint stays, even where the kernel has since found room for
    // a command the device still does not read.
    if (m_stallSeen) {
        showHint(text(status::DeviceNotReading));
        return;
    }
    // A command still waiting to leave: the line's hint will come.
    if (m_msComm1.sendPending())
        return;
    m_noDataShown = true;
    showHint(noDataText());
}

QString Form1::noDataText() const
{
    return text(status::NoDataPrefix) + m_msComm1.displayName();
}

void Form1::dataCameAfterAll()
{
    // The hint gives way to what the last action said.
    m_noDataShown = false;
    const QString hint = noDataText();
    if (m_label1.text() == hint)
        m_label1.setText(m_actionStatus);
    if (m_statusBeforeWait == hint)
        m_statusBeforeWait = m_actionStatus;
}

void Form1::hScroll2Change()
{
    m_plot.publish();
    const int v = m_hScroll2.value();
    showReadout(v);
    m_plot.drawCursor(v, m_cursors.second());
}

void Form1::showReadout(int v)
{
    m_text6.setText(cursorReadout(v, m_sweep.valueAt(v), millisecondsPerUnit()));
    // A readout wider than the box shows its start, the time.
    m_text6.setCursorPosition(0);
}

void Form1::screenShown()
{
    // The readout reads the screen now shown; on a screen swept again, a
    // cursor away from 0 is redrawn over it, as moving it there would have.
    // The stopped picture comes back as it was.
    const int v = m_hScroll2.value();
    showReadout(v);
    const int second = m_cursors.second();
    if ((v != 0 || second != tracepainter::NoCursor) && m_browsing.isBrowsing())
        m_plot.drawCursor(v, second);
    m_cursors.valuesChanged();
    m_spectrum.showSweepOnScreen();
    emit shownScreenChanged();
}

void Form1::browsingStatus(const QString &statusText)
{
    if (statusText.isEmpty())
        m_label1.setText(m_actionStatus);
    else
        showHint(statusText);
}

void Form1::command1Click()
{
    if (m_reconnect.isWaiting() && m_sampling) {
        // Sampling will not resume; the port is closed, so nothing is sent.
        endSampling();
        setStatus(status::Stopped);
    } else if (!m_msComm1.isOpen()) {
        setStatus(status::PortNotOpen);
        showMessage(this, text(message::ConnectFirst));
    } else if (!m_sampling) {
        // Back to the live sweep, which goes on; the history too.
        m_browsing.setSampling(true);
        m_sampling = true;
        m_hScroll2.setEnabled(false);
        m_cursors.dropSecond();
        m_command1.setText(text(caption::StopSampling));
        // A line that has not taken the last command will not take this one
        // either: no word of success then.
        const bool stillStalled = m_stallSeen && m_msComm1.sendPending();
        setStatus(status::Started);
        m_msComm1.send(StartCode);
        if (stillStalled)
            showHint(text(status::DeviceNotReading));
        sweepingStarted();
    } else {
        endSampling();
        setStatus(status::Stopped);
        m_msComm1.send(StopCode);
    }
}

void Form1::sweepingStarted()
{
    m_receivedSinceStart = false;
    m_noDataTimer.start();
    if (m_plotMenu.singleSweep()) {
        // A new sweep from position 0, held once full.
        m_sweep.restart();
        m_sweep.setHoldWhenFull(true);
    }
    watchTriggerWait();
}

void Form1::endSampling()
{
    // What came before the stop is still drawn.
    m_plot.publish();
    m_sampling = false;
    m_browsing.setSampling(false);
    m_noDataTimer.stop();
    m_triggerWaitTimer.stop();
    m_waitShown = false;
    m_hScroll2.setEnabled(true);
    // Setting the value it has runs nothing: the readout is brought up to
    // date for the trace that stays, without a redraw.
    if (m_hScroll2.value() == 0)
        showReadout(0);
    m_hScroll2.setValue(0);
    m_command1.setText(text(caption::StartSampling));
    m_spectrum.showSweepOnScreen();
}

void Form1::command2Click()
{
    if (m_reconnect.isWaiting()) {
        stopWaitingForDevice();
        return;
    }
    if (m_msComm1.isOpen()) {
        m_msComm1.send(StopCode);
        m_msComm1.close();
        m_recording.flush(false);
        if (m_sampling)
            endSampling();
        m_command2.setText(text(caption::Connect));
        setStatus(status::Disconnected);
        return;
    }
    // A recording open gives way to the line; it can be opened again.
    m_browsing.backToLive();
    m_sweep.restart();
    m_stallSeen = false;
    m_msComm1.setDevicePath(devicePath());
    if (!m_msComm1.open()) {
        // Say which device failed and why, and how to choose another.
        setStatus(status::OpenFailed);
        showMessage(this, QStringLiteral("%1\n%2: %3\n%4\n%5")
                                  .arg(text(status::OpenFailed), m_msComm1.displayName(), reasonText(m_msComm1.failure()),
                                       PortMenu::portsFoundText(), text(message::HowToChoosePort)));
        return;
    }
    m_msComm1.send(StopCode);
    m_command2.setText(text(caption::Disconnect));
    setStatus(status::Connected);
    m_recording.lineOpened();
    m_reconnect.lineOpened(devicePath());
}

void Form1::command3Click()
{
    if (m_msComm1.isOpen()) {
        showMessage(this, text(message::DisconnectFirst));
        return;
    }
    QCoreApplication::exit(0);
}

void Form1::command4Click()
{
    m_plot.clear();
}

void Form1::selectTimeBase(const timebase::TimeBase &base)
{
    m_plot.setXSpan(base.span);
    if (base.cursorRedraw == timebase::CursorRedraw::InNewSystem)
        m_plot.rescale();
    const bool secondDropped = m_cursors.dropSecond();
    m_hScroll2.setMaximum(base.span);
    // Back to 0, which re-enters hScroll2Change: the cursor and the stored
    // trace are redrawn in whichever system the surface has now. A second
    // cursor is taken away by the same redraw, made here when already at 0.
    if (secondDropped && m_hScroll2.value() == 0)
        hScroll2Change();
    m_hScroll2.setValue(0);
    if (base.cursorRedraw == timebase::CursorRedraw::InOldSystem)
        m_plot.rescale();
    // A screen browsed is swept again from its first byte under the new span.
    m_browsing.settingsChanged();
    // The sweep on screen now ends at the new span.
    if (!m_sampling)
        m_spectrum.showSweepOnScreen();
}

void Form1::selectVerticalRange(const timebase::Range &range)
{
    m_plot.setYSpan(range.span);
    m_plot.rescale();
    m_plot.updateLevelMark();
}

void Form1::option14Click() { selectTimeBase(timebase::timeBaseOf("Option14")); }
void Form1::option3Click() { selectTimeBase(timebase::timeBaseOf("Option3")); }
void Form1::option1Click() { selectTimeBase(timebase::timeBaseOf("Option1")); }
void Form1::option2Click() { selectTimeBase(timebase::timeBaseOf("Option2")); }
void Form1::option15Click() { selectTimeBase(timebase::timeBaseOf("Option15")); }
void Form1::option16Click() { selectTimeBase(timebase::timeBaseOf("Option16")); }
void Form1::option4Click() { selectVerticalRange(timebase::rangeOf("Option4")); }
void Form1::option5Click() { selectVerticalRange(timebase::rangeOf("Option5")); }
void Form1::option6Click() { selectVerticalRange(timebase::rangeOf("Option6")); }

double Form1::millisecondsPerUnit() const
{
    // A sample every two plot units.
    return m_plotMenu.sampleIntervalMs() / 2;
}

void Form1::sampleIntervalChosen()
{
    m_settings.save(settingskeys::SampleInterval, m_plotMenu.sampleIntervalMs());
    applySampleInterval();
    // The readout counts in the new time; the picture is the same.
    showReadout(m_hScroll2.value());
    m_cursors.valuesChanged();
    if (!m_sampling)
        m_spectrum.showSweepOnScreen();
}

void Form1::applySampleInterval()
{
    const double ms = m_plotMenu.sampleIntervalMs();
    m_plot.setSampleInterval(ms);
    m_sweep.setAutoWait(autoTriggerWaitBytes(ms));
}

void Form1::edgeChosen()
{
    m_plot.updateLevelMark();
    if (m_sweep.trigger() != Sweep::Trigger::Auto)
        dropAutoHint();
    watchTriggerWait();
}

void Form1::watchTriggerWait()
{
    // Not while the port is closed, waiting for its device.
    if (m_sampling && m_msComm1.isOpen() && m_sweep.waitingForTrigger() && !m_waitShown
        && !m_triggerWaitTimer.isActive())
        m_triggerWaitTimer.start();
}

void Form1::triggerWaitTimeout()
{
    if (!m_sampling || !m_msComm1.isOpen() || !m_sweep.waitingForTrigger())
        return;
    m_statusBeforeWait = m_label1.text();
    m_waitShown = true;
    showHint(text(status::WaitingForTrigger));
}

void Form1::sweepStarted()
{
    m_triggerWaitTimer.stop();
    if (m_waitShown) {
        m_waitShown = false;
        m_label1.setText(m_statusBeforeWait);
    }
    // Auto says so while it draws sweeps no crossing started.
    if (m_sweep.startedUntriggered())
        showHint(text(status::AutoUntriggered));
    else
        dropAutoHint();
}

void Form1::dropAutoHint()
{
    // The hint gives way to what the last action said.
    if (m_label1.text() == text(status::AutoUntriggered))
        m_label1.setText(m_actionStatus);
}

QString Form1::measurementText() const
{
    const TraceRange written = writtenPositions(m_sweep.position(), m_sweep.sweepStart(), m_sweep.xSpan());
    return measurementBoxText(measure(m_sweep.trace().data(), written), millisecondsPerUnit()) + QLatin1Char('\n')
            + sampleIntervalLine(m_plotMenu.sampleIntervalMs());
}

void Form1::showMeasurements()
{
    m_plot.publish();
    showMessage(this, measurementText());
}

bool Form1::leave()
{
    // A device that comes back now is not opened: nothing goes out.
    m_reconnect.stopWaiting();
    if (m_msComm1.isOpen()) {
        m_msComm1.send(StopCode);
        m_msComm1.close();
    }
    return m_recording.leave();
}

void Form1::setStatus(const char *statusText)
{
    setStatusText(text(statusText));
}

void Form1::setStatusText(const QString &statusText)
{
    m_actionStatus = statusText;
    m_noDataShown = false;
    m_label1.setText(m_actionStatus);
}

void Form1::showHint(const QString &hint)
{
    m_label1.setText(hint);
}

void Form1::followDevices(std::unique_ptr<DeviceEvents> events)
{
    m_deviceEvents = std::move(events);
    m_reconnect.setDeviceEvents(m_deviceEvents.get());
    connect(m_deviceEvents.get(), &DeviceEvents::appeared, this, &Form1::deviceAppeared);
    connect(m_deviceEvents.get(), &DeviceEvents::gone, &m_portMenu, &PortMenu::refresh);
}

void Form1::deviceAppeared(const DeviceIdentity &device)
{
    if (m_reconnect.isWaiting())
        m_reconnect.deviceAppeared(device);
    else
        takeFoundAdapter(device);
    m_portMenu.refresh();
}

void Form1::takeFoundAdapter(const DeviceIdentity &device)
{
    if (!m_msComm1.isOpen() && m_portMenu.takeFoundAdapter(device))
        setStatusText(text(status::DeviceFound) + PortMenu::deviceName(devicePath()));
}

void Form1::waitForDevice()
{
    // Command2 still reads 串口断开, and while sampling is to resume,
    // Command1 采样停止 with the scroll bar disabled; the hints wait too.
    m_noDataTimer.stop();
    m_triggerWaitTimer.stop();
    m_waitShown = false;
    setStatus(status::WaitingForDevice);
}

void Form1::stopWaitingForDevice()
{
    m_reconnect.stopWaiting();
    if (m_sampling)
        endSampling();
    m_command2.setText(text(caption::Connect));
    setStatus(status::StoppedWaiting);
}

void Form1::deviceBack(const QByteArray &found)
{
    // A copy: the wait that named it ends below.
    const QByteArray path = found;
    m_msComm1.setDevicePath(path);
    // Not yet to be had (busy, its permissions not yet set): the next
    // change of the device is another chance.
    if (!m_msComm1.open())
        return;
    m_reconnect.stopWaiting();
    // Found, not chosen: not remembered.
    if (path != devicePath())
        setDevicePath(path);
    m_sweep.restart();
    m_stallSeen = false;
    m_msComm1.send(StopCode);
    m_recording.lineOpened();
    m_reconnect.lineOpened(path);
    if (m_sampling) {
        // A new sweep on a clear plot.
        m_plot.clear();
        m_msComm1.send(StartCode);
        sweepingStarted();
    }
    setStatusText(text(status::Reconnected) + PortMenu::deviceName(path));
}

void Form1::differentDevice(const QByteArray &path)
{
    setStatusText(text(status::DifferentDevice) + PortMenu::deviceName(path));
}
