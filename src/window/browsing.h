#ifndef BROWSING_H
#define BROWSING_H

#include "history/history.h"
#include "history/recordingfile.h"
#include "history/screens.h"
#include "acquisition/sweep.h"
#include "display/plotsurface.h"

#include <QAction>
#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <memory>
#include <optional>

class LivePlot;
class PlotMenu;
class QWidget;

// Looking back: the bytes received while sampling kept in a bounded
// history, and raw recordings opened from disk, browsed screen by screen.
// A screen is swept again from its first byte with the time base and
// trigger in force and becomes the window's sweep, so that the cursor, the
// measurements and the exports work on it; the stopped picture and sweep
// are kept aside until "最新" (or a start, or a connect) brings them back.
// Its four actions are in the plot's menu; a file dropped on the window is
// opened too.
class Browsing : public QObject
{
    Q_OBJECT

public:
    Browsing(QWidget &window, QWidget &plot, Sweep &sweep, PlotSurface &surface, LivePlot &live,
             const PlotMenu &menu);

    QList<QAction *> actions() { return {&m_previous, &m_next, &m_newest, &m_open}; }
    // The shortcuts that are the window's, not only the plot's.
    QList<QAction *> windowShortcuts() { return {&m_newest, &m_open}; }

    // Bytes received while sampling.
    void keep(QByteArrayView bytes);
    const History &history() const { return m_history; }
    // Sampling started (back to the live picture first) or ended.
    void setSampling(bool sampling);

    // On failure a box over the window names the file and the reason, and
    // the screen shown stays.
    bool openRecording(const QString &path);
    // A recording already opened (from the command line).
    void showRecording(std::unique_ptr<RecordingFile> file);
    bool recordingOpen() const { return m_recording != nullptr; }
    // The stopped picture and sweep as they were; a recording is closed.
    void backToLive();

    // A screen other than the live one is shown; its number from 0.
    bool isBrowsing() const { return m_shown >= 0; }
    int shownScreen() const { return m_shown; }
    int screenCount();
    // The time base or the trigger changed: the screen shown is swept again
    // from the same byte.
    void settingsChanged();
    // The time per sample changed: a recording's times are counted in it.
    void sampleIntervalChanged();

    void previousScreen();
    void nextScreen();
    void newestScreen();

signals:
    // The sweep now holds another screen (or the live one again).
    void screenChanged();
    // What the status line says; empty for what the last action said.
    void statusChanged(const QString &statusText);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    const ByteSource &source() const;
    ScreenIndex &index();
    void show(int number);
    void keepLiveAside();
    void showStatus();
    void askForRecording();
    QString failureReason(const RecordingFile &file) const;
    void updateActions();
    void updateTitle();

    QWidget &m_window;
    Sweep &m_sweep;
    PlotSurface &m_surface;
    LivePlot &m_live;
    const PlotMenu &m_menu;
    History m_history;
    std::unique_ptr<RecordingFile> m_recording;
    std::unique_ptr<ScreenIndex> m_index;
    // What the index was made with: spans, trigger, level, edge, band, wait.
    std::array<int, 6> m_indexedWith{};
    int m_shown = -1;
    qint64 m_shownByte = 0;       // the screen's first byte, where a new time base starts
    qint64 m_shownFirstByte = -1; // for the status line's time
    bool m_sampling = false;
    std::optional<Sweep> m_keptSweep;
    std::optional<PlotSurface> m_keptPicture;
    QAction m_previous;
    QAction m_next;
    QAction m_newest;
    QAction m_open;
};

#endif // BROWSING_H
