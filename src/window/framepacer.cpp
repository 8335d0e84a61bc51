/*
 * Spaces out the window's repaints by filtering its UpdateRequest events. A request at least one
 * frame after the last repaint passes and restarts the clock. An earlier one is swallowed, and a
 * single-shot timer sends a new one when the frame ends.
 */
#include "window/framepacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

FramePacer::FramePacer(QWidget &window)
    : m_window(window)
{
    m_heldRequest.setSingleShot(true);
    m_heldRequest.setTimerType(Qt::PreciseTimer);
    connect(&m_heldRequest, &QTimer::timeout, this, &FramePacer::sendHeldRequest);
    m_window.installEventFilter(this);
}

FramePacer::~FramePacer()
{
    m_window.removeEventFilter(this);
}

bool FramePacer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != &m_window || event->type() != QEvent::UpdateRequest || m_sending)
        return QObject::eventFilter(watched, event);
    // Before the first repaint the clock is invalid, so that request counts as due.
    const qint64 elapsed = m_sinceRepaint.isValid() ? m_sinceRepaint.elapsed() : FrameIntervalMs;
    if (elapsed >= FrameIntervalMs) {
        m_sinceRepaint.start();
        return false;
    }
    // Until the window has repainted, its dirty controls ask no more, so the
    // held request stands for all of them.
    if (!m_heldRequest.isActive())
        m_heldRequest.start(int(FrameIntervalMs - elapsed));
    return true;
}

void FramePacer::sendHeldRequest()
{
    // sendEvent() runs the filter before it returns; without the flag this request could be held
    // again.
    m_sending = true;
    m_sinceRepaint.start();
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(&m_window, &request);
    m_sending = false;
}
