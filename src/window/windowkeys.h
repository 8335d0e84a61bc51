#ifndef WINDOWKEYS_H
#define WINDOWKEYS_H

#include <QList>
#include <QObject>

class QAction;
class QWidget;

// The window's keyboard beyond what each control does itself: the Menu key
// and Shift+F10 open the focused control's context menu, and the window's
// own shortcuts win over a line edit that would claim the same keys (Ctrl+E
// is end of line in the X11 key bindings).
class WindowKeys : public QObject
{
    Q_OBJECT

public:
    // Watches every control of the window; actions are the window's
    // shortcuts that line edits leave alone.
    WindowKeys(QWidget &window, QList<QAction *> actions);
    // More shortcuts of the window, from a room made later.
    void addShortcuts(QList<QAction *> actions) { m_actions.append(std::move(actions)); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isWindowShortcut(const QKeyCombination &pressed) const;

    QList<QAction *> m_actions;
};

#endif // WINDOWKEYS_H
