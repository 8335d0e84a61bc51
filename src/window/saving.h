#ifndef SAVING_H
#define SAVING_H

#include <QAction>
#include <QByteArray>
#include <QFileDialog>
#include <QImage>
#include <QList>
#include <QObject>

#include <functional>

class QWidget;
class SettingsStore;

// Keeping what the window shows: the plot's picture as a PNG file or on the
// clipboard, and the stored trace as CSV. Its three actions carry the
// shortcuts and appear in the plot's menu; the save dialog proposes a
// dated name in the folder used last.
class Saving : public QObject
{
    Q_OBJECT

public:
    using PictureSource = std::function<QImage()>;
    using DataSource = std::function<QByteArray()>;
    using DescriptionSource = std::function<QString()>;

    // Boxes and dialogs are shown over window; the sources give what is on
    // screen when asked.
    Saving(QWidget &window, SettingsStore &settings, PictureSource picture, DataSource data,
           DescriptionSource description);

    QList<QAction *> actions() { return {&m_savePicture, &m_copyPicture, &m_exportData, &m_describeExport}; }

    // On failure a box says why and nothing is left under the path. With
    // 导出附带说明 checked, the export also writes PATH.txt, the
    // description of what it holds: both files or neither.
    bool savePictureTo(const QString &path);
    bool exportDataTo(const QString &path);

private:
    void savePicture();
    void copyPicture();
    void exportData();

    QWidget &m_window;
    SettingsStore &m_settings;
    PictureSource m_picture;
    DataSource m_data;
    DescriptionSource m_description;
    QAction m_savePicture;
    QAction m_copyPicture;
    QAction m_exportData;
    QAction m_describeExport;
};

// The save dialog over window, proposing a dated name with this extension in
// the folder used last, which it remembers; empty when cancelled.
QString askForSavePath(QWidget &window, SettingsStore &settings, const char *extension, const char *filter,
                       QFileDialog::Options options = {});
// Contents written under path whole or not at all; on failure a box over
// window says why.
bool writeFileWhole(QWidget &window, const QString &path, const QByteArray &contents);
// Files written whole, all of them or none; on failure a box over window
// names the file that failed and says why.
struct FileContents
{
    QString path;
    QByteArray contents;
};
bool writeFilesWhole(QWidget &window, const QList<FileContents> &files);
// A picture as the bytes of a PNG file.
QByteArray pngBytes(const QImage &picture);

#endif // SAVING_H
