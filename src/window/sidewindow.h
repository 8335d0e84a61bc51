#ifndef SIDEWINDOW_H
#define SIDEWINDOW_H

#include <QAction>
#include <QByteArray>
#include <QImage>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>

class SettingsStore;

// What the windows of their own beside the main one (the spectrum, the
// overview, the measurement panel) do alike.

// Where a window of size own goes beside main, within screen: to its right,
// else to its left, below or above, whichever first fits; to the right when
// none does, so it is never over the main window.
QPoint besideWindow(const QRect &main, const QSize &own, const QRect &screen);

// The entry in Picture1's menu that opens a window beside the main one,
// with a key of the main window's, and that window's tie to the main one:
// placed beside it when it comes up, closed when the main window closes.
class SideWindowEntry : public QObject
{
    Q_OBJECT

public:
    SideWindowEntry(QWidget &mainWindow, const char *caption, const QKeySequence &key);

    QAction &action() { return m_open; }
    // Up beside the main window unless it is up already; raised and active.
    void show(QWidget &window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget &m_mainWindow;
    QAction m_open;
    QPointer<QWidget> m_window; // the one shown, closed with the main window
};

// A side window's 保存图片… and 导出数据…: its picture as PNG, its data as
// CSV, each written whole to a path asked for as the main window's saving
// asks; a box over the window says why one failed.
class SideWindowSaving : public QObject
{
    Q_OBJECT

public:
    using Picture = std::function<QImage()>;
    using Data = std::function<QByteArray()>;

    SideWindowSaving(QWidget &window, SettingsStore &settings, Picture picture, Data data);

    QList<QAction *> actions() { return {&m_savePicture, &m_exportData}; }
    bool savePictureTo(const QString &path);
    bool exportDataTo(const QString &path);

private:
    void savePicture();
    void exportData();

    QWidget &m_window;
    SettingsStore &m_settings;
    Picture m_picture;
    Data m_data;
    QAction m_savePicture;
    QAction m_exportData;
};

// A side window's context menu at at: the sections' actions, a separator
// between sections; nothing when there is no action.
void showSideMenu(QWidget &window, const QList<QList<QAction *>> &sections, const QPoint &at);

#endif // SIDEWINDOW_H
