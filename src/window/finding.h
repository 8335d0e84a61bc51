#ifndef FINDING_H
#define FINDING_H

#include "acquisition/capturesession.h"
#include "history/eventsearch.h"

#include <QAction>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>
#include <vector>

class QScrollBar;
class QWidget;

// Finding a place in the bytes looked back over (the history, or the
// recording opened): 转到时间… shows the screen that holds a time, 查找…
// searches for an event, and F3 / Shift+F3 go to the next and previous
// match from the screen shown, wrapping round. A match is shown on a screen
// swept from before it, at the trigger's point (the centre when the
// trigger's point is the left end), with the cursor on it. The search runs
// on the event loop a few milliseconds at a time; Escape stops it. None of
// it while sampling.
class Finding : public QObject
{
    Q_OBJECT

public:
    // The longest the search holds up the window at a time.
    static constexpr int StepMs = 20;

    Finding(QWidget &window, QScrollBar &cursor, CaptureSession &session);

    QList<QAction *> actions() { return {&m_goToTime, &m_find, &m_findNext, &m_findPrevious}; }
    // All of them work wherever the focus is.
    QList<QAction *> windowShortcuts() { return {&m_goToTime, &m_find, &m_findNext, &m_findPrevious, &m_cancel}; }

    // The matches of the last search, in order (offsets into the bytes
    // looked back over); empty when none, or the bytes changed since.
    const std::vector<qint64> &matches() const { return m_matches; }
    bool isSearching() const { return m_scanner.has_value(); }

    // Shows the screen holding the time given as the status line shows it
    // (HH:mm:ss[.zzz] for the history, seconds for a recording); false,
    // with the reason said, when it is not a time or out of range.
    bool goToTime(const QString &time);
    // Searches in the background, then shows the first match from the
    // screen shown.
    void find(const EventCondition &condition);
    void findNext();
    void findPrevious();
    void cancel();

signals:
    // A search ended with these matches (or they no longer hold: empty).
    void matchesFound(const std::vector<qint64> &matches);
    // Where the match shown lies, for the status line while it is shown.
    void located(const QString &where);
    // What an action did, for the status line.
    void said(const QString &what);

private:
    enum class Then { Next, Previous };
    struct BytesKey
    {
        const RecordingFile *recording = nullptr;
        qint64 begin = 0;
        qint64 end = 0;
        bool operator==(const BytesKey &other) const
        {
            return recording == other.recording && begin == other.begin && end == other.end;
        }
    };

    void askForTime();
    void askForCondition();
    void startSearch(Then then);
    void step();
    void go(Then then);
    void show(int match);
    bool landedHere() const;
    void forgetMatches();
    void updateActions();
    BytesKey bytesKey() const;
    QString timeOf(qint64 offset) const;

    QWidget &m_window;
    QScrollBar &m_cursor;
    CaptureSession &m_session;
    QAction m_goToTime;
    QAction m_find;
    QAction m_findNext;
    QAction m_findPrevious;
    QAction m_cancel;

    std::optional<EventCondition> m_condition;
    double m_levelVolts = 2.5; // as the dialog was last given it
    std::vector<qint64> m_matches;
    BytesKey m_matchesOf;
    bool m_haveMatches = false;
    int m_current = -1;        // the match last shown
    qint64 m_shownFrom = -1;   // the first byte of the screen it was shown on

    std::optional<EventScanner> m_scanner;
    BytesKey m_searching;
    Then m_then = Then::Next;
    QTimer m_steps;
};

#endif // FINDING_H
