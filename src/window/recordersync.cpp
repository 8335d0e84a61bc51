/*
 * Received bytes pass straight to the recorder, and a one-second timer started when the port opens
 * flushes them to disk. With no recorder set, take(), lineOpened() and flush() do nothing and
 * leave() reports success.
 */
#include "window/recordersync.h"

#include "window/captions.h"
#include "window/messagebox.h"
#include "window/reasons.h"

namespace {

// A recording is never more than this behind on disk.
constexpr int FlushMs = 1000;

} // namespace

RecorderSync::RecorderSync(QWidget &window)
    : m_window(window)
{
    m_flushTimer.setInterval(FlushMs);
    connect(&m_flushTimer, &QTimer::timeout, this, [this] { flush(true); });
}

void RecorderSync::setRecorder(std::unique_ptr<Recorder> recorder)
{
    m_recorder = std::move(recorder);
}

void RecorderSync::take(const QByteArray &bytes)
{
    if (m_recorder && !m_recorder->append(bytes))
        QTimer::singleShot(0, this, &RecorderSync::failed);
}

void RecorderSync::lineOpened()
{
    if (m_recorder)
        m_flushTimer.start();
}

void RecorderSync::flush(bool lineOpen)
{
    if (!m_recorder || !m_recorder->isOpen())
        return;
    if (!lineOpen)
        m_flushTimer.stop();
    if (!m_recorder->flush())
        failed();
}

void RecorderSync::failed()
{
    // Stopped before the box goes up, so no timed flush fails again behind it; timed writing
    // resumes only with the next lineOpened().
    m_flushTimer.stop();
    showMessage(&m_window, text(message::RecordingFailed).arg(m_recorder->path(), reasonText(m_recorder->failure())));
}

bool RecorderSync::leave()
{
    // The flush's own result is not looked at: the answer comes from lostBytes(), read after it.
    if (m_recorder && m_recorder->isOpen())
        m_recorder->flush();
    return !m_recorder || m_recorder->lostBytes() == 0;
}
