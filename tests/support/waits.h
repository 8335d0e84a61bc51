#ifndef WAITS_H
#define WAITS_H

#include <QCoreApplication>
#include <QMetaObject>
#include <QTest>
#include <QTimer>

#include <memory>

// How long a test waits for a condition before it fails: long, since the
// machine may be busy with several times its cores' work; a condition that
// holds ends the wait at once.
constexpr int ConditionDeadlineMs = 30000;

// Turns the event loop until an event posted now comes back: whatever was
// posted before it has been handled by then, and one more pass takes the
// timers and notifiers that became ready meanwhile. What something does not
// do on the events so far is seen after it (a check that nothing happens).
inline bool eventLoopRoundTrip(int timeoutMs = ConditionDeadlineMs)
{
    auto back = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(QCoreApplication::instance(), [back] { *back = true; }, Qt::QueuedConnection);
    QTest::qWaitFor([&back] { return *back; }, timeoutMs);
    QCoreApplication::processEvents();
    return *back;
}

// A timer started now that fires after every timer of at most intervalMs
// the code under test started before it: the event loop serves expired
// timers in the order they expire, and a coarse timer keeps within 5 % of
// its interval. However late a busy machine makes them, once this one has
// fired those have too (a check that a timer's work did not happen).
class TimerMark
{
public:
    explicit TimerMark(int intervalMs)
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_fired = true; });
        m_timer.start(intervalMs + intervalMs / 20 + 5);
    }

    // Turns the event loop until it has fired.
    bool wait(int timeoutMs = ConditionDeadlineMs)
    {
        return QTest::qWaitFor([this] { return m_fired; }, timeoutMs);
    }

private:
    QTimer m_timer;
    bool m_fired = false;
};

#endif // WAITS_H
