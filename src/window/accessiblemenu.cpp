#include "window/accessiblemenu.h"

#include <QAccessible>
#include <QAction>
#include <QMenu>

void renewAccessibleItems(QMenu &menu)
{
    for (QAction *action : menu.actions()) {
        // An item made for another menu is forgotten; Qt makes it again,
        // for this one, when it is asked for.
        QAccessibleInterface *item = QAccessible::queryAccessibleInterface(action);
        if (item && (!item->isValid() || !item->parent() || item->parent()->object() != &menu))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(item));
        if (action->menu())
            renewAccessibleItems(*action->menu());
    }
}
