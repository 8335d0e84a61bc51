/*
 * Lets the user look back through received history or an opened recording, by menu action,
 * shortcut, file dialog or dropped file. These routes end in the session, which picks the screen;
 * its screenChanged signal comes back to sessionScreenChanged(), which draws the sweep, words the
 * status line and sets the window title. While sampling runs, the actions are disabled and drops
 * are refused.
 */
#include "window/browsing.h"

#include "window/captions.h"
#include "window/liveplot.h"
#include "window/messagebox.h"

#include <QDateTime>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <cerrno>

namespace {

// The first local file among what was dragged.
QString droppedFile(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return {};
    // Links that are not local files are passed over, so a mixed drop still gives its first local
    // file. An empty result means there is nothing to open.
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            return url.toLocalFile();
    }
    return {};
}

} // namespace

Browsing::Browsing(QWidget &window, QWidget &plot, CaptureSession &session, LivePlot &live)
    : m_window(window), m_session(session), m_live(live)
{
    m_previous.setText(text(caption::PreviousScreen));
    m_previous.setShortcut(QKeySequence(Qt::Key_PageUp));
    m_next.setText(text(caption::NextScreen));
    m_next.setShortcut(QKeySequence(Qt::Key_PageDown));
    // Page keys page the plot; the others work wherever the focus is.
    for (QAction *action : {&m_previous, &m_next}) {
        // A WidgetShortcut fires only while a widget holding the action has the focus, hence
        // addAction() on the plot; elsewhere the page keys keep their usual meaning.
        action->setShortcutContext(Qt::WidgetShortcut);
        plot.addAction(action);
    }
    m_newest.setText(text(caption::NewestScreen));
    m_newest.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_End));
    m_open.setText(text(caption::OpenRecording));
    m_open.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    for (QAction *action : {&m_newest, &m_open}) {
        action->setShortcutContext(Qt::WindowShortcut);
        window.addAction(action);
    }
    connect(&m_previous, &QAction::triggered, &m_session, &CaptureSession::previousScreen);
    connect(&m_next, &QAction::triggered, &m_session, &CaptureSession::nextScreen);
    connect(&m_newest, &QAction::triggered, &m_session, &CaptureSession::newestScreen);
    connect(&m_session, &CaptureSession::screenChanged, this, &Browsing::sessionScreenChanged);
    // A new count only rewords the status line; the plot is not drawn again.
    connect(&m_session, &CaptureSession::screensCounted, this, &Browsing::showStatus);
    connect(&m_session, &CaptureSession::samplingChanged, this, &Browsing::updateActions);
    connect(&m_open, &QAction::triggered, this, &Browsing::askForRecording);
    window.setAcceptDrops(true);
    window.installEventFilter(this);
    // No signal has come yet, so the first enabled state is set by hand.
    updateActions();
}

void Browsing::updateActions()
{
    for (QAction *action : actions())
        action->setEnabled(!m_session.isSampling());
}

void Browsing::sessionScreenChanged()
{
    // Runs on every step between past screens, not only on the first. The picture must be put
    // aside before showSweep() replaces it on the plot.
    if (m_session.isBrowsing()) {
        // The stopped picture waits aside for the live sweep.
        m_live.keepAside();
        m_live.showSweep(m_session.shownChange());
        showStatus();
    } else {
        m_live.bringBack();
        emit statusChanged(QString());
    }
    updateTitle();
    emit screenChanged();
}

void Browsing::showShownScreen()
{
    // Only the plot is redrawn here: the picture kept aside, the status line and the title stay as
    // they are.
    if (!m_session.isBrowsing())
        return;
    m_live.showSweep(m_session.shownChange());
    emit screenChanged();
}

