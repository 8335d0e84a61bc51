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

// Whether a popup menu is up as a person meets it: shown, exposed and with
// the keyboard (the window system has made it the focus window). A key sent
// to it before that comes before the window system's word that it opened;
// once it has closed that word takes the keyboard from the window for good
// (seen on a busy machine: no window active after the menu closed).
bool popupIsUp(const QWidget *popup);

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
