#include "window/statusline.h"

#include "acquisition/capturesession.h"
#include "window/captions.h"

#include <QLabel>

#include <algorithm>

StatusLine::StatusLine(QLabel &label, const CaptureSession &session)
    : m_label(label), m_session(session)
{
    m_noDataTimer.setSingleShot(true);
    m_noDataTimer.setInterval(NoDataHintMs);
    m_triggerWaitTimer.setSingleShot(true);
    m_triggerWaitTimer.setInterval(TriggerWaitHintMs);
    connect(&m_noDataTimer, &QTimer::timeout, this, &StatusLine::noDataTimeout);
    connect(&m_triggerWaitTimer, &QTimer::timeout, this, &StatusLine::triggerWaitTimeout);
}

QString StatusLine::text() const
{
    return m_hints.empty() ? m_action : m_hints.back().text;
}

bool StatusLine::isShown(Hint hint) const
{
    return !m_hints.empty() && m_hints.back().hint == hint;
}

void StatusLine::show()
{
    // Auto's hint comes again with every sweep it starts: the label is laid
    // out again only for a new text.
    const QString shown = text();
    if (m_label.text() != shown)
        m_label.setText(shown);
}

void StatusLine::setAction(const char *statusText)
{
    setActionText(::text(statusText));
}

void StatusLine::setActionText(const QString &statusText)
{
    m_action = statusText;
    m_actionIsDelta = false;
    m_hints.clear();
    show();
}

void StatusLine::showDelta(const QString &delta)
{
    setActionText(delta);
    m_actionIsDelta = !delta.isEmpty();
}

void StatusLine::deltaChanged(const QString &now)
{
    // Only while the differences are still what is shown.
    if (!m_actionIsDelta || !m_hints.empty())
        return;
    showDelta(now);
}

void StatusLine::raise(Hint hint, const QString &hintText)
{
    m_hints.erase(std::remove_if(m_hints.begin(), m_hints.end(), [hint](const Raised &r) { return r.hint == hint; }),
                  m_hints.end());
    m_hints.push_back({hint, hintText});
    show();
}

void StatusLine::update(Hint hint, const QString &hintText)
{
    const auto raised = std::find_if(m_hints.begin(), m_hints.end(), [hint](const Raised &r) { return r.hint == hint; });
    if (raised == m_hints.end())
        return;
    raised->text = hintText;
    show();
}

void StatusLine::drop(Hint hint)
{
    const auto raised = std::find_if(m_hints.begin(), m_hints.end(), [hint](const Raised &r) { return r.hint == hint; });
    if (raised == m_hints.end())
        return;
    m_hints.erase(raised);
    show();
}

void StatusLine::samplingStarted()
{
    m_noDataTimer.start();
    watchTriggerWait();
}

void StatusLine::samplingEnded()
{
    m_noDataTimer.stop();
    m_triggerWaitTimer.stop();
    m_waitSaid = false;
}

void StatusLine::deviceWaited()
{
    samplingEnded();
}

void StatusLine::dataReceived()
{
    // The hint gives way to what was shown before it.
    drop(Hint::NoData);
}

void StatusLine::sendStalled()
{
    raise(Hint::DeviceNotReading, ::text(status::DeviceNotReading));
}

void StatusLine::noDataTimeout()
{
    // While a command still waits to leave, the device has not heard it:
    // that hint comes from the line.
    if (!m_session.isSampling() || !m_session.isConnected() || m_session.receivedSinceStart())
        return;
    // A device that did not take the commands cannot have sent anything:
    // the line's hint stays, even where the kernel has since found room for
    // a command the device still does not read.
    if (m_session.isStalled()) {
        raise(Hint::DeviceNotReading, ::text(status::DeviceNotReading));
        return;
    }
    // A command still waiting to leave: the line's hint will come.
    if (m_session.line().sendPending())
        return;
    raise(Hint::NoData, ::text(status::NoDataPrefix) + m_session.line().displayName());
}

void StatusLine::watchTriggerWait()
{
    // Not while the port is closed, waiting for its device.
    if (m_session.isSampling() && m_session.isConnected() && m_session.live().waitingForTrigger() && !m_waitSaid
        && !m_triggerWaitTimer.isActive())
        m_triggerWaitTimer.start();
}

void StatusLine::triggerWaitTimeout()
{
    if (!m_session.isSampling() || !m_session.isConnected() || !m_session.live().waitingForTrigger())
        return;
    m_waitSaid = true;
    raise(Hint::WaitingForTrigger, ::text(status::WaitingForTrigger));
}

void StatusLine::sweepStarted(bool untriggered)
{
    m_triggerWaitTimer.stop();
    m_waitSaid = false;
    drop(Hint::WaitingForTrigger);
    // Auto says so while it draws sweeps no crossing started.
    if (untriggered)
        raise(Hint::AutoUntriggered, ::text(status::AutoUntriggered));
    else
        drop(Hint::AutoUntriggered);
}

void StatusLine::triggerChanged(bool isAuto)
{
    if (!isAuto)
        drop(Hint::AutoUntriggered);
    watchTriggerWait();
}

void StatusLine::settingsUnsaved(const QString &file)
{
    raise(Hint::SettingsUnsaved, ::text(status::SettingsNotSaved) + file);
}

void StatusLine::browsing(const QString &where)
{
    raise(Hint::Browsing, where);
}

void StatusLine::browsingEnded()
{
    drop(Hint::Browsing);
}