void Browsing::showStatus()
{
    if (!m_session.isBrowsing())
        return;
    QString when;
    const qint64 first = m_session.shownFirstByte();
    if (m_session.openedRecording()) {
        // A recording's time follows from the byte's position, one byte to a sample: byte 5000 at
        // 0.5 ms gives 5000 * 0.5 / 1000, shown as 2.500. History has real arrival times instead.
        const double seconds = double(first) * m_session.sampleIntervalMs() / 1000;
        when = text(status::SecondsFromStart).arg(QString::number(seconds, 'f', 3));
    } else {
        const qint64 arrived = m_session.history().arrivalOf(first);
        when = QDateTime::fromMSecsSinceEpoch(arrived).toString(QStringLiteral("HH:mm:ss"));
    }
    const char *form = m_session.screensAllCounted() ? status::ScreenAt : status::ScreenAtSoFar;
    // Chained arg() calls fill the lowest marker left, so the order is number, count, time.
    // shownScreen() counts from 0: index 4 of 20 reads as screen 5 of 20.
    emit statusChanged(text(form).arg(m_session.shownScreen() + 1).arg(m_session.screenCount()).arg(when));
}

void Browsing::askForRecording()
{
    // Lives to the end of the function, so it spans both the dialog and a failure box from
    // openRecording().
    const FocusReturn focusBack(&m_window);
    const QString path = QFileDialog::getOpenFileName(&m_window, text(caption::OpenRecording), QString(),
                                                      text(caption::RecordingFilter));
    if (!path.isEmpty())
        openRecording(path);
}

bool Browsing::openRecording(const QString &path)
{
    // Opened in a local object first: on failure it is destroyed here and the session has not been
    // touched.
    auto file = std::make_unique<RecordingFile>();
    if (!file->open(path)) {
        showMessage(&m_window, text(message::OpenRecordingFailed).arg(path, failureReason(*file)));
        return false;
    }
    showRecording(std::move(file));
    return true;
}

void Browsing::showRecording(std::unique_ptr<RecordingFile> file)
{
    m_session.showRecording(std::move(file));
}

QString Browsing::failureReason(const RecordingFile &file) const
{
    // Faults with a wording of their own come first; for the others the error number decides, and
    // the system's words are the last resort.
    switch (file.fault()) {
    case RecordingFile::Fault::Empty:
        return text(message::RecordingEmpty);
    case RecordingFile::Fault::NotRegular:
        return text(message::NotRegularFile);
    case RecordingFile::Fault::Unreadable:
    case RecordingFile::Fault::None:
        break;
    }
    if (file.errorNumber() == ENOENT)
        return text(message::RecordingNotFound);
    if (file.errorNumber() == EACCES || file.errorNumber() == EPERM)
        return text(message::RecordingNoPermission);
    return text(message::RecordingUnreadable).arg(file.errorText());
}

void Browsing::updateTitle()
{
    const QString title = text(caption::WindowTitle);
    const RecordingFile *recording = m_session.openedRecording();
    // The two-argument arg() replaces both markers in one pass, so a "%1" or "%2" inside a file
    // name stays as it is.
    m_window.setWindowTitle(recording ? text(caption::TitleWithRecording).arg(title, QFileInfo(recording->path()).fileName())
                                      : title);
}

bool Browsing::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_window && (event->type() == QEvent::DragEnter || event->type() == QEvent::Drop)) {
        // Drag-enter events derive from QDropEvent too, so one cast serves both types.
        auto *drop = static_cast<QDropEvent *>(event);
        const QString path = droppedFile(drop->mimeData());
        // Checked at the drop as well as on entering, since sampling may have begun in between.
        // Returning true keeps the window's own handler out.
        if (path.isEmpty() || m_session.isSampling()) {
            drop->ignore();
            return true;
        }
        // Without an accepted DragEnter no Drop would follow. The queued call carries its own copy
        // of the path and is discarded if this object goes first.
        drop->acceptProposedAction();
        // Opened once the drop is over: a box must not stop it half-way.
        if (event->type() == QEvent::Drop)
            QMetaObject::invokeMethod(this, [this, path] { openRecording(path); }, Qt::QueuedConnection);
        return true;
    }
    return QObject::eventFilter(watched, event);
}
