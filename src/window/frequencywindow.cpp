#include "window/frequencywindow.h"

#include "display/numbertext.h"
#include "window/accessiblemenu.h"
#include "window/captions.h"
#include "window/messagebox.h"
#include "window/picturetext.h"
#include "window/saving.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace {

// Small enough to stand beside the main window on a 1024-pixel screen.
constexpr int PlotWidth = 400;
constexpr int PlotHeight = 280;

QString levelText(double dbv)
{
    return QString::number(dbv, 'f', 1) + QStringLiteral("dBV");
}

} // namespace

SpectrumView::SpectrumView(SpectrumPlot &plot, Moved moved, QWidget *parent)
    : QWidget(parent), m_plot(plot), m_moved(std::move(moved))
{
    setFixedSize(plot.width(), plot.height());
    // The picture covers it whole: nothing to fill beneath.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

void SpectrumView::refresh()
{
    // Sweep after sweep only the curve's area; the axis seldom changes.
    update(m_plot.takeChangedRect());
    m_moved(cursorBin());
}

std::optional<int> SpectrumView::cursorBin() const
{
    return m_cursorX ? m_plot.binAt(*m_cursorX) : std::nullopt;
}

void SpectrumView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    m_plot.paint(p, m_cursorX);
}

void SpectrumView::mouseMoveEvent(QMouseEvent *event)
{
    m_cursorX = int(event->position().x());
    update(m_plot.curveArea());
    m_moved(cursorBin());
}

void SpectrumView::leaveEvent(QEvent *)
{
    m_cursorX.reset();
    update(m_plot.curveArea());
    m_moved(cursorBin());
}

SpectrumWindow::SpectrumWindow(QWidget &mainWindow, SettingsStore &settings, const CaptureSession &session)
    : QWidget(&mainWindow, Qt::Window),
      m_mainWindow(mainWindow),
      m_settings(settings),
      m_session(session),
      m_plot(PlotWidth, PlotHeight, {text(caption::SpectrumFrequency), text(caption::SpectrumLevel)}),
      m_view(m_plot, [this](std::optional<int> bin) { showCursor(bin); }, this)
{
    setWindowTitle(text(caption::SpectrumTitle));
    m_layout.addWidget(&m_view);
    m_layout.addWidget(&m_peak);
    m_layout.addWidget(&m_cursor);
    m_layout.setSizeConstraint(QLayout::SetFixedSize);
    m_view.setAccessibleName(text(caption::SpectrumName));
    // A screen reader reads a label's text as its name; what it is goes in
    // the description.
    m_peak.setAccessibleDescription(text(caption::SpectrumPeakName));
    m_cursor.setAccessibleDescription(text(caption::SpectrumCursorName));
    m_savePicture.setText(text(caption::SavePicture));
    m_exportData.setText(text(caption::ExportData));
    connect(&m_savePicture, &QAction::triggered, this, &SpectrumWindow::savePicture);
    connect(&m_exportData, &QAction::triggered, this, &SpectrumWindow::exportData);
    showCursor(std::nullopt);
}

void SpectrumWindow::showSweepMeasured()
{
    m_drawnSweeps = m_session.completedSweeps();
    const Sweep &sweep = m_session.measured();
    showSamples(receivedSamples(sweep.trace().data(), sweep.writtenPositions()));
}

void SpectrumWindow::followFrame()
{
    // Whole sweeps only, and each once.
    if (!m_session.isSampling() || m_session.completedSweeps() == m_drawnSweeps)
        return;
    showSweepMeasured();
}

void SpectrumWindow::showSamples(const std::vector<quint8> &samples)
{
    m_spectrum = m_analyser.of(samples, m_session.sampleIntervalMs());
    if (m_spectrum.tooFewSamples()) {
        m_plot.drawMessage(text(caption::TooFewSamples));
        m_peak.setText(text(caption::TooFewSamples));
    } else {
        m_plot.draw(m_spectrum.dbv, m_spectrum.binHz, m_spectrum.nyquistHz());
        m_peak.setText(m_spectrum.peak ? text(caption::SpectrumPeak)
                                                 .arg(frequencyText(m_spectrum.peak->hz), levelText(m_spectrum.peak->dbv))
                                       : text(caption::NoClearPeak));
    }
    m_view.refresh();
}

