/*
 * A signal crosses from its handler to the event loop through a pipe: onSignal writes a byte, the
 * notifier on the read end wakes, and signalled() empties the pipe and quits the loop. The handler
 * finds the pipe through writeEnd, which is shared by the whole process, so it is set before the
 * handlers go in.
 */
#include "app/quitsignals.h"

#include <QCoreApplication>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int writeEnd = -1;

constexpr int QuitSignalNumbers[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(writeEnd, &byte, 1);
}

} // namespace

QuitSignals::QuitSignals(QObject *parent)
    : QObject(parent)
{
    // Non-blocking, so that the handler cannot hang on a full pipe and the reading in signalled()
    // stops once it is empty.
    if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    writeEnd = m_pipe[1];
    m_notifier = new QSocketNotifier(m_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::signalled);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : QuitSignalNumbers)
        ::sigaction(signal, &action, nullptr);
}

QuitSignals::~QuitSignals()
{
    // Default handling returns before the pipe closes, so that a later signal does not reach a
    // closed descriptor.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    for (int signal : QuitSignalNumbers)
        ::sigaction(signal, &action, nullptr);
    writeEnd = -1;
    for (int fd : m_pipe)
        if (fd >= 0)
            ::close(fd);
}

void QuitSignals::ignoreBrokenPipes()
{
    struct sigaction action = {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGPIPE, &action, nullptr);
}

void QuitSignals::signalled()
{
    char bytes[16];
    while (::read(m_pipe[0], bytes, sizeof bytes) > 0) {
    }
    QCoreApplication::quit();
}
