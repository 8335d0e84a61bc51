#ifndef FREQUENCYWINDOW_H
#define FREQUENCYWINDOW_H

#include "acquisition/capturesession.h"
#include "analysis/frequencies.h"
#include "display/frequencyplot.h"
#include "window/sidewindow.h"

#include <QAction>
#include <QLabel>
#include <QList>
#include <QObject>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class SettingsStore;

// The spectrum's picture, with a cursor line under the mouse.
class SpectrumView : public QWidget
{
    Q_OBJECT

public:
    using Moved = std::function<void(std::optional<int> bin)>;

    SpectrumView(SpectrumPlot &plot, Moved moved, QWidget *parent);
    // The picture changed under the same mouse.
    void refresh();
    std::optional<int> cursorBin() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    SpectrumPlot &m_plot;
    Moved m_moved;
    std::optional<int> m_cursorX;
};

// The window "频谱": the magnitude spectrum of the samples a sweep stored,
// its peak, the level under the mouse, and its own picture and data saving.
// It stands beside the main window and is not modal.
class SpectrumWindow : public QWidget
{
    Q_OBJECT

public:
    SpectrumWindow(QWidget &mainWindow, SettingsStore &settings, const CaptureSession &session);

    // The samples of the sweep the session measures: while sampling the
    // last complete sweep, stopped the sweep on screen.
    void showSweepMeasured();
    // A frame was shown: a sweep completed since the last drawing is drawn.
    void followFrame();
    // These received samples (a screen kept elsewhere).
    void showSamples(const std::vector<quint8> &samples);

    QString peakText() const { return m_peak.text(); }
    // The spectrum as drawn, without the mouse's cursor.
    // With the text chunks of the main window's pictures.
    QImage picture() const;
    // Each bin as "frequency_hz,dbv", after that header.
    QByteArray csv() const;
    bool savePictureTo(const QString &path) { return m_saving.savePictureTo(path); }
    bool exportDataTo(const QString &path) { return m_saving.exportDataTo(path); }

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showCursor(std::optional<int> bin);

    const CaptureSession &m_session;
    quint64 m_drawnSweeps = 0; // the session's count of complete sweeps when drawn
    SpectrumAnalyser m_analyser;
    Spectrum m_spectrum;
    SpectrumPlot m_plot;
    SpectrumView m_view;
    QLabel m_peak;
    QLabel m_cursor;
    SideWindowSaving m_saving;
    QVBoxLayout m_layout{this}; // last: it lets go of the controls above first
};

// The spectrum window and its entry: "频谱…" (Ctrl+F) in Picture1's menu
// opens the one spectrum window, which closes with the main window.
class SpectrumWindowOwner : public QObject
{
    Q_OBJECT

public:
    SpectrumWindowOwner(QWidget &mainWindow, SettingsStore &settings, const CaptureSession &session);
    ~SpectrumWindowOwner() override;

    QList<QAction *> actions() { return {&m_entry.action()}; }
    void followFrame();
    // The sweep measured changed while the picture stands still.
    void showSweepMeasured();
    // The window, once it has been opened.
    SpectrumWindow *window() const { return m_window.get(); }
    void open();

private:
    // Open and shown.
    bool isShown() const;

    QWidget &m_mainWindow;
    SettingsStore &m_settings;
    const CaptureSession &m_session;
    SideWindowEntry m_entry;
    std::unique_ptr<SpectrumWindow> m_window;
};

#endif // FREQUENCYWINDOW_H
