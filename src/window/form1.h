#ifndef FORM1_H
#define FORM1_H

#include "acquisition/capturesession.h"
#include "common/timebases.h"
#include "display/plotsurface.h"
#include "display/plotview.h"
#include "window/browsing.h"
#include "window/finding.h"
#include "window/cursorscrollbar.h"
#include "window/liveplot.h"
#include "window/plotcursors.h"
#include "window/plotmenu.h"
#include "window/portmenu.h"
#include "window/reconnect.h"
#include "window/recordersync.h"
#include "window/saving.h"
#include "window/scalelabelling.h"
#include "app/settingsstore.h"
#include "window/frequencywindow.h"
#include "window/overviewwindow.h"
#include "window/measurementpanel.h"
#include "window/statusline.h"
#include "window/stoppedzoom.h"
#include "window/windowkeys.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include <memory>

class StartupCache;

// The oscilloscope's only window: the controls, laid out from the control
// table, and the rooms that do each job over them: the live plot and its
// frame clock, the status line, saving, the --record file, the port menu,
// 自动重连, the plot menu, the cursors, browsing, finding, the spectrum, the
// overview, the measurement panel and the keyboard. What is acquired and
// shown is the capture session's; the
// handlers are short calls into it, and every connection is made in
// connectEvents(). The constructor runs form1Load(), so a new Form1 is in
// its start-up state.
//
// Handlers run on the event thread; those that open a menu, a dialog or a
// box run a nested event loop, in which received bytes go on arriving.
class Form1 : public QWidget
{
    Q_OBJECT

public:
    // The least time between two published frames.
    static constexpr int FrameIntervalMs = LivePlot::FrameIntervalMs;

    explicit Form1(QWidget *parent = nullptr);
    // The same, the font that fits the captions kept in the cache rather than
    // worked out at every start.
    explicit Form1(const StartupCache &cache, QWidget *parent = nullptr);
    ~Form1() override;

    // The device the next connect opens.
    void setDevicePath(const QByteArray &path) { m_portMenu.setDevicePath(path); }
    QByteArray devicePath() const { return m_portMenu.devicePath(); }
    // The device is also remembered for the next run (chosen in the window).
    void chooseDevice(const QByteArray &path) { m_portMenu.chooseDevice(path); }
    // Whether the device was named (--port, QUORVEL_PORT, remembered) rather
    // than found: a device found is replaced by the one USB adapter that
    // appears while the port is closed.
    void setPortNamed(bool named) { m_portMenu.setNamed(named); }
    // The serial devices coming and going that the window follows: the
    // port menu, the USB adapter that appears, 自动重连.
    void followDevices(std::unique_ptr<DeviceEvents> events);

    // Every byte received while connected goes to the recorder as well.
    void setRecorder(std::unique_ptr<Recorder> recorder) { m_recorder.setRecorder(std::move(recorder)); }

    // The plot's inside as a PNG file, and the stored trace of the time
    // base's span as CSV. On failure a box says why and nothing is left
    // under the path.
    bool savePictureTo(const QString &path) { return m_saving.savePictureTo(path); }
    bool exportDataTo(const QString &path) { return m_saving.exportDataTo(path); }
    // Every complete sweep sampled from now on logged to the file at path,
    // as "测量日志…" does; on refusal a box says why.
    bool logMeasurementsTo(const QString &path) { return m_measurementPanel.startLogging(path); }
    // The measurement box's text: the sweep measured, which one it is,
    // and the time per sample.
    QString measurementText() const;

    // Leaving the program: a device still connected is told to stop and the
    // port closed; the recording is written out. False when some of the
    // recording never reached its file (the recorder says how much).
    bool leave();

    // What is acquired and shown.
    CaptureSession &session() { return m_session; }
    const CaptureSession &session() const { return m_session; }
    // A raw recording shown from its first screen; on failure a box says
    // why and the screen shown stays.
    bool openRecording(const QString &path) { return m_browsing.openRecording(path); }
    void showRecording(std::unique_ptr<RecordingFile> file) { m_browsing.showRecording(std::move(file)); }

    // The overview window's entry, and the window once opened.
    OverviewWindowOwner &overview() { return m_overview; }
    // Going to a time and searching the bytes looked back over; its
    // matches, for whatever marks them.
    Finding &finding() { return m_finding; }

    // Publishes at once what waits for the next frame.
    void publishFrame() { m_plot.publish(); }
    bool framePending() const { return m_plot.isPending(); }

private:
    Form1(const StartupCache *cache, QWidget *parent);
    void layOutControls(const StartupCache *cache);
    void connectEvents();

