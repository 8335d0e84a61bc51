#include "window/form1.h"

#include "acquisition/protocol.h"
#include "common/fullscale.h"
#include "display/cursorreadout.h"
#include "display/graticule.h"
#include "display/tracecsv.h"
#include "window/picturetext.h"
#include "window/captionfit.h"
#include "window/controlplacement.h"
#include "window/controls.h"
#include "window/measurementtext.h"
#include "window/messagebox.h"
#include "window/reasons.h"
#include "app/settingskeys.h"

#include <QCoreApplication>
#include <QPainter>

namespace {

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

} // namespace

Form1::Form1(QWidget *parent) : Form1(nullptr, parent) {}

Form1::Form1(const StartupCache &cache, QWidget *parent) : Form1(&cache, parent) {}

Form1::Form1(const StartupCache *cache, QWidget *parent)
    : QWidget(parent),
      m_saving(*this, m_settings, [this] { return describedPicture(m_plot.picture(m_labelling.inPictures()), m_session); },
               [this] {
                   // The positions the sweep measured wrote, as the measurements take them.
                   const Sweep &sweep = m_session.measured();
                   const TraceRange written = sweep.writtenPositions();
                   return traceCsv(sweep.trace().data(), written.first, written.last,
                                   m_session.millisecondsPerUnit());
               },
               [this] { return exportDescription(m_session); })
{
    layOutControls(cache);
    connectEvents();
    form1Load();
    m_portMenu.listAfterFirstPaint();
}

Form1::~Form1() = default;

void Form1::layOutControls(const StartupCache *cache)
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
    setFont(cache ? fittingFont(captioned, font(), others, *cache) : fittingFont(captioned, font(), others));
    // After the font: the scale labels are written in it.
    m_plot.setBackground(pictureBackground(m_picture1.palette().color(QPalette::Button)));

}

void Form1::connectEvents()
{
    connect(&m_msComm1, &SerialLine::received, this, &Form1::msComm1OnComm);
    connect(&m_msComm1, &SerialLine::deviceLost, this, &Form1::msComm1DeviceLost);
    connect(&m_msComm1, &SerialLine::sendStalled, &m_status, &StatusLine::sendStalled);
    // A slow line's next bytes are taken in one go when the next frame is
    // due, rather than one wake-up per packet.
    connect(&m_plot, &LivePlot::published, &m_msComm1, &SerialLine::gatherFor);
    connect(&m_session, &CaptureSession::received, &m_recorder, &RecorderSync::take);
    connect(&m_session, &CaptureSession::taken, this, &Form1::received);
    connect(&m_session, &CaptureSession::sweepStarted, this, &Form1::sweepStarted);
    connect(&m_session, &CaptureSession::singleSweepHeld, this, &Form1::singleSweepHeld);
    connect(&m_session, &CaptureSession::samplingChanged, this, &Form1::samplingChanged);
    connect(&m_session, &CaptureSession::lineOpened, this, &Form1::opened);
    connect(&m_settings, &SettingsStore::unsaved, &m_status, &StatusLine::settingsUnsaved);
    m_portMenu.addSection(m_reconnect.actions());
    connect(&m_reconnect, &Reconnect::deviceBack, this, &Form1::deviceBack);
    connect(&m_reconnect, &Reconnect::differentDevice, this, [this](const QByteArray &path) {
        m_status.setActionText(text(status::DifferentDevice) + m_portMenu.deviceName(path));
    });
    connect(&m_reconnect, &Reconnect::switchedOffWhileWaiting, this, &Form1::stopWaitingForDevice);
    m_plotMenu.addSection(m_saving.actions());
    m_plotMenu.addSection(m_labelling.actions());
    m_plotMenu.addSection(m_cursors.actions());
    // The cursors' differences are a status like any other: the next replaces them.
    connect(&m_cursors, &PlotCursors::deltaShown, &m_status, &StatusLine::showDelta);
    connect(&m_cursors, &PlotCursors::deltaChanged, &m_status, &StatusLine::deltaChanged);
    m_plotMenu.addSection(m_spectrum.actions());
    m_keys.addShortcuts(m_spectrum.actions());
    connect(&m_plot, &LivePlot::published, &m_spectrum, &SpectrumWindowOwner::followFrame);
    m_plotMenu.addSection(m_measurementPanel.actions());
    m_keys.addShortcuts(m_measurementPanel.shortcutActions());
    connect(&m_plot, &LivePlot::published, &m_measurementPanel, &MeasurementPanelOwner::followFrame);
    connect(&m_measurementPanel, &MeasurementPanelOwner::logStatus, &m_status, &StatusLine::setActionText);
    connect(&m_plotMenu, &PlotMenu::edgeChosen, this, &Form1::edgeChosen);
    connect(&m_plotMenu, &PlotMenu::levelChosen, this, &Form1::levelChosen);
    connect(&m_plotMenu, &PlotMenu::positionChosen, this, &Form1::positionChosen);
    connect(&m_plotMenu, &PlotMenu::holdoffChosen, this, &Form1::holdoffChosen);
    connect(&m_plotMenu, &PlotMenu::measurementsAsked, this, &Form1::showMeasurements);
    connect(&m_plotMenu, &PlotMenu::sampleIntervalChosen, this, &Form1::sampleIntervalChosen);
    m_plotMenu.addSection(m_browsing.actions());
    m_keys.addShortcuts(m_browsing.windowShortcuts());
    m_plotMenu.addSection(m_overview.actions());
    m_keys.addShortcuts(m_overview.actions());
    connect(&m_browsing, &Browsing::screenChanged, this, &Form1::screenShown);
    connect(&m_browsing, &Browsing::statusChanged, this, [this](const QString &where) {
        if (where.isEmpty())
            m_status.browsingEnded();
        else
            m_status.browsing(where);
    });
    connect(&m_browsing, &Browsing::countChanged, this,
            [this](const QString &where) { m_status.update(StatusLine::Hint::Browsing, where); });
    m_plotMenu.addSection(m_finding.actions());
    m_keys.addShortcuts(m_finding.windowShortcuts());
    // A match shown is said as the screen's place is, until another screen.
    connect(&m_finding, &Finding::located, &m_status, &StatusLine::browsing);
    connect(&m_finding, &Finding::said, &m_status, &StatusLine::setActionText);
    // The search's matches marked on the overview.
    connect(&m_finding, &Finding::matchesFound, &m_overview, &OverviewWindowOwner::setMarks);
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
    m_msComm1.setRequestToSend(true);
    m_msComm1.setDataTerminalReady(true);
    m_msComm1.setLineSettings(LineSettings{}); // 19200 baud, 8N1, as the device runs
    // Even a process that ends without leaving (the X server gone at a
    // logout) tells the device to stop.
    m_msComm1.setLastWords(StopCode);
    m_surface.setStyle(PlotSurface::Style::Solid);
    // The time per sample chosen in an earlier run, when it is one the window takes.
    bool ok = false;
    const double ms = m_settings.value(settingskeys::SampleInterval).toDouble(&ok);
    m_session.setSampleInterval(ok && sampleinterval::isValid(ms) ? ms : sampleinterval::DefaultMs);
    loadTriggerSettings();
    m_plot.rescale();
}