void SpectrumWindow::showCursor(std::optional<int> bin)
{
    if (!bin || m_spectrum.dbv.empty()) {
        // Kept one line high, so the window does not change size.
        m_cursor.setText(QStringLiteral(" "));
        return;
    }
    m_cursor.setText(text(caption::SpectrumCursor)
                             .arg(frequencyText(m_spectrum.frequencyOf(*bin)),
                                  levelText(m_spectrum.dbv[std::size_t(*bin)])));
}

QByteArray SpectrumWindow::csv() const
{
    QByteArray out("frequency_hz,dbv\n");
    for (std::size_t i = 0; i < m_spectrum.dbv.size(); ++i)
        out += QByteArray::number(m_spectrum.frequencyOf(int(i)), 'g', 10) + ','
                + QByteArray::number(m_spectrum.dbv[i], 'f', 2) + '\n';
    return out;
}

QImage SpectrumWindow::picture() const
{
    return describedPicture(m_plot.picture(), m_session);
}

bool SpectrumWindow::savePictureTo(const QString &path)
{
    return writeFileWhole(*this, path, pngBytes(picture()));
}

bool SpectrumWindow::exportDataTo(const QString &path)
{
    return writeFileWhole(*this, path, csv());
}

void SpectrumWindow::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    menu.addAction(&m_savePicture);
    menu.addAction(&m_exportData);
    renewAccessibleItems(menu);
    menu.exec(event->globalPos());
}

void SpectrumWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Its size is fixed, but a window system may make it larger anyway (an
    // X server without a window manager does as it is asked), and the
    // picture kept for its repaints grows with it: 3.6 GB at 30000 by 30000.
    // Never larger than its screen.
    const QScreen *on = screen();
    if (!on)
        return;
    const QSize capped = size().boundedTo(on->geometry().size());
    if (capped != size())
        resize(capped);
}

void SpectrumWindow::savePicture()
{
    const QString path = askForSavePath(*this, m_settings, "png", caption::PictureFilter);
    if (!path.isEmpty())
        savePictureTo(path);
}

void SpectrumWindow::exportData()
{
    const QString path = askForSavePath(*this, m_settings, "csv", caption::DataFilter);
    if (!path.isEmpty())
        exportDataTo(path);
}

QPoint besideWindow(const QRect &main, const QSize &own, const QRect &screen)
{
    const QPoint candidates[] = {
            {main.right() + 1, main.top()},
            {main.left() - own.width(), main.top()},
            {main.left(), main.bottom() + 1},
            {main.left(), main.top() - own.height()},
    };
    for (const QPoint &at : candidates)
        if (screen.contains(QRect(at, own)))
            return at;
    return candidates[0];
}

SpectrumWindowOwner::SpectrumWindowOwner(QWidget &mainWindow, SettingsStore &settings, const CaptureSession &session)
    : m_mainWindow(mainWindow), m_settings(settings), m_session(session)
{
    m_open.setText(text(caption::SpectrumEntry));
    m_open.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    m_open.setShortcutContext(Qt::WindowShortcut);
    m_mainWindow.addAction(&m_open);
    connect(&m_open, &QAction::triggered, this, &SpectrumWindowOwner::open);
    m_mainWindow.installEventFilter(this);
}

SpectrumWindowOwner::~SpectrumWindowOwner() = default;

bool SpectrumWindowOwner::isShown() const
{
    return m_window && m_window->isVisible();
}

void SpectrumWindowOwner::followFrame()
{
    if (isShown())
        m_window->followFrame();
}

void SpectrumWindowOwner::showSweepMeasured()
{
    if (isShown())
        m_window->showSweepMeasured();
}

void SpectrumWindowOwner::open()
{
    if (!m_window)
        m_window = std::make_unique<SpectrumWindow>(m_mainWindow, m_settings, m_session);
    m_window->showSweepMeasured();
    if (!m_window->isVisible()) {
        m_window->adjustSize();
        const QScreen *screen = m_mainWindow.screen();
        const QRect available = screen ? screen->availableGeometry() : QRect();
        // The frame's size once shown; before, the window's own.
        const QSize frame = m_window->frameGeometry().size().expandedTo(m_window->size());
        m_window->move(besideWindow(m_mainWindow.frameGeometry(), frame, available));
        m_window->show();
    }
    m_window->raise();
    m_window->activateWindow();
}

bool SpectrumWindowOwner::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_mainWindow && event->type() == QEvent::Close && m_window)
        m_window->close();
    return QObject::eventFilter(watched, event);
}
