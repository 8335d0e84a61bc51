/*
 * Filters the events of the window's widgets before they see them. A ShortcutOverride at a line
 * edit is held back when an enabled action owns the keys, and Menu or Shift+F10 is turned into a
 * context menu event for the widget; other events pass on.
 */
#include "window/windowkeys.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

WindowKeys::WindowKeys(QWidget &window, QList<QAction *> actions)
    : m_actions(std::move(actions))
{
    // Widgets added to the window after this are not watched.
    for (QWidget *widget : window.findChildren<QWidget *>())
        widget->installEventFilter(this);
}

bool WindowKeys::isWindowShortcut(const QKeyCombination &pressed) const
{
    const QKeySequence sequence(pressed);
    for (const QAction *action : m_actions) {
        // A disabled action does not count, so its keys stay with the line edit.
        if (action->isEnabled() && action->shortcuts().contains(sequence))
            return true;
    }
    return false;
}

bool WindowKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride && qobject_cast<QLineEdit *>(watched)) {
        // Ignored, the override lets the shortcut through to the action;
        // every other key goes to the line edit as before.
        auto *key = static_cast<QKeyEvent *>(event);
        if (isWindowShortcut(key->keyCombination())) {
            key->ignore();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool menuKey = key->key() == Qt::Key_Menu && key->modifiers() == Qt::NoModifier;
        const bool shiftF10 = key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier;
        if (menuKey || shiftF10) {
            // The constructor puts the filter on widgets, which the cast relies on.
            auto *widget = static_cast<QWidget *>(watched);
            // The menu is asked for at the middle: a widget of 100 by 20 gives (49, 9).
            const QPoint centre = widget->rect().center();
            QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, centre, widget->mapToGlobal(centre));
            QCoreApplication::sendEvent(widget, &menuEvent);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
