#ifndef MEASUREMENTPANEL_H
#define MEASUREMENTPANEL_H

#include "acquisition/capturesession.h"
#include "analysis/measurementlog.h"
#include "analysis/measurementstatistics.h"
#include "analysis/measurementtrend.h"
#include "display/trendplot.h"
#include "window/sidewindow.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QList>
#include <QObject>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class SettingsStore;

// The trend's picture, with the point under the mouse marked.
class TrendView : public QWidget
{
    Q_OBJECT

public:
    // Where the mouse is over the picture (none: it left).
    using Moved = std::function<void(std::optional<int> x)>;

    TrendView(TrendPlot &plot, Moved moved, QWidget *parent);
    void setCursor(std::optional<MeasurementTrend::Point> point);
    // The picture changed under the same mouse.
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    TrendPlot &m_plot;
    Moved m_moved;
    std::optional<int> m_mouseX;
    std::optional<MeasurementTrend::Point> m_cursor;
};

// What the panel shows and the log writes: the statistics and trend of the
// sweeps measured, kept while the panel is open, whether or not it is on
// top; why they last started over.
struct PanelFigures
{
    MeasurementStatistics statistics;
    MeasurementTrend trend;
    // Why the statistics last started over (a caption), none at first.
    const char *restarted = nullptr;
};

// The window "测量": for each figure of the measurement box its value now
// and, over the sweeps since the statistics last started over, the mean,
// least and greatest value, standard deviation and count, in the box's
// number form; which sweep the values are of; "重置统计"; below, the trend
// of one figure chosen over the last ten minutes, the value and time under
// the mouse; and what is being logged. It stands beside the main window and
// is not modal.
class MeasurementPanel : public QWidget
{
    Q_OBJECT

public:
    MeasurementPanel(QWidget &mainWindow, const CaptureSession &session, const PanelFigures &figures,
                     QList<QAction *> menuActions);

    // The texts and the trend from the figures as they are now.
    void refresh();
    // The log's line: the file and the rows written; empty when not logging.
    void setLogText(const QString &text);
    // The trend's figure.
    Figure trendFigure() const;

signals:
    void resetAsked();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void refreshTrend();
    void showCursor(std::optional<int> x);

    const CaptureSession &m_session;
    const PanelFigures &m_figures;
    QList<QAction *> m_menuActions;
    TrendPlot m_plot;
    // Each box before what it holds, and its layout after: what it holds
    // goes first, the layout before the box.
    QWidget m_tableBox;
    std::array<QLabel, 7> m_heads;
    // Per figure: its name, its value now, mean, least, greatest,
    // deviation, count.
    std::array<std::array<QLabel, 7>, FigureCount> m_cells;
    QGridLayout m_table{&m_tableBox};
    QLabel m_measured;
    QWidget m_resetRow;
    QLabel m_note;
    QPushButton m_reset;
    QHBoxLayout m_resetLayout{&m_resetRow};
    QWidget m_trendRow;
    QLabel m_trendLabel;
    QComboBox m_trendChoice;
    QHBoxLayout m_trendLayout{&m_trendRow};
    TrendView m_view;
    QLabel m_cursor;
    QLabel m_logLine;
    QVBoxLayout m_layout{this}; // last: it lets go of the controls above first
};

// The measurement panel, its statistics, the measurement log and their
// entries: "测量面板…" (Ctrl+M) in Picture1's menu opens the one panel,
// which closes with the main window. While it is open every sweep that
// completes while sampling is measured and counted; stopped it shows the
// sweep on screen, counted in nothing. A change of time base, time per
// sample or trigger starts the statistics and the trend over.
// "测量日志…" (in both menus) writes a row for every sweep that completes
// while sampling, panel open or not, until "停止测量日志"; a file refused,
// or a write that fails, is said in a box naming the file and the reason.
class MeasurementPanelOwner : public QObject
{
    Q_OBJECT

public:
    MeasurementPanelOwner(QWidget &mainWindow, SettingsStore &settings, const CaptureSession &session);
    ~MeasurementPanelOwner() override;

    // The plot menu's entries.
    QList<QAction *> actions() { return {&m_entry.action(), &m_startLog, &m_stopLog}; }
    // Those with a key of the main window.
    QList<QAction *> shortcutActions() { return {&m_entry.action()}; }
    // A frame was shown: what completed since shows.
    void followFrame();
    // The sweep measured changed while the picture stands still.
    void showSweepMeasured();
    MeasurementPanel *window() const { return m_window.get(); }
    const PanelFigures &figures() const { return m_figures; }
    void open();
    void resetStatistics();

    // Rows for the sweeps to come appended to the file at path (a new or
    // empty file gets the header first). False, with a box naming the file
    // and the reason, when the file is refused.
    bool startLogging(const QString &path);
    // The rows held are written and the file closed.
    void stopLogging();
    const MeasurementLog &log() const { return m_logFile; }

signals:
    // Logging started or stopped: what the status line says.
    void logStatus(const QString &text);

private:
    // What a change of which starts the statistics over.
    struct Conditions
    {
        int xSpan = 0;
        double sampleIntervalMs = 0;
        Sweep::Trigger trigger = Sweep::Trigger::Free;
        double triggerVolts = 0;
        double bandVolts = 0;
        SweepSettings::TriggerPosition position = SweepSettings::TriggerPosition::Left;
        double holdoffMs = 0;
    };
    static Conditions conditionsOf(const CaptureSession &session);

    bool isShown() const;
    SweepFigures measuredFigures() const;
    void sweepCompleted();
    void samplingStarted();
    void settingsChanged();
    void restart(const char *why);
    void askForLog();
    void logStopped();
    void showLogState();
    QString logReason() const;
    // Over the panel when it is up, else over the main window.
    QWidget *boxParent() const;

    QWidget &m_mainWindow;
    SettingsStore &m_settings;
    const CaptureSession &m_session;
    SideWindowEntry m_entry;
    QAction m_startLog;
    QAction m_stopLog;
    MeasurementLog m_logFile;
    PanelFigures m_figures;
    Conditions m_conditions;
    bool m_changed = false; // since the panel last showed the figures
    std::unique_ptr<MeasurementPanel> m_window;
};

#endif // MEASUREMENTPANEL_H
