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

#include <memory>
#include <vector>

Saving::Saving(QWidget &window, SettingsStore &settings, PictureSource picture, DataSource data,
               DescriptionSource description)
    : m_window(window), m_settings(settings), m_picture(std::move(picture)), m_data(std::move(data)),
      m_description(std::move(description))
{
    m_savePicture.setText(text(caption::SavePicture));
    m_savePicture.setShortcut(QKeySequence::Save);
    m_copyPicture.setText(text(caption::CopyPicture));
    m_exportData.setText(text(caption::ExportData));
    m_exportData.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    m_describeExport.setText(text(caption::ExportWithDescription));
    m_describeExport.setCheckable(true);
    m_describeExport.setChecked(m_settings.value(settingskeys::ExportDescription, false).toBool());
    // The shortcuts work wherever the focus is in the window.
    for (QAction *action : actions()) {
        action->setShortcutContext(Qt::WindowShortcut);
        m_window.addAction(action);
    }
    connect(&m_savePicture, &QAction::triggered, this, &Saving::savePicture);
    connect(&m_copyPicture, &QAction::triggered, this, &Saving::copyPicture);
    connect(&m_exportData, &QAction::triggered, this, &Saving::exportData);
    connect(&m_describeExport, &QAction::toggled, this,
            [this](bool on) { m_settings.save(settingskeys::ExportDescription, on); });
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
    QList<FileContents> files{{path, m_data()}};
    if (m_describeExport.isChecked())
        files.append({path + QStringLiteral(".txt"), m_description().toUtf8()});
    return writeFilesWhole(m_window, files);
}

bool writeFileWhole(QWidget &window, const QString &path, const QByteArray &contents)
{
    return writeFilesWhole(window, {{path, contents}});
}

bool writeFilesWhole(QWidget &window, const QList<FileContents> &files)
{
    const auto fail = [&window](const QString &path, const QString &reason) {
        showMessage(&window, text(message::SaveFailed).arg(path, reason));
        return false;
    };
    // A device or a FIFO under that name would be replaced by a regular file.
    for (const FileContents &file : files) {
        const QFileInfo target(file.path);
        if (target.exists() && !target.isFile())
            return fail(file.path, text(message::NotRegularFile));
    }
    // Through temporary files renamed into place: a failure never leaves
    // half a file under a chosen name. Every step counts: a short write
    // waits in Qt's buffer and fails only when flushed, and commit() has been
    // seen to succeed with the error already set, so the data is flushed and
    // checked before any rename. Uncommitted files are dropped with them.
    std::vector<std::unique_ptr<QSaveFile>> saves;
    for (const FileContents &file : files) {
        auto save = std::make_unique<QSaveFile>(file.path);
        const bool written = save->open(QIODevice::WriteOnly) && save->write(file.contents) == file.contents.size()
                && save->flush() && save->error() == QFileDevice::NoError;
        if (!written)
            return fail(file.path, fileReason(save->errorString()));
        saves.push_back(std::move(save));
    }
    // The first file, the one asked for, is put in place last: a rename that
    // fails before it takes back those already made.
    for (int i = int(saves.size()) - 1; i >= 0; --i) {
        QSaveFile &save = *saves[std::size_t(i)];
        if (!save.commit() || save.error() != QFileDevice::NoError) {
            const QString reason = fileReason(save.errorString());
            for (std::size_t done = std::size_t(i) + 1; done < saves.size(); ++done)
                QFile::remove(files[qsizetype(done)].path);
            return fail(files[i].path, reason);
        }
    }
    return true;
}
