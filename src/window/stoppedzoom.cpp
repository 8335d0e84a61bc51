#include "window/stoppedzoom.h"

#include "acquisition/capturesession.h"
#include "common/timebases.h"
#include "display/plotsurface.h"
#include "display/plotview.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// A division of the graticule: an eighth of the span.
constexpr int DivisionsPerSpan = 8;
// One notch of a wheel, in eighths of a degree.
constexpr int WheelStep = 120;

// The time base next to span: the longest shorter one, or the shortest
// longer one.
std::optional<int> nextSpan(int span, bool shorter)
{
    std::optional<int> next;
    for (const timebase::TimeBase &base : timebase::TimeBases) {
        if (shorter ? base.span < span && (!next || base.span > *next)
                    : base.span > span && (!next || base.span < *next))
            next = base.span;
    }
    return next;
}

// The position of the span at a fraction of the plot's width, as the
// cursor under the mouse takes it.
int positionAtFraction(double fraction, int span)
{
    return int(std::clamp<long>(std::lround(fraction * span), 0, span));
}

// The floor of a / 2, for positions before the first stored.
qint64 halfDown(qint64 a)
{
    return a >= 0 ? a / 2 : -((1 - a) / 2);
}

} // namespace

StoppedZoom::StoppedZoom(PlotView &picture, QScrollBar &cursor, CaptureSession &session,
                         std::function<void(int span)> chooseTimeBase)
    : m_picture(picture), m_cursor(cursor), m_session(session), m_chooseTimeBase(std::move(chooseTimeBase))
{
    m_picture.installEventFilter(this);
}

bool StoppedZoom::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != &m_picture)
        return false;
    switch (event->type()) {
    case QEvent::Wheel:
        return wheel(static_cast<QWheelEvent *>(event));
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        return mouse(static_cast<QMouseEvent *>(event));
    case QEvent::KeyPress:
        return key(static_cast<QKeyEvent *>(event));
    default:
        return false;
    }
}

bool StoppedZoom::wheel(QWheelEvent *event)
{
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier || m_session.isSampling()) {
        m_wheelAngle = 0;
        return false;
    }
    // A fine wheel (a touchpad) sends parts of a notch: a notch's worth is
    // one time base.
    m_wheelAngle += event->angleDelta().y();
    const double column = event->position().x() - PlotView::BorderWidth;
    const double fraction = std::clamp(column / (PlotSurface::Width - 1), 0.0, 1.0);
    while (std::abs(m_wheelAngle) >= WheelStep) {
        const bool away = m_wheelAngle > 0;
        m_wheelAngle -= away ? WheelStep : -WheelStep;
        zoom(away, fraction, false);
    }
    event->accept();
    return true;
}

void StoppedZoom::zoom(bool shorter, double fraction, bool moveCursor)
{
    if (m_session.isSampling())
        return;
    const int span = m_session.settings().xSpan;
    const std::optional<int> next = nextSpan(span, shorter);
    if (!next)
        return;
    if (!m_session.isBrowsing()) {
        // The live sweep is what it is: the option's own redraw.
        m_chooseTimeBase(*next);
        return;
    }
    const qint64 kept = byteAt(positionAtFraction(fraction, span));
    m_chooseTimeBase(*next);
    // The option's click may have been refused; the span says.
    const int now = m_session.settings().xSpan;
    if (now != *next || !m_session.isBrowsing())
        return;
    const int position = positionAtFraction(fraction, now);
    // A free sweep from its first byte stores byte k at 2k.
    showFrom(kept - (position & ~1) / 2, now);
    if (moveCursor)
        m_cursor.setValue(position);
}

qint64 StoppedZoom::byteAt(int position) const
{
    // The screen's first byte is stored where its sweep started, each next
    // byte two positions on; a midpoint goes with the byte before it.
    const Sweep &shown = m_session.shown();
    return m_session.shownFirstByte() + halfDown((position & ~1) - shown.sweepStart());
}

void StoppedZoom::showFrom(qint64 firstByte, int span)
{
    const ByteSource &bytes = m_session.browsedBytes();
    // A whole screen where the bytes reach that far: a sweep stores half
    // the span's positions, the last byte at the last of them at the latest.
    const qint64 perScreen = span / 2;
    const qint64 last = std::max(bytes.begin(), bytes.end() - perScreen);
    firstByte = std::clamp(firstByte, bytes.begin(), last);
    if (m_session.isBrowsing() && firstByte == byteAt(0) && m_session.shown().sweepStart() == 0
        && m_session.shown().trigger() == Sweep::Trigger::Free)
        return;
    m_session.showFrom(firstByte);
}

void StoppedZoom::panBy(qint64 bytes)
{
    if (m_session.isSampling() || !m_session.isBrowsing() || bytes == 0)
        return;
    showFrom(byteAt(0) + bytes, m_session.settings().xSpan);
}

bool StoppedZoom::mouse(QMouseEvent *event)
{
    const bool middle = event->button() == Qt::MiddleButton || (event->buttons() & Qt::MiddleButton);
    if (!middle && !m_panning)
        return false;
    if (m_session.isSampling() || !m_session.isBrowsing()) {
        m_panning = false;
        return false;
    }
    const double column = event->position().x() - PlotView::BorderWidth;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (event->button() != Qt::MiddleButton)
            return false;
        m_panning = true;
        m_panColumn = column;
        m_panFirst = byteAt(0);
        return true;
    case QEvent::MouseMove: {
        if (!m_panning)
            return false;
        // The bytes follow the mouse: a drag to the right brings earlier ones.
        const int span = m_session.settings().xSpan;
        const double positions = (column - m_panColumn) * span / (PlotSurface::Width - 1);
        const qint64 bytes = std::lround(positions / 2);
        showFrom(m_panFirst - bytes, span);
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (event->button() != Qt::MiddleButton)
            return m_panning;
        m_panning = false;
        return true;
    default:
        return false;
    }
}

bool StoppedZoom::key(QKeyEvent *event)
{
    if (m_session.isSampling())
        return false;
    // Shift is how some layouts reach +; the keypad's keys count too.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (modifiers != Qt::ControlModifier)
        return false;
    const int span = m_session.settings().xSpan;
    const double cursorAt = span > 0 ? double(m_cursor.value()) / span : 0;
    const bool shifted = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        zoom(true, cursorAt, true);
        return true;
    case Qt::Key_Minus:
        zoom(false, cursorAt, true);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (shifted)
            return false;
        panBy((event->key() == Qt::Key_Left ? -1 : 1) * std::max(1, span / DivisionsPerSpan / 2));
        return true;
    default:
        return false;
    }
}