namespace {

// A number kept under key, when it is one within min to max; else fallback.
double storedNumber(const SettingsStore &settings, const char *key, double min, double max, double fallback)
{
    bool ok = false;
    const double value = settings.value(key).toDouble(&ok);
    return ok && value >= min && value <= max ? value : fallback;
}

} // namespace

void Form1::loadTriggerSettings()
{
    // The mode is not among them: a run that started waiting for a crossing
    // that never comes would show nothing. What is not taken stays as the
    // session starts.
    m_session.setTriggerLevel(
            storedNumber(m_settings, settingskeys::TriggerLevel, 0, fullscale::Volts, m_session.triggerVolts()),
            storedNumber(m_settings, settingskeys::TriggerBand, 0, fullscale::Volts, m_session.bandVolts()));
    bool ok = false;
    const int position = m_settings.value(settingskeys::TriggerPosition).toInt(&ok);
    if (ok && position >= int(SweepSettings::TriggerPosition::Left)
        && position <= int(SweepSettings::TriggerPosition::Centre))
        m_session.setTriggerPosition(SweepSettings::TriggerPosition(position));
    m_session.setHoldoff(storedNumber(m_settings, settingskeys::Holdoff, 0, MaxHoldoffMs, m_session.holdoffMs()));
}

void Form1::msComm1OnComm(const QByteArray &bytes)
{
    m_session.take(bytes);
}

void Form1::received(const Sweep::Change &change)
{
    m_status.dataReceived();
    m_plot.add(change);
    if (m_session.isSampling())
        m_status.watchTriggerWait();
}

void Form1::sweepStarted()
{
    m_status.sweepStarted(m_session.live().startedUntriggered());
}

void Form1::singleSweepHeld()
{
    m_status.setAction(status::Stopped);
}

void Form1::msComm1DeviceLost()
{
    m_plot.publish();
    m_recorder.flush(false);
    if (m_reconnect.startWaiting()) {
        waitForDevice();
        return;
    }
    // The port is already closed; show it as after a disconnect.
    m_session.endSampling();
    m_command2.setText(text(caption::Connect));
    m_status.setAction(status::ConnectionLost);
}

