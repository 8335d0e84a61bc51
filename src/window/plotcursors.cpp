#include "window/plotcursors.h"

#include "acquisition/capturesession.h"
#include "display/cursorreadout.h"
#include "display/plotsurface.h"
#include "display/plotview.h"
#include "window/captions.h"
#include "window/liveplot.h"
#include "window/messagebox.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolTip>
#include <QtMath>



namespace {

// A division of the graticule: an eighth of the span, whole positions.
constexpr int DivisionsPerSpan = 8;

} // namespace

PlotCursors::PlotCursors(PlotView &picture, QScrollBar &scrollBar, const CaptureSession &session, LivePlot &plot)
    : m_picture(picture), m_scrollBar(scrollBar), m_session(session), m_plot(plot),
      m_placeSecond(text(caption::PlaceSecondCursor)), m_clearSecond(text(caption::ClearSecondCursor))
{
    // Hovering needs the moves without a button.
    m_picture.setMouseTracking(true);
    m_picture.installEventFilter(this);
    connect(&m_session, &CaptureSession::samplingChanged, this, &PlotCursors::updateActions);
    connect(&m_scrollBar, &QScrollBar::valueChanged, this, &PlotCursors::firstMoved);
    connect(&m_placeSecond, &QAction::triggered, this, [this] { placeSecond(m_scrollBar.value()); });
    connect(&m_clearSecond, &QAction::triggered, this, &PlotCursors::clearSecond);
    updateActions();
}

bool PlotCursors::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != &m_picture)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        return mouseEvent(event);
    case QEvent::KeyPress:
        return keyPressed(event);
    case QEvent::ToolTip:
        showTooltip(static_cast<QHelpEvent *>(event)->pos());
        return true;
    default:
        return false;
    }
}

bool PlotCursors::mouseEvent(QEvent *event)
{
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (event->type() == QEvent::MouseMove && mouse->buttons() == Qt::NoButton) {
        // A tooltip shown follows the pointer.
        if (QToolTip::isVisible())
            showTooltip(mouse->position());
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress) {
        if (mouse->button() != Qt::LeftButton || m_session.isSampling())
            return false;
        m_drag = mouse->modifiers() & Qt::ShiftModifier ? Drag::Second : Drag::First;
    }
    if (m_drag == Drag::None)
        return false;
    // Sampling may have started during the drag (a key): it ends there.
    if (m_session.isSampling()) {
        m_drag = Drag::None;
        return false;
    }
    moveTo(m_drag, mouse->position());
    if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton)
        m_drag = Drag::None;
    return true;
}

void PlotCursors::moveTo(Drag which, QPointF at)
{
    // Several pointer moves can fall on one position. For the second cursor the comparison below
    // then spares a redraw and a repeated signal; for the first, the bar emits valueChanged only
    // when its value really changes.
    const int position = positionAt(at);
    if (which == Drag::First)
        m_scrollBar.setValue(position); // the scroll bar's change does the rest
    else if (position != m_second)
        placeSecond(position);
}

bool PlotCursors::keyPressed(QEvent *event)
{
    if (m_session.isSampling())
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    const bool shift = modifiers == Qt::ShiftModifier;
    if (modifiers != Qt::NoModifier && !shift)
        return false;
    const int step = shift ? m_session.shown().xSpan() / DivisionsPerSpan : 1;
    switch (key->key()) {
    case Qt::Key_Left:
        m_scrollBar.setValue(m_scrollBar.value() - step);
        return true;
    case Qt::Key_Right:
        m_scrollBar.setValue(m_scrollBar.value() + step);
        return true;
    case Qt::Key_Home:
        m_scrollBar.setValue(m_scrollBar.minimum());
        return true;
    case Qt::Key_End:
        m_scrollBar.setValue(m_scrollBar.maximum());
        return true;
    case Qt::Key_Escape:
        if (m_second == tracepainter::NoCursor || shift)
            return false;
        clearSecond();
        return true;
    default:
        return false;
    }
}

void PlotCursors::showTooltip(QPointF at)
{
    // Nothing stands still to read while sampling.
    if (m_session.isSampling()) {
        QToolTip::hideText();
        return;
    }
    QToolTip::showText(m_picture.mapToGlobal(at.toPoint()), tooltipText(at), &m_picture);
}

QString PlotCursors::tooltipText(QPointF at) const
{
    const int position = positionAt(at);
    return cursorReadout(position, m_session.shown().valueAt(position), millisecondsPerUnit());
}

void PlotCursors::placeSecond(int position)
{
    if (m_session.isSampling())
        return;
    m_second = position;
    m_plot.drawCursor(m_scrollBar.value(), m_second);
    updateActions();
    describe();
    emit deltaShown(deltaText());
}

void PlotCursors::clearSecond()
{
    if (m_second == tracepainter::NoCursor)
        return;
    m_second = tracepainter::NoCursor;
    m_plot.drawCursor(m_scrollBar.value());
    updateActions();
    describe();
    emit deltaShown(QString());
}

bool PlotCursors::dropSecond()
{
    if (m_second == tracepainter::NoCursor)
        return false;
    m_second = tracepainter::NoCursor;
    updateActions();
    describe();
    emit deltaChanged(QString());
    return true;
}

void PlotCursors::firstMoved()
{
    describe();
    if (m_second == tracepainter::NoCursor)
        return;
    emit deltaShown(deltaText());
}

void PlotCursors::valuesChanged()
{
    describe();
    if (m_second == tracepainter::NoCursor)
        return;
    emit deltaChanged(deltaText());
}

int PlotCursors::positionAt(QPointF at) const
{
    // Columns of the drawable area, inside the view's border.
    const int column = qFloor(at.x()) - PlotView::BorderWidth;
    return positionAtColumn(column, m_session.shown().xSpan());
}

double PlotCursors::millisecondsPerUnit() const
{
    return m_session.millisecondsPerUnit();
}

QString PlotCursors::deltaText() const
{
    const int first = m_scrollBar.value();
    return cursorDelta(first, m_session.shown().valueAt(first), m_second, m_session.shown().valueAt(m_second), millisecondsPerUnit());
}

void PlotCursors::describe()
{
    // One cursor alone is the scroll bar's value and the readout's text.
    QString description;
    if (m_second != tracepainter::NoCursor) {
        const double ms = millisecondsPerUnit();
        description = text(caption::CursorDescription).arg(readoutTime(m_scrollBar.value(), ms))
                      + text(caption::SecondCursorDescription).arg(readoutTime(m_second, ms), deltaText());
    }
    // Every cursor move comes here: the plot is described again only for a
    // change.
    if (description == m_description)
        return;
    m_description = description;
    m_plot.setCursorDescription(m_description);
}

void PlotCursors::updateActions()
{
    m_placeSecond.setEnabled(!m_session.isSampling());
    m_clearSecond.setEnabled(m_second != tracepainter::NoCursor);
}
