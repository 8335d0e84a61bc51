#ifndef QUITSIGNALS_H
#define QUITSIGNALS_H

#include <QObject>
#include <QSocketNotifier>

// Turns the signals that end a program by default (SIGTERM, SIGINT, SIGHUP,
// SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM) into a normal quit of the event loop,
// so that leaving by a signal tells the device to stop as closing the
// window does. The handler only writes a byte to a pipe; the quit happens
// on the event thread.
class QuitSignals : public QObject
{
    Q_OBJECT

public:
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;

    // A write to a pipe or socket whose reader has gone fails with EPIPE
    // instead of ending the program; for the whole program, from its start.
    static void ignoreBrokenPipes();

private:
    void signalled();

    int m_pipe[2] = {-1, -1};
    QSocketNotifier *m_notifier = nullptr; // child of this
};

#endif // QUITSIGNALS_H
