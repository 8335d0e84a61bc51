/*
 * Gives widgets their name, geometry and caption from the control table, then links them into its
 * tab order. orderTabs finds widgets by the object names that place sets, so every control in the
 * table must be placed under the window first.
 */
#include "window/controlplacement.h"

#include "window/messagebox.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <utility>
#include <vector>

void place(QWidget &widget, const controls::Control &c)
{
    widget.setObjectName(QLatin1String(c.name));
    widget.setGeometry(controls::pixelRect(c));
}

void place(QAbstractButton &button, const controls::Control &c)
{
    // The cast picks the QWidget overload; without it this call would recurse into itself.
    place(static_cast<QWidget &>(button), c);
    button.setText(text(c.caption));
}

void place(QLineEdit &edit, const controls::Control &c)
{
    place(static_cast<QWidget &>(edit), c);
    edit.setText(text(c.caption));
}

void place(QLabel &label, const controls::Control &c)
{
    place(static_cast<QWidget &>(label), c);
    label.setText(text(c.caption));
}

void place(QGroupBox &frame, const controls::Control &c)
{
    place(static_cast<QWidget &>(frame), c);
    frame.setTitle(text(c.caption));
}

void orderTabs(QWidget &window)
{
    std::vector<std::pair<int, QWidget *>> order;
    for (const controls::Control &c : controls::Table)
        order.emplace_back(c.tabIndex, window.findChild<QWidget *>(QLatin1String(c.name)));
    std::sort(order.begin(), order.end());
    QWidget *previous = nullptr;
    for (const auto &[index, widget] : order) {
        // A skipped widget does not become previous: with indexes 0, 1 and 2 where 1 is a label, 0
        // links straight to 2.
        if (widget->focusPolicy() == Qt::NoFocus)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

