#include "app/measurerun.h"

#include "acquisition/linesettings.h"
#include "acquisition/protocol.h"
#include "analysis/measurementlog.h"
#include "analysis/sweepfigures.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace {

// A slow line's packets are read together this long after the last, as
// the window reads them per frame: a few wake-ups a sweep, not one for each
// packet. A row's time is then within this of its sweep's last byte.
constexpr int GatherMs = 50;
// How often a reader that went away is looked for while no row is due.
constexpr int OutputWatchMs = 500;
constexpr int RecorderFlushMs = 1000;
// Bytes of a recording taken per turn of the event loop, so a signal is
// heard within a long file.
constexpr qint64 RecordingTurnBytes = 256 * 1024;

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

MeasureRun::MeasureRun(const CommandLine::Measure &options, int outputFd)
    : m_options(options)
    , m_fd(outputFd)
{
    connect(&m_session, &CaptureSession::sweepCompleted, this, &MeasureRun::sweepCompleted);
    connect(&m_session.line(), &SerialLine::received, this, [this](const QByteArray &bytes) {
        m_session.take(bytes);
        m_session.line().gatherFor(GatherMs);
    });
    connect(&m_session.line(), &SerialLine::deviceLost, this, [this] {
        m_failure = QStringLiteral("%1: %2").arg(m_session.line().displayName(), m_session.line().errorText());
        end(1);
    });
    m_outputWatch.setInterval(OutputWatchMs);
    connect(&m_outputWatch, &QTimer::timeout, this, &MeasureRun::checkOutput);
    m_deadlineTimer.setSingleShot(true);
    connect(&m_deadlineTimer, &QTimer::timeout, this, &MeasureRun::checkDeadline);
    m_recorderFlush.setInterval(RecorderFlushMs);
    // As in the window, a recording that fails stops while the measuring
    // goes on; the bytes it lost are said at the end.
    connect(&m_recorderFlush, &QTimer::timeout, this, [this] {
        if (m_recorder && m_recorder->isOpen())
            m_recorder->flush();
    });
}

MeasureRun::~MeasureRun() = default;

void MeasureRun::configure()
{
    // The window's spans and trigger, from the command line alone.
    m_session.setXSpan(m_options.xSpan);
    m_session.setSampleInterval(m_options.sampleIntervalMs);
    m_session.setTrigger(CaptureSession::Trigger(m_options.trigger));
    m_session.setTriggerLevel(m_options.levelVolts, m_options.bandVolts);
}

bool MeasureRun::startDevice(const QByteArray &device, std::unique_ptr<Recorder> recorder, QString *error)
{
    configure();
    SerialLine &line = m_session.line();
    line.setRequestToSend(true);
    line.setDataTerminalReady(true);
    line.setLineSettings(LineSettings{});
    // Even a process that ends without finish() tells the device to stop.
    line.setLastWords(StopCode);
    m_recorder = std::move(recorder);
    if (m_recorder && m_recorder->isOpen()) {
        connect(&m_session, &CaptureSession::received, this,
                [this](const QByteArray &bytes) { m_recorder->append(bytes); });
        m_recorderFlush.start();
    }
    if (!m_session.open(device)) {
        if (error)
            *error = QStringLiteral("cannot open %1: %2").arg(line.displayName(), line.errorText());
        return false;
    }
    if (!writeOut(measurementLogHeader()))
        return true;
    m_session.startSampling();
    if (m_options.durationSeconds) {
        m_deadline = QDeadlineTimer(qint64(*m_options.durationSeconds * 1000), Qt::PreciseTimer);
        checkDeadline();
    }
    m_outputWatch.start();
    return true;
}

void MeasureRun::startRecording(std::unique_ptr<RecordingFile> recording)
{
    configure();
    m_recording = std::move(recording);
    if (!writeOut(measurementLogHeader()))
        return;
    // The line is closed: nothing is sent, the bytes come from the file.
    m_session.startSampling();
    m_outputWatch.start();
    QTimer::singleShot(0, this, &MeasureRun::feedRecording);
}

