/*
 * Opens side windows next to the main window, saves their contents and shows their context menus.
 * SideWindowEntry places a window through besideWindow() and follows the main window's close
 * event, while SideWindowSaving asks for a path and then hands freshly fetched contents to the
 * shared file writer.
 */
#include "window/sidewindow.h"

#include "window/accessiblemenu.h"
#include "window/captions.h"
#include "window/saving.h"

#include <QEvent>
#include <QMenu>
#include <QScreen>

QPoint besideWindow(const QRect &main, const QSize &own, const QRect &screen)
{
    // QRect's right() and bottom() are the last pixel inside, hence the + 1: a main window at x
    // 100, 800 wide, has right() 899, so the side window starts at 900.
    const QPoint candidates[] = {
            {main.right() + 1, main.top()},
            {main.left() - own.width(), main.top()},
            {main.left(), main.bottom() + 1},
            {main.left(), main.top() - own.height()},
    };
    // The whole window must fit. An empty screen rectangle contains nothing, which leaves the
    // place to the right.
    for (const QPoint &at : candidates)
        if (screen.contains(QRect(at, own)))
            return at;
    return candidates[0];
}

SideWindowEntry::SideWindowEntry(QWidget &mainWindow, const char *caption, const QKeySequence &key)
    : m_mainWindow(mainWindow)
{
    m_open.setText(text(caption));
    m_open.setShortcut(key);
    m_open.setShortcutContext(Qt::WindowShortcut);
    m_mainWindow.addAction(&m_open);
    m_mainWindow.installEventFilter(this);
}

void SideWindowEntry::show(QWidget &window)
{
    // Only the window shown last is remembered for closing; the QPointer turns null if it is
    // destroyed first.
    m_window = &window;
    if (!window.isVisible()) {
        // Sized before it is measured and placed, since the places to the left and above depend on
        // its size. A window already visible stays where the user put it.
        window.adjustSize();
        const QScreen *screen = m_mainWindow.screen();
        const QRect available = screen ? screen->availableGeometry() : QRect();
        // The frame's size once shown; before, the window's own.
        const QSize frame = window.frameGeometry().size().expandedTo(window.size());
        window.move(besideWindow(m_mainWindow.frameGeometry(), frame, available));
        window.show();
    }
    window.raise();
    window.activateWindow();
}

bool SideWindowEntry::eventFilter(QObject *watched, QEvent *event)
{
    // The event is passed on, not consumed, so the main window still handles its own close.
    if (watched == &m_mainWindow && event->type() == QEvent::Close && m_window)
        m_window->close();
    return QObject::eventFilter(watched, event);
}

SideWindowSaving::SideWindowSaving(QWidget &window, SettingsStore &settings, Picture picture, Data data)
    : m_window(window), m_settings(settings), m_picture(std::move(picture)), m_data(std::move(data))
{
    m_savePicture.setText(text(caption::SavePicture));
    m_exportData.setText(text(caption::ExportData));
    connect(&m_savePicture, &QAction::triggered, this, &SideWindowSaving::savePicture);
    connect(&m_exportData, &QAction::triggered, this, &SideWindowSaving::exportData);
}

bool SideWindowSaving::savePictureTo(const QString &path)
{
    return writeFileWhole(m_window, path, pngBytes(m_picture()));
}

bool SideWindowSaving::exportDataTo(const QString &path)
{
    return writeFileWhole(m_window, path, m_data());
}

void SideWindowSaving::savePicture()
{
    const QString path = askForSavePath(m_window, m_settings, "png", caption::PictureFilter);
    if (!path.isEmpty())
        savePictureTo(path);
}

void SideWindowSaving::exportData()
{
    const QString path = askForSavePath(m_window, m_settings, "csv", caption::DataFilter);
    if (!path.isEmpty())
        exportDataTo(path);
}

void showSideMenu(QWidget &window, const QList<QList<QAction *>> &sections, const QPoint &at)
{
    QMenu menu(&window);
    for (const QList<QAction *> &section : sections) {
        if (section.isEmpty())
            continue;
        // Added only between filled sections: A, empty, B gives A, separator, B, with none at
        // either end.
        if (!menu.isEmpty())
            menu.addSeparator();
        menu.addActions(section);
    }
    if (menu.isEmpty())
        return;
    renewAccessibleItems(menu);
    // exec() returns once the menu has closed, so the menu can live on the stack.
    menu.exec(at);
}
