#ifndef ACCESSIBLEMENU_H
#define ACCESSIBLEMENU_H

class QMenu;

// Called on a menu filled and about to be shown: every item of it and of
// its submenus is heard by its name, from this menu. Qt keeps one
// accessible item per action, made for the first menu the action was shown
// in; the actions a room keeps outlive each menu built around them, and
// their items then answer nothing (a screen reader hears a blank).
void renewAccessibleItems(QMenu &menu);

#endif // ACCESSIBLEMENU_H