void MeasureRun::feedRecording()
{
    if (m_ended)
        return;
    const qint64 turnEnd = std::min(m_recording->end(), m_fed + RecordingTurnBytes);
    while (!m_ended && m_fed < turnEnd) {
        // No more than can fill the sweep once: a sweep completes at the
        // end of a piece, so its time is where the piece ends.
        const qint64 count = std::min<qint64>(m_session.live().bytesUntilFull(), turnEnd - m_fed);
        const QByteArray bytes = m_recording->piece(m_fed, count).toByteArray();
        if (bytes.isEmpty()) {
            // Cut short while read: its end is here.
            end(0);
            return;
        }
        m_fed += bytes.size();
        m_session.take(bytes);
    }
    if (m_ended)
        return;
    if (m_fed >= m_recording->end()) {
        end(0);
        return;
    }
    QTimer::singleShot(0, this, &MeasureRun::feedRecording);
}

void MeasureRun::sweepCompleted()
{
    if (m_ended)
        return;
    const SweepFigures figures = m_session.measuredFigures();
    QByteArray row;
    if (m_recording) {
        // The sweep's last sample ends this long after the file's first began.
        const double seconds = double(m_fed) * m_session.sampleIntervalMs() / 1000;
        if (m_options.durationSeconds && seconds > *m_options.durationSeconds) {
            end(0);
            return;
        }
        row = measurementLogRowAt(seconds, m_rows + 1, figures);
    } else {
        row = measurementLogRow(QDateTime::currentDateTime(), m_rows + 1, figures);
    }
    if (!writeOut(row))
        return;
    ++m_rows;
    if (m_options.sweeps && m_rows >= *m_options.sweeps)
        end(0);
}

bool MeasureRun::writeOut(const QByteArray &bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n > 0) {
            written += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        const int error = n < 0 ? errno : EIO;
        // A reader that went away ends the run as a signal does.
        if (error == EPIPE) {
            end(0);
        } else {
            m_failure = QStringLiteral("cannot write the measurements: %1").arg(systemText(error));
            end(1);
        }
        return false;
    }
    return true;
}

void MeasureRun::checkOutput()
{
    // A pipe whose reader has gone reports an error without a write.
    pollfd output{m_fd, 0, 0};
    if (::poll(&output, 1, 0) == 1 && (output.revents & (POLLERR | POLLHUP)))
        end(0);
}

void MeasureRun::checkDeadline()
{
    const qint64 left = m_deadline.remainingTime();
    if (left == 0) {
        end(0);
        return;
    }
    // A QTimer counts in an int: a long run is woken on the way.
    m_deadlineTimer.start(int(std::min<qint64>(left, 3600 * 1000)));
}

void MeasureRun::end(int status)
{
    if (m_ended)
        return;
    m_ended = true;
    m_status = status;
    m_outputWatch.stop();
    m_deadlineTimer.stop();
    QCoreApplication::exit(status);
}

int MeasureRun::finish()
{
    m_ended = true;
    m_outputWatch.stop();
    m_deadlineTimer.stop();
    m_recorderFlush.stop();
    m_session.close();
    if (m_recorder && m_recorder->isOpen())
        m_recorder->flush();
    if (m_recorder && m_recorder->lostBytes() > 0) {
        // Said after any other failure, as the window says it on the way out.
        const QString lost = QStringLiteral("recording to %1 incomplete: %2 bytes lost (%3)")
                                     .arg(m_recorder->path(), QString::number(m_recorder->lostBytes()),
                                          m_recorder->errorText());
        m_failure = m_failure.isEmpty() ? lost : m_failure + QStringLiteral("\nquorvel: ") + lost;
    }
    if (!m_failure.isEmpty())
        m_status = 1;
    return m_status;
}
