#include "window/frequencywindow.h"

#include "display/numbertext.h"
#include "window/captions.h"
#include "window/picturetext.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace {

// Small enough to stand beside the main window on a 1024-pixel screen.
constexpr int PlotWidth = 400;
constexpr int PlotHeight = 280;

// In the measurement box's form, as every figure the window adds.
QString levelText(double dbv)
{
    return measurementFigureText(dbv) + QStringLiteral("dBV");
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
      m_session(session),
      m_plot(PlotWidth, PlotHeight, {text(caption::SpectrumFrequency), text(caption::SpectrumLevel)}),
      m_view(m_plot, [this](std::optional<int> bin) { showCursor(bin); }, this),
      m_saving(*this, settings, [this] { return picture(); }, [this] { return csv(); })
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
    // An empty spectrum has no level to index, wherever the mouse is.
    if (!bin || m_spectrum.dbv.empty()) {
        // Kept one line high, so the window does not change size.
        m_cursor.setText(QStringLiteral(" "));
        return;
    }
    m_cursor.setText(text(caption::SpectrumCursor)
                             .arg(frequencyText(m_spectrum.frequencyOf(*bin)),
                                  levelText(m_spectrum.dbv[std::size_t(*bin)])));
}

// An empty spectrum gives the header alone. QByteArray::number() writes a decimal point in every
// locale, so 62.5 Hz at -12.3 dBV becomes "62.5,-12.30".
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

void SpectrumWindow::contextMenuEvent(QContextMenuEvent *event)
{
    showSideMenu(*this, {m_saving.actions()}, event->globalPos());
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

SpectrumWindowOwner::SpectrumWindowOwner(QWidget &mainWindow, SettingsStore &settings, const CaptureSession &session)
    : m_mainWindow(mainWindow),
      m_settings(settings),
      m_session(session),
      m_entry(mainWindow, caption::SpectrumEntry, QKeySequence(Qt::CTRL | Qt::Key_F))
{
    connect(&m_entry.action(), &QAction::triggered, this, &SpectrumWindowOwner::open);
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
    m_entry.show(*m_window);
}
