#ifndef POPUPS_H
#define POPUPS_H

#include <QString>

#include <functional>

class QAction;
class QMenu;
class QWidget;

// Runs action from the event loop of the next popup menu or modal dialog,
// once it is up (action returns true when it found what it waited for);
// gives up after timeoutMs.
void whenShown(const std::function<bool()> &action, int timeoutMs = 5000);

// The action of an open menu (or one of its submenus) whose text is, or
// starts with, text.
QAction *menuAction(QMenu *menu, const QString &text);

// Asks the widget for its context menu as the right button does, at its
// centre; returns once the menu has closed.
void openContextMenu(QWidget *widget);

// Opens the widget's context menu and triggers the item; true when it was
// found.
bool chooseFromContextMenu(QWidget *widget, const QString &item);

#endif // POPUPS_H
