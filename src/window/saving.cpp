#include "window/saving.h"

#include "window/captions.h"
#include "window/messagebox.h"
#include "window/reasons.h"
#include "app/settingskeys.h"
#include "app/settingsstore.h"

#include <QBuffer>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QStandardPaths>
#include <QWidget>

Saving::Saving(QWidget &window, SettingsStore &settings, PictureSource picture, DataSource data)
    : m_window(window), m_settings(settings), m_picture(std::move(picture)), m_data(std::move(data))
{
    m_savePicture.setText(text(caption::SavePicture));
    m_savePicture.setShortcut(QKeySequence::Save);
    m_copyPicture.setText(text(caption::CopyPicture));
    m_exportData.setText(text(caption::ExportData));
    m_exportData.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    // The shortcuts work wherever the focus is in the window.
    for (QAction *action : actions()) {
        action->setShortcutContext(Qt::WindowShortcut);
        m_window.addAction(action);
    }
    connect(&m_savePicture, &QAction::triggered, this, &Saving::savePicture);
    connect(&m_copyPicture, &QAction::triggered, this, &Saving::copyPicture);
    connect(&m_exportData, &QAction::triggered, this, &Saving::exportData);
}

void Saving::savePicture()
{
    const QString path = askForSavePath(m_window, m_settings, "png", caption::PictureFilter);
    if (!path.isEmpty())
        savePictureTo(path);
}

void Saving::copyPicture()
{
    QGuiApplication::clipboard()->setImage(m_picture());
}

void Saving::exportData()
{
    const QString path = askForSavePath(m_window, m_settings, "csv", caption::DataFilter);
    if (!path.isEmpty())
        exportDataTo(path);
}

QString askForSavePath(QWidget &window, SettingsStore &settings, const char *extension, const char *filter,
                       QFileDialog::Options options)
{
    QString folder = settings.value(settingskeys::SaveFolder).toString();
    if (folder.isEmpty() || !QDir(folder).exists()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        if (folder.isEmpty() || !QDir(folder).exists())
            folder = QDir::homePath();
    }
    const QString name = QStringLiteral("quorvel-%1.%2")
                                 .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")),
                                      QLatin1String(extension));
    const FocusReturn focusBack(&window);
    const QString path = QFileDialog::getSaveFileName(&window, text(caption::ApplicationTitle),
                                                      QDir(folder).filePath(name), text(filter), nullptr, options);
    if (!path.isEmpty())
        settings.save(settingskeys::SaveFolder, QFileInfo(path).absolutePath());
    return path;
}

bool Saving::savePictureTo(const QString &path)
{
    return writeFileWhole(m_window, path, pngBytes(m_picture()));
}

QByteArray pngBytes(const QImage &picture)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return png;
}

bool Saving::exportDataTo(const QString &path)
{
    return writeFileWhole(m_window, path, m_data());
}

bool writeFileWhole(QWidget &window, const QString &path, const QByteArray &contents)
{
    // A device or a FIFO under that name would be replaced by a regular file.
    const QFileInfo target(path);
    if (target.exists() && !target.isFile()) {
        showMessage(&window, text(message::SaveFailed).arg(path, text(message::NotRegularFile)));
        return false;
    }
    // Through a temporary file renamed into place: a failure never leaves
    // half a file under the chosen name. Every step counts: a short write
    // waits in Qt's buffer and fails only when flushed, and commit() has been
    // seen to succeed with the error already set, so the data is flushed and
    // checked before the rename.
    QSaveFile file(path);
    const bool written = file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size()
            && file.flush() && file.error() == QFileDevice::NoError;
    if (!written || !file.commit() || file.error() != QFileDevice::NoError) {
        const QString reason = fileReason(file.errorString());
        file.cancelWriting();
        showMessage(&window, text(message::SaveFailed).arg(path, reason));
        return false;
    }
    return true;
}
