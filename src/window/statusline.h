#ifndef STATUSLINE_H
#define STATUSLINE_H

#include <QObject>
#include <QString>
#include <QTimer>

#include <vector>

class CaptureSession;
class QLabel;

// Label1, the status line: what the last action did, and over it the hints
// that come and go. The newest hint is shown; when it goes, the one before
// it, and with none the last action's status. A new action takes the place
// of every hint: each is raised again by its next event.
//
// The hints, and what raises and drops them:
// - 未收到数据：<device>: sampling, nothing received 2 s after the start;
//   dropped by the first byte.
// - 设备未接收数据: the line takes no commands (at once, and again at the
//   2 s mark when nothing came).
// - 等待触发…: an edge or auto waited 1 s for its crossing; dropped when a
//   sweep starts.
// - 自动：未触发: auto started a sweep without a crossing; dropped by a
//   triggered sweep or another trigger mode.
// - 设置无法保存：<file>: a setting could not be written.
// - 第 N 屏…: a screen browsed; dropped back on the live sweep.
class StatusLine : public QObject
{
    Q_OBJECT

public:
    enum class Hint { NoData, DeviceNotReading, WaitingForTrigger, AutoUntriggered, SettingsUnsaved, Browsing };

    // A device that has heard "o" and sent nothing this long is worth a word.
    static constexpr int NoDataHintMs = 2000;
    // A trigger not met for this long is worth a word.
    static constexpr int TriggerWaitHintMs = 1000;

    StatusLine(QLabel &label, const CaptureSession &session);

    QString text() const;
    bool isShown(Hint hint) const;

    // What an action did, shown until the next.
    void setAction(const char *text);
    void setActionText(const QString &text);
    // The cursors' differences are an action's status like any other; when
    // they change while still the status, the new ones take their place.
    void showDelta(const QString &text);
    void deltaChanged(const QString &now);

    void raise(Hint hint, const QString &text);
    // A hint's new words, if it is raised; nothing otherwise.
    void update(Hint hint, const QString &text);
    void drop(Hint hint);

    // The events the hints follow.
    void samplingStarted();
    void samplingEnded();
    void dataReceived();
    void sendStalled();
    void sweepStarted(bool untriggered);
    void triggerChanged(bool isAuto);
    void settingsUnsaved(const QString &file);
    void browsing(const QString &where);
    void browsingEnded();
    // The line is closed and its device waited for: no hint's clock runs.
    void deviceWaited();
    // After a byte or a trigger change: the wait for a crossing is timed.
    void watchTriggerWait();

private:
    void noDataTimeout();
    void triggerWaitTimeout();
    void show();

    QLabel &m_label;
    const CaptureSession &m_session;
    QString m_action;
    bool m_actionIsDelta = false;
    struct Raised
    {
        Hint hint;
        QString text;
    };
    std::vector<Raised> m_hints; // oldest first
    QTimer m_noDataTimer;
    QTimer m_triggerWaitTimer;
    bool m_waitSaid = false; // 等待触发… said for the wait under way
};

#endif // STATUSLINE_H