    void selectTimeBase(const timebase::TimeBase &base);
    // The option of this span clicked, as the operator would.
    void clickTimeBaseOf(int span);
    void selectVerticalRange(const timebase::Range &range);

    void showReadout(int v);
    void screenShown();
    void samplingChanged(bool sampling);
    void received(const Sweep::Change &change);
    void sweepStarted();
    void singleSweepHeld();
    void opened(const QByteArray &path);

    // Following the hardware.
    void deviceAppeared(const DeviceIdentity &device);
    void waitForDevice();
    void stopWaitingForDevice();
    void deviceBack(const QByteArray &found);

    void edgeChosen();
    void levelChosen();
    void positionChosen();
    void holdoffChosen();
    // The trigger's settings of an earlier run, each that the window takes.
    void loadTriggerSettings();
    void sampleIntervalChosen();
    void showMeasurements();

    void form1Load();                                // start-up: default options, spans, serial settings
    void msComm1OnComm(const QByteArray &bytes);     // bytes received: into the sweep, shown at the next frame
    void msComm1DeviceLost();                        // the device went away: shown as a disconnect, or waited for
    void hScroll2Change();                           // cursor moved: readout, cursor line and the stored trace redrawn
    void command1Click();                            // "采样开始/采样停止", start/stop sampling: sends "o" or "d"
    void command2Click();                            // "串口连接/串口断开", connect/disconnect the serial port
    void command3Click();                            // "结束", exit: refused while the port is open
    void command4Click();                            // "信息清除", clear: empties the plot and the last-sample box
    void option14Click();                            // "1ms": the time base of Option14 in the time-base table
    void option3Click();                             // "4ms": the time base of Option3
    void option1Click();                             // "8ms": the time base of Option1
    void option2Click();                             // "16ms": the time base of Option2
    void option15Click();                            // "32ms": the time base of Option15
    void option16Click();                            // "64ms": the time base of Option16
    void option4Click();                             // "200": the vertical range of Option4
    void option5Click();                             // "625": the vertical range of Option5
    void option6Click();                             // "800": the vertical range of Option6

    CaptureSession m_session;
    PlotSurface m_surface;
    // The design's name for the line, which the session owns.
    SerialLine &m_msComm1 = m_session.line();

    // Frames come before their options: members are destroyed in reverse.
    QLineEdit m_text2{this};
    QPushButton m_command1{this};
    QPushButton m_command2{this};
    QPushButton m_command4{this};
    PlotView m_picture1{m_surface, this};
    QGroupBox m_frame1{this};
    QGroupBox m_frame2{this};
    QLabel m_label1{this};
    CursorScrollBar m_hScroll2{this};
    QLineEdit m_text6{this};
    QLabel m_label4{this};
    QPushButton m_command3{this};
    QRadioButton m_option12{&m_frame2};
    QRadioButton m_option4{&m_frame2};
    QRadioButton m_option5{&m_frame2};
    QRadioButton m_option6{&m_frame2};
    QRadioButton m_option13{&m_frame1};
    QRadioButton m_option14{&m_frame1};
    QRadioButton m_option3{&m_frame1};
    QRadioButton m_option1{&m_frame1};
    QRadioButton m_option2{&m_frame1};
    QRadioButton m_option15{&m_frame1};
    QRadioButton m_option16{&m_frame1};

    // The rooms, over the controls above.
    LivePlot m_plot{m_session, m_surface, m_picture1, m_text2};
    SettingsStore m_settings;
    StatusLine m_status{m_label1, m_session};
    RecorderSync m_recorder{*this};
    Saving m_saving;
    ScaleLabelling m_labelling{m_settings, m_plot};
    PortMenu m_portMenu{m_command2, m_settings};
    Reconnect m_reconnect{m_settings};
    std::unique_ptr<DeviceEvents> m_deviceEvents;
    PlotMenu m_plotMenu{m_picture1, m_session};
    PlotCursors m_cursors{m_picture1, m_hScroll2, m_session, m_plot};
    Browsing m_browsing{*this, m_picture1, m_session, m_plot, m_settings};
    Finding m_finding{*this, m_hScroll2, m_session};
    // After the cursors: the plot's Ctrl keys and middle button reach it first.
    StoppedZoom m_zoom{m_picture1, m_hScroll2, m_session, [this](int span) { clickTimeBaseOf(span); }};
    SpectrumWindowOwner m_spectrum{*this, m_settings, m_session};
    OverviewWindowOwner m_overview{*this, m_settings, m_session};
    MeasurementPanelOwner m_measurementPanel{*this, m_settings, m_session};
    // Last: it watches every control made before it.
    WindowKeys m_keys{*this, m_saving.actions()};
};

#endif // FORM1_H
