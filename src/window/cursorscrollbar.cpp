/*
 * Paints a focus frame over the styled bar and turns unmodified Left and Right presses into single
 * steps, leaving other keys to QScrollBar.
 */
#include "window/cursorscrollbar.h"

#include <QKeyEvent>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

CursorScrollBar::CursorScrollBar(QWidget *parent)
    : QScrollBar(Qt::Horizontal, parent)
{
    setMinimum(0);
    setSingleStep(1);
    setPageStep(1);
    setTracking(false);
    setFocusPolicy(Qt::StrongFocus);
}

void CursorScrollBar::paintEvent(QPaintEvent *event)
{
    // The bar is painted first, or it would cover the frame.
    QScrollBar::paintEvent(event);
    if (!hasFocus())
        return;
    QStylePainter painter(this);
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
}

void CursorScrollBar::keyPressEvent(QKeyEvent *event)
{
    const bool arrow = event->key() == Qt::Key_Left || event->key() == Qt::Key_Right;
    if (!arrow || event->modifiers() != Qt::NoModifier) {
        QScrollBar::keyPressEvent(event);
        return;
    }
    // Left lowers the value in a left-to-right layout (true != false); mirrored, values grow
    // leftwards, so Left raises it (true != true).
    const bool towardsStart = (event->key() == Qt::Key_Left) != isRightToLeft();
    triggerAction(towardsStart ? QAbstractSlider::SliderSingleStepSub : QAbstractSlider::SliderSingleStepAdd);
}
