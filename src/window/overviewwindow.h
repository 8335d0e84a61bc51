#ifndef OVERVIEWWINDOW_H
#define OVERVIEWWINDOW_H

#include "acquisition/capturesession.h"
#include "common/bytecolumns.h"
#include "display/overviewplot.h"
#include "history/envelopeindex.h"
#include "window/sidewindow.h"

#include <QAction>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class OverviewWindow;
class SettingsStore;

// The overview's picture and its mouse: a left click or drag shows the
// screen there, the wheel zooms around the mouse, a middle-button drag pans.
class OverviewView : public QWidget
{
    Q_OBJECT

public:
    OverviewView(OverviewWindow &window, const OverviewPlot &plot);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    OverviewWindow &m_window;
    const OverviewPlot &m_plot;
    std::optional<int> m_panFrom; // the middle button's last x while it is down
    int m_wheelLeft = 0;          // a wheel's eighths of a degree not yet a step
};

// The window "概览": the bytes looked back over (the history with its
// wall-clock times, or the opened recording with the time from its start)
// as the least and greatest sample of each column, the screen shown as a
// band. The envelope index is built a slice at a time on the event loop;
// while sampling the picture follows the history at most ten times a
// second. It stands beside the main window and is not modal.
class OverviewWindow : public QWidget
{
    Q_OBJECT

public:
    // Ten times a second at most while sampling.
    static constexpr int FollowIntervalMs = 100;
    // The index's slices: the window stays this responsive at least.
    static constexpr int BuildSliceMs = 20;

    OverviewWindow(QWidget &mainWindow, SettingsStore &settings, CaptureSession &session);

    // What the overview spans, column by column.
    ByteColumns shownColumns() const;
    // Everything held again (Home).
    void showAll();
    bool showsAll() const { return m_all; }
    // Narrower by a factor of two a step (wider for negative steps) with
    // the byte at column x staying there; no narrower than one screen.
    void zoom(int x, int steps);
    // Later bytes by this many columns (earlier for negative).
    void pan(int columns);
    // The screen holding the byte at column x shown.
    void showScreenAt(int x);
    // Marks over the columns that hold these bytes.
    void setMarks(std::vector<qint64> offsets);

    // Drawn again from the session and the index, which takes what came;
    // nothing while the window is closed.
    void refresh();
    bool isIndexComplete() const;
    const EnvelopeIndex *index() const { return m_index.get(); }
    const OverviewPlot &plot() const { return m_plot; }

    // The picture with the text chunks of the main window's pictures.
    QImage picture() const;
    // Each column with bytes as "time,min_v,max_v", after that header:
    // HH:mm:ss.zzz for the history, seconds for a recording.
    QByteArray csv() const;
    bool savePictureTo(const QString &path) { return m_saving.savePictureTo(path); }
    bool exportDataTo(const QString &path) { return m_saving.exportDataTo(path); }

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void followSource();
    // The index takes what it can in a slice; the rest in a slice to come.
    void indexSlice();
    void buildSlice();
    void samplingChanged(bool sampling);
    void draw();
    qint64 screenBytes() const;
    void clampView();
    QString timeAt(qint64 byte, bool precise) const;
    std::vector<OverviewPlot::Tick> ticks(const ByteColumns &columns) const;

    CaptureSession &m_session;
    OverviewPlot m_plot;
    OverviewView m_view;
    std::unique_ptr<EnvelopeIndex> m_index;
    const ByteSource *m_source = nullptr;
    const RecordingFile *m_recording = nullptr;
    bool m_all = true;
    qint64 m_first = 0;
    qint64 m_last = 0;
    std::vector<qint64> m_marks;
    std::vector<ColumnEnvelope> m_envelope;
    QTimer m_build;
    QTimer m_follow;
    QElapsedTimer m_sinceDraw;
    QAction m_showAll;
    SideWindowSaving m_saving;
    QVBoxLayout m_layout{this}; // last: it lets go of the controls above first
};

// The overview window and its entry: "概览…" (Ctrl+H) in Picture1's menu
// opens the one overview window, which closes with the main window.
class OverviewWindowOwner : public QObject
{
    Q_OBJECT

public:
    OverviewWindowOwner(QWidget &mainWindow, SettingsStore &settings, CaptureSession &session);
    ~OverviewWindowOwner() override;

    QList<QAction *> actions() { return {&m_entry.action()}; }
    OverviewWindow *window() const { return m_window.get(); }
    void open();
    // Marks kept for the window, shown once it is open.
    void setMarks(std::vector<qint64> offsets);

private:
    QWidget &m_mainWindow;
    SettingsStore &m_settings;
    CaptureSession &m_session;
    SideWindowEntry m_entry;
    std::vector<qint64> m_marks;
    std::unique_ptr<OverviewWindow> m_window;
};

#endif // OVERVIEWWINDOW_H
