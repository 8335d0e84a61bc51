#ifndef BROWSING_H
#define BROWSING_H

#include "acquisition/capturesession.h"
#include "history/recordingfile.h"

#include <QAction>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class LivePlot;
class QWidget;
class SettingsStore;

// Looking back, in the window: 上一屏, 下一屏, 最新 and 打开记录… in the
// plot's menu, a file dropped on the window, the file dialog and its
// failures (every file shown, the folder of the last one opened by it
// remembered), the title with a recording's name, and the status text that
// says where the screen shown lies. The session holds the history, the
// recording and the screen shown; here the screen is drawn, with the
// stopped picture kept aside until the live sweep is on screen again.
class Browsing : public QObject
{
    Q_OBJECT

public:
    Browsing(QWidget &window, QWidget &plot, CaptureSession &session, LivePlot &live, SettingsStore &settings);

    QList<QAction *> actions() { return {&m_previous, &m_next, &m_newest, &m_open}; }
    // The shortcuts that are the window's, not only the plot's.
    QList<QAction *> windowShortcuts() { return {&m_newest, &m_open}; }

    // On failure a box over the window names the file and the reason, and
    // the screen shown stays.
    bool openRecording(const QString &path);
    // A recording already opened (from the command line).
    void showRecording(std::unique_ptr<RecordingFile> file);
    // The screen shown drawn again over what the plot shows.
    void showShownScreen();
    // Where the screen shown lies, for the status line.
    void showStatus();
    // The same with more screens counted: a word already shown, brought up
    // to date.
    void showCount();

signals:
    // Another screen is on the plot (or the live one again).
    void screenChanged();
    // What the status line says; empty for what the last action said.
    void statusChanged(const QString &statusText);
    void countChanged(const QString &statusText);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString where() const;
    void sessionScreenChanged();
    void askForRecording();
    QString failureReason(const RecordingFile &file) const;
    void updateActions();
    void updateTitle();

    QWidget &m_window;
    CaptureSession &m_session;
    LivePlot &m_live;
    SettingsStore &m_settings;
    QAction m_previous;
    QAction m_next;
    QAction m_newest;
    QAction m_open;
};

#endif // BROWSING_H