void Form1::hScroll2Change()
{
    // Cursor moved: the readout, and the cursor over the whole stored trace.
    m_plot.publish();
    const int v = m_hScroll2.value();
    showReadout(v);
    m_plot.drawCursor(v, m_cursors.second());
}

void Form1::showReadout(int v)
{
    const Sweep &shown = m_session.shown();
    const QString readout = cursorReadout(v, shown.valueAt(v), m_session.millisecondsPerUnit());
    m_text6.setText(readout);
    // A readout wider than the box shows its start, the time; the tooltip
    // all of it.
    m_text6.setCursorPosition(0);
    m_text6.setToolTip(readout);
}

void Form1::screenShown()
{
    // The readout reads the screen now shown; on a screen swept again, a
    // cursor away from 0 is redrawn over it, as moving it there would have.
    // The stopped picture comes back as it was.
    const int v = m_hScroll2.value();
    showReadout(v);
    const int second = m_cursors.second();
    if ((v != 0 || second != tracepainter::NoCursor) && m_session.isBrowsing())
        m_plot.drawCursor(v, second);
    m_cursors.valuesChanged();
    m_spectrum.showSweepMeasured();
    m_measurementPanel.showSweepMeasured();
}

void Form1::command1Click()
{
    // Start or stop sampling; while the device is waited for, only the resumption is cancelled.
    if (m_reconnect.isWaiting() && m_session.isSampling()) {
        // The port is closed, so nothing is sent.
        m_session.endSampling();
        m_status.setAction(status::Stopped);
    } else if (!m_session.isConnected()) {
        m_status.setAction(status::PortNotOpen);
        showMessage(this, text(message::ConnectFirst));
    } else if (!m_session.isSampling()) {
        // A line that has not taken the last command will not take this one
        // either: no word of success then.
        const bool stillStalled = m_session.isStalled() && m_msComm1.sendPending();
        m_status.setAction(status::Started);
        m_session.startSampling();
        if (stillStalled)
            m_status.sendStalled();
    } else {
        m_session.stopSampling();
        m_status.setAction(status::Stopped);
    }
}

void Form1::samplingChanged(bool sampling)
{
    if (sampling) {
        m_hScroll2.setEnabled(false);
        m_cursors.dropSecond();
        m_command1.setText(text(caption::StopSampling));
        m_status.samplingStarted();
        return;
    }
    // What came before the stop is still drawn.
    m_plot.publish();
    m_status.samplingEnded();
    m_hScroll2.setEnabled(true);
    // Setting the value it has runs nothing: the readout is brought up to
    // date for the trace that stays, without a redraw.
    if (m_hScroll2.value() == 0)
        showReadout(0);
    m_hScroll2.setValue(0);
    m_command1.setText(text(caption::StartSampling));
    m_spectrum.showSweepMeasured();
    m_measurementPanel.showSweepMeasured();
}

void Form1::command2Click()
{
    // Connect or disconnect; while the device is waited for, the waiting ends.
    if (m_reconnect.isWaiting()) {
        stopWaitingForDevice();
        return;
    }
    if (m_session.isConnected()) {
        m_session.close();
        m_recorder.flush(false);
        m_command2.setText(text(caption::Connect));
        m_status.setAction(status::Disconnected);
        return;
    }
    if (!m_session.open(devicePath())) {
        // Say which device failed and why, and how to choose another.
        m_status.setAction(status::OpenFailed);
        showMessage(this, QStringLiteral("%1\n%2: %3\n%4\n%5")
                                  .arg(text(status::OpenFailed), m_msComm1.displayName(), reasonText(m_msComm1.failure()),
                                       PortMenu::portsFoundText(), text(message::HowToChoosePort)));
        return;
    }
    m_command2.setText(text(caption::Disconnect));
    m_status.setAction(status::Connected);
}

void Form1::opened(const QByteArray &path)
{
    m_recorder.lineOpened();
    m_reconnect.lineOpened(path);
}

void Form1::command3Click()
{
    // Exit, refused while the port is open.
    if (m_session.isConnected()) {
        showMessage(this, text(message::DisconnectFirst));
        return;
    }
    QCoreApplication::exit(0);
}

void Form1::command4Click()
{
    // Clear: the plot and the last-sample box; a trigger's held sweep goes
    // with the picture, so that a cursor redraw does not bring it back.
    m_plot.clear();
    m_session.dropHeldSweep();
}

void Form1::selectTimeBase(const timebase::TimeBase &base)
{
    m_session.setXSpan(base.span);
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
    // A screen browsed was swept again from its first byte under the new span.
    if (m_session.isBrowsing()) {
        m_browsing.showShownScreen();
    } else if (!m_session.isSampling()) {
        m_spectrum.showSweepMeasured();
        m_measurementPanel.showSweepMeasured();
    }
}

