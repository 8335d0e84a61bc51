/*
 * Lets a test act on a popup whose opening call blocks: a repeating timer is armed first, then
 * ticks inside the popup's own event loop. Choosing a menu item builds on this, polling until the
 * menu has focus, then searching, closing and triggering.
 */
#include "support/popups.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QMenu>
#include <QTimer>
#include <QWindow>

#include <memory>

void whenShown(const std::function<bool()> &action, int timeoutMs)
{
    // The connected lambda holds a reference to its own timer, which keeps it alive after this
    // function returns.
    auto timer = std::make_shared<QTimer>();
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    timer->setInterval(10);
    QObject::connect(timer.get(), &QTimer::timeout, timer.get(), [timer, elapsed, action, timeoutMs]() mutable {
        // The action is tried before the deadline is checked, so even a late first tick runs it
        // once.
        if (action() || elapsed->elapsed() > timeoutMs) {
            timer->stop();
            // The timer goes once this slot has returned.
            QTimer::singleShot(0, [keep = std::move(timer)] {});
        }
    });
    timer->start();
}

bool popupIsUp(const QWidget *popup)
{
    const QWindow *window = popup ? popup->windowHandle() : nullptr;
    return window && popup->isVisible() && window->isExposed() && QGuiApplication::focusWindow() == window;
}

QAction *menuAction(QMenu *menu, const QString &text)
{
    // Depth first, in menu order: an earlier "Save As" wins over a later "Save" when text is
    // "Save".
    for (QAction *action : menu->actions()) {
        if (action->text() == text || action->text().startsWith(text))
            return action;
        if (action->menu())
            if (QAction *inner = menuAction(action->menu(), text))
                return inner;
    }
    return nullptr;
}

void openContextMenu(QWidget *widget)
{
    QContextMenuEvent event(QContextMenuEvent::Mouse, widget->rect().center(),
                            widget->mapToGlobal(widget->rect().center()));
    QApplication::sendEvent(widget, &event);
}

bool chooseFromContextMenu(QWidget *widget, const QString &item)
{
    bool found = false;
    whenShown([&found, item] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!popupIsUp(menu))
            return false;
        QAction *action = menuAction(menu, item);
        found = action != nullptr;
        // Closed even when nothing matched, or a menu run with exec() would go on blocking
        // openContextMenu().
        menu->close();
        if (action)
            action->trigger();
        return true;
    });
    openContextMenu(widget);
    return found;
}
