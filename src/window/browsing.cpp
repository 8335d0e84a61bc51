#include "window/browsing.h"

#include "window/captions.h"
#include "window/liveplot.h"
#include "window/messagebox.h"
#include "window/plotmenu.h"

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

std::array<int, 6> indexKey(const Sweep &sweep)
{
    return {sweep.xSpan(), int(sweep.trigger()), sweep.triggerLevel(), int(sweep.edge()), sweep.hysteresis(),
            sweep.autoWait()};
}

// The stopped sweep takes the options chosen while it was kept aside.
void carrySettings(Sweep &to, const Sweep &from)
{
    to.setXSpan(from.xSpan());
    to.setYSpan(from.ySpan());
    to.setHysteresis(from.hysteresis());
    to.setAutoWait(from.autoWait());
    // Choosing the edge first would count auto's wait again.
    if (to.edge() != from.edge())
        to.setTrigger(from.edge(), from.triggerLevel());
    to.setTrigger(from.trigger(), from.triggerLevel());
    to.setHoldWhenFull(from.holdWhenFull());
}

// The first local file among what was dragged.
QString droppedFile(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return {};
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            return url.toLocalFile();
    }
    return {};
}

} // namespace

Browsing::Browsing(QWidget &window, QWidget &plot, Sweep &sweep, PlotSurface &surface, LivePlot &live,
                   const PlotMenu &menu)
    : m_window(window), m_sweep(sweep), m_surface(surface), m_live(live), m_menu(menu)
{
    m_previous.setText(text(caption::PreviousScreen));
    m_previous.setShortcut(QKeySequence(Qt::Key_PageUp));
    m_next.setText(text(caption::NextScreen));
    m_next.setShortcut(QKeySequence(Qt::Key_PageDown));
    // Page keys page the plot; the others work wherever the focus is.
    for (QAction *action : {&m_previous, &m_next}) {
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
    connect(&m_previous, &QAction::triggered, this, &Browsing::previousScreen);
    connect(&m_next, &QAction::triggered, this, &Browsing::nextScreen);
    connect(&m_newest, &QAction::triggered, this, &Browsing::newestScreen);
    connect(&m_open, &QAction::triggered, this, &Browsing::askForRecording);
    window.setAcceptDrops(true);
    window.installEventFilter(this);
    updateActions();
}

void Browsing::keep(QByteArrayView bytes)
{
    m_history.append(bytes, QDateTime::currentMSecsSinceEpoch());
    m_index.reset();
}

void Browsing::setSampling(bool sampling)
{
    if (sampling)
        backToLive();
    m_sampling = sampling;
    updateActions();
}

void Browsing::updateActions()
{
    for (QAction *action : actions())
        action->setEnabled(!m_sampling);
}

const ByteSource &Browsing::source() const
{
    if (m_recording)
        return *m_recording;
    return m_history;
}

ScreenIndex &Browsing::index()
{
    const std::array<int, 6> key = indexKey(m_sweep);
    if (!m_index || key != m_indexedWith) {
        m_index = std::make_unique<ScreenIndex>(source(), m_sweep);
        m_indexedWith = key;
    }
    return *m_index;
}

int Browsing::screenCount()
{
    return source().end() > source().begin() ? index().count() : 0;
}

void Browsing::previousScreen()
{
    if (m_sampling || screenCount() == 0)
        return;
    // The live screen is the last one; the one before it comes first.
    const int number = isBrowsing() ? m_shown - 1 : index().count() - 2;
    if (number >= 0)
        show(number);
}

void Browsing::nextScreen()
{
    if (m_sampling || !isBrowsing() || m_shown + 1 >= index().count())
        return;
    show(m_shown + 1);
}

void Browsing::newestScreen()
{
    if (m_sampling)
        return;
    // A recording's newest screen is its last; the history's is the live one.
    if (m_recording)
        show(index().count() - 1);
    else
        backToLive();
}

void Browsing::keepLiveAside()
{
    if (m_keptSweep)
        return;
    m_live.publish();
    m_keptSweep = m_sweep;
    m_keptPicture = m_surface;
}

void Browsing::show(int number)
{
    keepLiveAside();
    const ScreenIndex::Screen screen = index().screen(number);
    const bool hold = m_sweep.holdWhenFull();
    m_sweep = screen.sweep;
    m_sweep.setHoldWhenFull(hold);
    m_shown = screen.number;
    m_shownFirstByte = screen.firstStored >= 0 ? screen.firstStored : screen.begin;
    m_shownByte = m_shownFirstByte;
    m_live.showSweep(screen.change);
    showStatus();
    emit screenChanged();
}

void Browsing::settingsChanged()
{
    if (isBrowsing())
        show(index().screenHolding(m_shownByte));
}

void Browsing::sampleIntervalChanged()
{
    if (isBrowsing())
        showStatus();
}

void Browsing::showStatus()
{
    QString when;
    if (m_recording) {
        const double seconds = double(m_shownFirstByte) * m_menu.sampleIntervalMs() / 1000;
        when = text(status::SecondsFromStart).arg(QString::number(seconds, 'f', 3));
    } else {
        const qint64 arrived = m_history.arrivalOf(m_shownFirstByte);
        when = QDateTime::fromMSecsSinceEpoch(arrived).toString(QStringLiteral("HH:mm:ss"));
    }
    emit statusChanged(text(status::ScreenAt).arg(m_shown + 1).arg(index().count()).arg(when));
}

void Browsing::backToLive()
{
    const bool wasShown = isBrowsing() || m_recording;
    if (m_keptSweep) {
        Sweep kept = *m_keptSweep;
        carrySettings(kept, m_sweep);
        m_sweep = kept;
        m_live.restorePicture(*m_keptPicture);
    }
    m_keptSweep.reset();
    m_keptPicture.reset();
    if (m_recording) {
        m_recording.reset();
        m_index.reset();
        updateTitle();
    }
    m_shown = -1;
    if (wasShown) {
        emit statusChanged(QString());
        emit screenChanged();
    }
}

void Browsing::askForRecording()
{
    const FocusReturn focusBack(&m_window);
    const QString path = QFileDialog::getOpenFileName(&m_window, text(caption::OpenRecording), QString(),
                                                      text(caption::RecordingFilter));
    if (!path.isEmpty())
        openRecording(path);
}

bool Browsing::openRecording(const QString &path)
{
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
    keepLiveAside();
    m_recording = std::move(file);
    m_index.reset();
    updateTitle();
    show(0);
}

QString Browsing::failureReason(const RecordingFile &file) const
{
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
    m_window.setWindowTitle(m_recording ? text(caption::TitleWithRecording)
                                                  .arg(title, QFileInfo(m_recording->path()).fileName())
                                        : title);
}

bool Browsing::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_window && (event->type() == QEvent::DragEnter || event->type() == QEvent::Drop)) {
        auto *drop = static_cast<QDropEvent *>(event);
        const QString path = droppedFile(drop->mimeData());
        if (path.isEmpty() || m_sampling) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        // Opened once the drop is over: a box must not stop it half-way.
        if (event->type() == QEvent::Drop)
            QMetaObject::invokeMethod(this, [this, path] { openRecording(path); }, Qt::QueuedConnection);
        return true;
    }
    return QObject::eventFilter(watched, event);
}
