#include "display/plotview.h"

#include "display/plotsurface.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

PlotView::PlotView(PlotSurface &surface, QWidget *parent)
    : QFrame(parent), m_surface(surface)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(BorderWidth);
    // The border and the picture cover every pixel, so nothing behind the
    // view needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PlotView::showChanges()
{
    // Only what changed, and never the border: the bottom border row lies
    // under the scroll bar, which would repaint with it.
    const QRect changed = m_surface.takeChangedRect();
    if (!changed.isEmpty())
        update(changed.translated(contentsRect().topLeft()));
}

void PlotView::setLevelMark(int row)
{
    if (row == m_levelMark)
        return;
    if (m_levelMark >= 0)
        update(levelMarkRect());
    m_levelMark = row;
    if (m_levelMark >= 0)
        update(levelMarkRect());
}

void PlotView::setTriggerMark(int column)
{
    if (column == m_triggerMark)
        return;
    if (m_triggerMark >= 0)
        update(triggerMarkRect());
    m_triggerMark = column;
    if (m_triggerMark >= 0)
        update(triggerMarkRect());
}

namespace {

// Both ticks in the one colour: they mark the same trigger.
const QColor LevelMarkColour(255, 255, 0);

// The tick in a picture of this size, at this row of it.
QRect levelMarkIn(const QSize &inside, int row)
{
    return {inside.width() - PlotView::LevelMarkLength, row, PlotView::LevelMarkLength, 1};
}

QRect triggerMarkAt(int column)
{
    return {column, 0, 1, PlotView::TriggerMarkLength};
}

} // namespace

QRect PlotView::levelMarkRect() const
{
    return levelMarkIn(contentsRect().size(), m_levelMark).translated(contentsRect().topLeft());
}

QRect PlotView::triggerMarkRect() const
{
    return triggerMarkAt(m_triggerMark).translated(contentsRect().topLeft());
}

QImage PlotView::shownPicture() const
{
    return shownPicture(m_surface.image().copy());
}

QImage PlotView::shownPicture(QImage picture) const
{
    QPainter painter(&picture);
    if (m_levelMark >= 0 && m_levelMark < picture.height())
        painter.fillRect(levelMarkIn(picture.size(), m_levelMark), LevelMarkColour);
    if (m_triggerMark >= 0 && m_triggerMark < picture.width())
        painter.fillRect(triggerMarkAt(m_triggerMark), LevelMarkColour);
    return picture;
}

void PlotView::paintEvent(QPaintEvent *event)
{
    if (!contentsRect().contains(event->rect()))
        QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect shown = event->rect() & contentsRect();
    painter.drawImage(shown.topLeft(), m_surface.image(), shown.translated(-contentsRect().topLeft()));
    if (m_levelMark >= 0 && m_levelMark < contentsRect().height())
        painter.fillRect(levelMarkRect() & event->rect(), LevelMarkColour);
    if (m_triggerMark >= 0 && m_triggerMark < contentsRect().width())
        painter.fillRect(triggerMarkRect() & event->rect(), LevelMarkColour);
    if (hasFocus()) {
        // The focus mark, just inside the border, over the picture.
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = contentsRect().adjusted(1, 1, -1, -1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

void PlotView::focusInEvent(QFocusEvent *event)
{
    QFrame::focusInEvent(event);
    update();
}

void PlotView::focusOutEvent(QFocusEvent *event)
{
    QFrame::focusOutEvent(event);
    update();
}
