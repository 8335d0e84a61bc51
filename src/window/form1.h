#ifndef FORM1_H
#define FORM1_H

#include "acquisition/recorder.h"
#include "acquisition/serialline.h"
#include "acquisition/sweep.h"
#include "display/plotsurface.h"
#include "display/plotview.h"
#include "window/liveframe.h"

#include <QAction>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

#include <memory>

// The oscilloscope's only window. It owns the sweep, the controls, the
// serial line and the plot's drawing surface; every behaviour is one of the
// handlers below, each running to completion on the event thread. The
// constructor lays the controls out from the control table, wires their
// events and runs form1Load(), so a new Form1 is in its start-up state.
//
// Received bytes go into the sweep at once; the plot and the last-sample box
// are brought up to date together, at most once per display frame. Every
// handler that draws or writes the last-sample box first publishes what
// waits, so the picture is always what drawing each byte as it came would
// have left.
class Form1 : public QWidget
{
    Q_OBJECT

public:
    // The least time between two published frames.
    static constexpr int FrameIntervalMs = 50;

    explicit Form1(QWidget *parent = nullptr);
    ~Form1() override;

    // The device the next connect opens.
    void setDevicePath(const QByteArray &path);
    QByteArray devicePath() const { return m_devicePath; }
    // The device is also remembered for the next run (chosen in the window).
    void chooseDevice(const QByteArray &path);

    // Every byte received while connected goes to the recorder as well.
    void setRecorder(std::unique_ptr<Recorder> recorder);

    // The plot's inside as a PNG file, and the stored trace of the time
    // base's span as CSV. On failure a box says why and nothing is left
    // under the path.
    bool savePictureTo(const QString &path);
    bool exportDataTo(const QString &path);
    // The measurement box's text for the sweep on screen.
    QString measurementText() const;

    // Leaving the program: a device still connected is told to stop and the
    // port closed; the recording is written out. False when some of the
    // recording never reached its file (the recorder says how much).
    bool leave();

    // Beneath the controls, for the tests and benchmarks that set up or
    // check what the window shows.
    struct Internals
    {
        Sweep &sweep;
        PlotSurface &surface;
        SerialLine &line;
        bool &sampling;
    };
    Internals internals() { return {m_sweep, m_surface, m_msComm1, m_sampling}; }
    // Publishes at once what waits for the next frame.
    void publishFrame();
    bool framePending() const { return m_liveFrame.isPending(); }

private:
    void layOutControls();
    void connectEvents();
    void showMessage(const QString &text);
    void rescale();
    void setStatus(const char *text);

    // Selecting a time base: the short spans rescale before the cursor goes
    // back to 0, so its redraw is in the new system; the long ones after, so
    // it is still drawn in the old one.
    enum class CursorRedraw { InNewSystem, InOldSystem };
    void selectTimeBase(int xSpan, CursorRedraw redraw);
    void selectVerticalRange(int ySpan);

    void takeReceived(const QByteArray &bytes);
    void scheduleFrame();
    void showInText2(const QString &shown);
    // Sampling ends as the stop button ends it, but nothing is sent.
    void endSampling();
    void flushRecording();
    void recordingFailed();
    void noDataTimeout();
    void msComm1SendStalled();

    // Command2's context menu: the ports found, then another by its path.
    void showPortMenu(const QPoint &at);
    void askForDevicePath();
    void updatePortTip();

    // Picture1's menu: trigger, single sweep, measurements, saving.
    void showPlotMenu(const QPoint &at);
    void setTrigger(Sweep::Trigger trigger);
    void askForTriggerLevel();
    void showMeasurements();
    void savePicture();
    void copyPicture();
    void exportData();
    QString askForSavePath(const char *extension, const char *filter);
    bool writeFile(const QString &path, const QByteArray &contents);
    void updateLevelMark();
    void watchTriggerWait();
    void triggerWaitTimeout();
    void sweepStarted();

    bool eventFilter(QObject *watched, QEvent *event) override;

    void form1Load();                                // start-up: default options, spans, serial settings
    void msComm1OnComm(const QByteArray &bytes);     // bytes received: into the sweep, shown at the next frame
    void msComm1DeviceLost();                        // the device went away: shown as a disconnect
    void hScroll2Change();                           // cursor moved: readout, cursor line and the stored trace redrawn
    void command1Click();                            // "采样开始/采样停止", start/stop sampling: sends "o" or "d"
    void command2Click();                            // "串口连接/串口断开", connect/disconnect the serial port
    void command3Click();                            // "结束", exit: refused while the port is open
    void command4Click();                            // "信息清除", clear: empties the plot and the last-sample box
    void option14Click();                            // "1ms": time base of 50 units
    void option3Click();                             // "4ms": time base of 200 units
    void option1Click();                             // "8ms": time base of 400 units
    void option2Click();                             // "16ms": time base of 800 units
    void option15Click();                            // "32ms": time base of 1600 units
    void option16Click();                            // "64ms": time base of 3200 units
    void option4Click();                             // "200": vertical span of 150 units
    void option5Click();                             // "625": vertical span of 250 units
    void option6Click();                             // "800": vertical span of 300 units

    Sweep m_sweep;
    bool m_sampling = false;
    PlotSurface m_surface;
    SerialLine m_msComm1;
    QByteArray m_devicePath;

    LiveFrame m_liveFrame;
    std::unique_ptr<Recorder> m_recorder;
    QTimer m_recordFlushTimer;
    QTimer m_noDataTimer;
    bool m_receivedSinceStart = false;

    double m_triggerVolts = 2.5;
    bool m_singleSweep = false;
    QTimer m_triggerWaitTimer;
    bool m_waitShown = false;
    QString m_statusBeforeWait;
    QAction m_savePictureAction;
    QAction m_copyPictureAction;
    QAction m_exportDataAction;
    QTimer m_frameTimer;
    QElapsedTimer m_sincePublished;

    // Frames come before their options: members are destroyed in reverse.
    QLineEdit m_text2{this};
    QPushButton m_command1{this};
    QPushButton m_command2{this};
    QPushButton m_command4{this};
    PlotView m_picture1{m_surface, this};
    QGroupBox m_frame1{this};
    QGroupBox m_frame2{this};
    QLabel m_label1{this};
    QScrollBar m_hScroll2{Qt::Horizontal, this};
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
};

#endif // FORM1_H