void Form1::clickTimeBaseOf(int span)
{
    const std::pair<QRadioButton *, const char *> options[] = {
            {&m_option14, "Option14"}, {&m_option3, "Option3"},   {&m_option1, "Option1"},
            {&m_option2, "Option2"},   {&m_option15, "Option15"}, {&m_option16, "Option16"}};
    for (const auto &[option, name] : options) {
        if (timebase::timeBaseOf(name).span == span) {
            option->click();
            return;
        }
    }
}

void Form1::selectVerticalRange(const timebase::Range &range)
{
    m_session.setYSpan(range.span);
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

void Form1::sampleIntervalChosen()
{
    m_settings.save(settingskeys::SampleInterval, m_session.sampleIntervalMs());
    // The readout counts in the new time; the picture is the same.
    showReadout(m_hScroll2.value());
    m_cursors.valuesChanged();
    if (m_session.isBrowsing())
        m_browsing.showStatus();
    if (!m_session.isSampling()) {
        m_spectrum.showSweepMeasured();
        m_measurementPanel.showSweepMeasured();
    }
}

void Form1::edgeChosen()
{
    m_plot.updateLevelMark();
    m_status.triggerChanged(m_session.settings().trigger == Sweep::Trigger::Auto);
    if (m_session.isBrowsing())
        m_browsing.showShownScreen();
}

void Form1::levelChosen()
{
    m_settings.save(settingskeys::TriggerLevel, m_session.triggerVolts());
    m_settings.save(settingskeys::TriggerBand, m_session.bandVolts());
    m_plot.updateLevelMark();
    if (m_session.isBrowsing())
        m_browsing.showShownScreen();
}

void Form1::positionChosen()
{
    m_settings.save(settingskeys::TriggerPosition, int(m_session.settings().position));
    // A screen browsed was swept again with the crossing at its new place.
    if (m_session.isBrowsing())
        m_browsing.showShownScreen();
}

void Form1::holdoffChosen()
{
    m_settings.save(settingskeys::Holdoff, m_session.holdoffMs());
    if (m_session.isBrowsing())
        m_browsing.showShownScreen();
}

QString Form1::measurementText() const
{
    return measurementBoxText(m_session);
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
    m_session.close();
    m_measurementPanel.stopLogging();
    return m_recorder.leave();
}

void Form1::followDevices(std::unique_ptr<DeviceEvents> events)
{
    m_deviceEvents = std::move(events);
    m_reconnect.setDeviceEvents(m_deviceEvents.get());
    connect(m_deviceEvents.get(), &DeviceEvents::appeared, this, &Form1::deviceAppeared);
    connect(m_deviceEvents.get(), &DeviceEvents::gone, &m_portMenu, &PortMenu::portsChanged);
    m_portMenu.setFollowsDevices(m_deviceEvents->reportsDevices());
}

void Form1::deviceAppeared(const DeviceIdentity &device)
{
    // What follows names and counts the ports with this one among them.
    m_portMenu.portsChanged();
    if (m_reconnect.isWaiting()) {
        m_reconnect.deviceAppeared(device);
    } else if (!m_session.isConnected() && m_portMenu.takeFoundAdapter(device)) {
        // While the port is closed, the adapter the port menu takes as port 1 is said.
        m_status.setActionText(text(status::DeviceFound) + m_portMenu.deviceName(devicePath()));
    }
    m_portMenu.refresh();
}

void Form1::waitForDevice()
{
    // Command2 still reads 串口断开, and while sampling is to resume,
    // Command1 采样停止 with the scroll bar disabled; the hints wait too.
    m_status.deviceWaited();
    m_status.setAction(status::WaitingForDevice);
}

void Form1::stopWaitingForDevice()
{
    m_reconnect.stopWaiting();
    m_session.endSampling();
    m_command2.setText(text(caption::Connect));
    m_status.setAction(status::StoppedWaiting);
}

void Form1::deviceBack(const QByteArray &found)
{
    // A copy: the wait that named it ends below.
    const QByteArray path = found;
    // Not yet to be had (busy, its permissions not yet set): the next
    // change of the device is another chance.
    if (!m_session.reopen(path))
        return;
    m_reconnect.stopWaiting();
    // Found, not chosen: not remembered.
    if (path != devicePath())
        setDevicePath(path);
    if (m_session.isSampling()) {
        // A new sweep on a clear plot.
        m_plot.clear();
        m_session.resumeSampling();
        m_status.samplingStarted();
    }
    m_status.setActionText(text(status::Reconnected) + m_portMenu.deviceName(path));
}
