/*
 * Shows the measured figures of completed sweeps in a side window, with statistics and a trend,
 * and writes them to a log. The owner receives the session's signals, puts each completed sweep's
 * figures into the shared PanelFigures and the log, and only marks that something changed;
 * followFrame later has the panel redraw from those figures. The panel holds them by const
 * reference, so changes go through the owner, and a press of its reset button goes back to it as a
 * signal. Mouse positions travel from the trend view through a callback to the panel, which finds
 * the nearest point and hands it back to be marked.
 */
#include "window/measurementpanel.h"

#include "display/numbertext.h"
#include "window/captions.h"
#include "window/measurementtext.h"
#include "window/messagebox.h"
#include "window/reasons.h"
#include "window/saving.h"

#include <QContextMenuEvent>
#include <QDateTime>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Small enough to stand beside the main window on a 1024-pixel screen.
constexpr int TrendWidth = 420;
constexpr int TrendHeight = 200;

// The rows in the measurement box's order.
constexpr std::array<Figure, FigureCount> Rows{Figure::Maximum,   Figure::Minimum,  Figure::PeakToPeak, Figure::Mean,
                                               Figure::Period,    Figure::Frequency, Figure::DutyCycle,
                                               Figure::RiseTime,  Figure::FallTime, Figure::Rms};
// The trend's choices, in the choice box's order.
constexpr std::array<Figure, 8> TrendChoices{Figure::Frequency, Figure::Period, Figure::PeakToPeak, Figure::Mean,
                                             Figure::Rms,       Figure::Maximum, Figure::Minimum,   Figure::DutyCycle};

const char *nameOf(Figure figure)
{
    // There is no default here, so a compiler that warns of unhandled enumerators can point out a
    // figure added later; the last case leaves the switch so that every path returns.
    switch (figure) {
    case Figure::Period:
        return caption::Period;
    case Figure::Frequency:
        return caption::Frequency;
    case Figure::PeakToPeak:
        return caption::PeakToPeak;
    case Figure::Maximum:
        return caption::Maximum;
    case Figure::Minimum:
        return caption::Minimum;
    case Figure::Mean:
        return caption::Mean;
    case Figure::Rms:
        return caption::Rms;
    case Figure::DutyCycle:
        return caption::DutyCycle;
    case Figure::RiseTime:
        return caption::RiseTime;
    case Figure::FallTime:
        break;
    }
    return caption::FallTime;
}

// Volts are the default: a figure in any other unit needs its own case here, or it is labelled and
// rounded as a voltage.
QString unitOf(Figure figure)
{
    switch (figure) {
    case Figure::Period:
    case Figure::RiseTime:
    case Figure::FallTime:
        return QStringLiteral("ms");
    case Figure::Frequency:
        return QStringLiteral("Hz");
    case Figure::DutyCycle:
        return QStringLiteral("%");
    default:
        return QStringLiteral("V");
    }
}

// Asked of the unit text, so the number form and the unit written after it cannot disagree.
bool inVolts(Figure figure)
{
    return unitOf(figure) == QLatin1String("V");
}

// As the measurement box writes the figure: volts to two decimals, the
// rest to three significant figures, each with its unit.
QString valueText(Figure figure, double value)
{
    // A mean of 1.2 becomes "1.20V", while a frequency goes through measurementFigureText and ends
    // in "Hz".
    return (inVolts(figure) ? QString::number(value, 'f', 2) : measurementFigureText(value)) + unitOf(figure);
}

QString statisticText(Figure figure, std::optional<double> value)
{
    // The optional is tested, not the number, so a statistic of exactly 0 is still written as a
    // value.
    return value ? valueText(figure, *value) : QString::fromUtf8(caption::NoStatistic);
}

const char *reasonOf(SweepFigures::Missing why)
{
    switch (why) {
    case SweepFigures::Missing::NoWholeCycle:
        return caption::NoWholeCycle;
    case SweepFigures::Missing::NoRisingEdge:
        return caption::NoRisingEdge;
    case SweepFigures::Missing::NoFallingEdge:
        return caption::NoFallingEdge;
    default:
        return caption::NoSamples;
    }
}

void setIfOther(QLabel &label, const QString &shown)
{
    // Setting the same text again would lay the panel out again for nothing.
    if (label.text() != shown)
        label.setText(shown);
}

// The key is the enumerator's number, not the row, so putting Rows in another order leaves the
// cells' object names as they were.
QString figureKey(Figure figure)
{
    return QString::number(int(figure));
}

} // namespace

TrendView::TrendView(TrendPlot &plot, Moved moved, QWidget *parent)
    : QWidget(parent), m_plot(plot), m_moved(std::move(moved))
{
    // One widget pixel for each plot pixel: the mouse's x can then be given to the plot's timeAt
    // without scaling.
    setFixedSize(plot.width(), plot.height());
    // Without tracking, Qt sends move events only while a button is held down.
    setMouseTracking(true);
}

// Keeps the point and asks for a repaint; the mark itself is drawn in paintEvent.
void TrendView::setCursor(std::optional<MeasurementTrend::Point> point)
{
    m_cursor = point;
    update();
}

// The last mouse position is reported again because a new picture can have another point, or none,
// under a mouse that has not moved.
void TrendView::refresh()
{
    update();
    m_moved(m_mouseX);
}

void TrendView::paintEvent(QPaintEvent *)
{
    QPainter(this).drawImage(0, 0, m_plot.picture(m_cursor));
}

void TrendView::mouseMoveEvent(QMouseEvent *event)
{
    m_mouseX = int(event->position().x());
    m_moved(m_mouseX);
}

void TrendView::leaveEvent(QEvent *)
{
    // Forgotten here, so a later refresh does not bring the mark back for a mouse that is gone.
    m_mouseX.reset();
    m_moved(m_mouseX);
}

// The Qt::Window flag makes this a window of its own although the main window is its parent. The
// callback given to m_view uses m_cursor, which is constructed after the view, so it must not be
// called before the constructor's body runs.
MeasurementPanel::MeasurementPanel(QWidget &mainWindow, const CaptureSession &session, const PanelFigures &figures,
                                   QList<QAction *> menuActions)
    : QWidget(&mainWindow, Qt::Window),
      m_session(session),
      m_figures(figures),
      m_menuActions(std::move(menuActions)),
      m_plot(TrendWidth, TrendHeight),
      m_view(m_plot, [this](std::optional<int> x) { showCursor(x); }, this)
{
    setWindowTitle(text(caption::PanelTitle));
    const char *heads[] = {caption::PanelFigure,  caption::PanelCurrent,   caption::PanelMean, caption::PanelMinimum,
                           caption::PanelMaximum, caption::PanelDeviation, caption::PanelCount};
    // Seven columns, as in m_heads, m_cells and the name list below. The heads take grid row 0, so
    // the figure in Rows[r] stands in grid row r + 1.
    for (int c = 0; c < 7; ++c) {
        m_heads[std::size_t(c)].setText(text(heads[c]));
        m_table.addWidget(&m_heads[std::size_t(c)], 0, c, c == 0 ? Qt::AlignLeft : Qt::AlignRight);
    }
    for (int r = 0; r < FigureCount; ++r) {
        const Figure figure = Rows[std::size_t(r)];
        auto &cells = m_cells[std::size_t(r)];
        cells[0].setText(text(nameOf(figure)));
        // Found by the figure and column, as a reader of the widget tree would.
        const char *columns[] = {"Name", "Current", "Mean", "Minimum", "Maximum", "Deviation", "Count"};
        for (int c = 0; c < 7; ++c) {
            // The mean of the figure whose enumerator is 3, for example, is named "Mean_3".
            cells[std::size_t(c)].setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(columns[c]),
                                                                           figureKey(figure)));
            m_table.addWidget(&cells[std::size_t(c)], r + 1, c, c == 0 ? Qt::AlignLeft : Qt::AlignRight);
        }
    }
    m_table.setHorizontalSpacing(14);
    m_table.setContentsMargins(0, 0, 0, 0);
    m_measured.setObjectName(QStringLiteral("Measured"));
    m_note.setObjectName(QStringLiteral("StatisticsNote"));
    m_note.setAccessibleDescription(text(caption::StatisticsName));
    m_reset.setText(text(caption::ResetStatistics));
    m_reset.setObjectName(QStringLiteral("ResetStatistics"));
    m_resetLayout.setContentsMargins(0, 0, 0, 0);
    m_resetLayout.addWidget(&m_note, 1);
    m_resetLayout.addWidget(&m_reset);
    connect(&m_reset, &QPushButton::clicked, this, &MeasurementPanel::resetAsked);
    m_trendLabel.setText(text(caption::TrendFigure));
    m_trendLabel.setBuddy(&m_trendChoice);
    for (Figure figure : TrendChoices)
        m_trendChoice.addItem(text(nameOf(figure)), int(figure));
    m_trendChoice.setObjectName(QStringLiteral("TrendFigure"));
    // Connected after the choices are added: the first item added changes the current index from
    // -1 to 0, which would already draw the trend in the middle of construction.
    connect(&m_trendChoice, &QComboBox::currentIndexChanged, this, &MeasurementPanel::refreshTrend);
    m_trendLayout.setContentsMargins(0, 0, 0, 0);
    m_trendLayout.addWidget(&m_trendLabel);
    m_trendLayout.addWidget(&m_trendChoice);
    m_trendLayout.addStretch(1);
    m_view.setAccessibleName(text(caption::TrendName));
    m_view.setObjectName(QStringLiteral("Trend"));
    m_cursor.setObjectName(QStringLiteral("TrendCursor"));
    m_cursor.setAccessibleDescription(text(caption::TrendCursorName));
    m_logLine.setObjectName(QStringLiteral("LogLine"));
    m_logLine.setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_layout.addWidget(&m_tableBox);
    m_layout.addWidget(&m_measured);
    m_layout.addWidget(&m_resetRow);
    m_layout.addWidget(&m_trendRow);
    m_layout.addWidget(&m_view);
    m_layout.addWidget(&m_cursor);
    m_layout.addWidget(&m_logLine);
    // The window is held at its layout's size hint, so it grows or shrinks by itself when a line
    // appears, goes or changes length.
    m_layout.setSizeConstraint(QLayout::SetFixedSize);
    // Puts the blank into the cursor line, so its height is reserved from the start.
    showCursor(std::nullopt);
    m_logLine.setVisible(false);
    refresh();
}

Figure MeasurementPanel::trendFigure() const
{
    // Read from the item's data, so the choices can be reordered without a table from index to
    // figure.
    return Figure(m_trendChoice.currentData().toInt());
}

// Reads the shared figures without changing them, so it can be called at any time. Column 0, the
// name, is set once in the constructor.
void MeasurementPanel::refresh()
{
    const MeasurementStatistics &statistics = m_figures.statistics;
    for (int r = 0; r < FigureCount; ++r) {
        const Figure figure = Rows[std::size_t(r)];
        const FigureStatistics &f = statistics.of(figure);
        auto &cells = m_cells[std::size_t(r)];
        // A figure without a current value says why in this cell; its statistics beside it may
        // still hold values from earlier sweeps.
        setIfOther(cells[1], f.current() ? valueText(figure, *f.current())
                                         : text(caption::NotMeasured).arg(text(reasonOf(f.whyNot()))));
        setIfOther(cells[2], statisticText(figure, f.mean()));
        setIfOther(cells[3], statisticText(figure, f.minimum()));
        setIfOther(cells[4], statisticText(figure, f.maximum()));
        setIfOther(cells[5], statisticText(figure, f.standardDeviation()));
        setIfOther(cells[6], QString::number(f.count()));
    }
    // Sampling, what is shown is the last complete sweep, once there is one.
    QString measured;
    // Stopped, the session says which sweep is measured. While sampling before the first whole
    // sweep, the line stays empty.
    if (!m_session.isSampling())
        measured = measuredLine(m_session.measuredIs(), m_session.shownScreen());
    else if (m_session.completedSweeps() > 0)
        measured = measuredLine(CaptureSession::Measured::LastComplete, m_session.shownScreen());
    setIfOther(m_measured, measured);
    QString note = text(caption::StatisticsSweeps).arg(statistics.sweeps());
    // The reason stands on a line of its own above the count, and stays until another restart or
    // reset replaces it.
    if (m_figures.restarted)
        note = text(m_figures.restarted) + QLatin1Char('\n') + note;
    setIfOther(m_note, note);
    refreshTrend();
}

void MeasurementPanel::refreshTrend()
{
    const Figure figure = trendFigure();
    const MeasurementTrend &trend = m_figures.trend;
    // The time axis ends at the newest point, not at the present, so the trend does not move on
    // while no sweeps arrive. The clock serves only an empty trend.
    const qint64 end = trend.newestMs().value_or(QDateTime::currentMSecsSinceEpoch());
    const TrendPlot::Labels labels{text(caption::TrendTime),
                                   text(nameOf(figure)) + QStringLiteral(" (") + unitOf(figure) + QLatin1Char(')'),
                                   text(caption::TrendEmpty)};
    // Drawn before the view is refreshed, because the refresh leads back into showCursor, which
    // asks the plot for the time under the mouse.
    m_plot.draw(trend, figure, end, m_figures.statistics.of(figure).mean(), labels);
    m_view.refresh();
}

// Goes from pixel to time to the nearest point of the chosen figure. If any step gives nothing,
// the mark is removed and the line blanked.
void MeasurementPanel::showCursor(std::optional<int> x)
{
    const std::optional<qint64> at = x ? m_plot.timeAt(*x) : std::nullopt;
    const std::optional<MeasurementTrend::Point> point =
            at ? m_figures.trend.nearest(trendFigure(), *at) : std::nullopt;
    m_view.setCursor(point);
    if (!point) {
        // Kept one line high, so the window does not change size.
        setIfOther(m_cursor, QStringLiteral(" "));
        return;
    }
    const QString time = QDateTime::fromMSecsSinceEpoch(point->timeMs).toString(QStringLiteral("HH:mm:ss.zzz"));
    setIfOther(m_cursor, text(caption::TrendCursor).arg(time, valueText(trendFigure(), point->value)));
}

void MeasurementPanel::setLogText(const QString &shown)
{
    setIfOther(m_logLine, shown);
    // Hidden when empty rather than left blank, so the window takes no room for it while nothing
    // is logged.
    m_logLine.setVisible(!shown.isEmpty());
}

void MeasurementPanel::contextMenuEvent(QContextMenuEvent *event)
{
    showSideMenu(*this, {m_menuActions}, event->globalPos());
}

// The conditions are taken from the session at once, so the first settingsChanged compares with
// the settings really in force and not with the struct's defaults.
MeasurementPanelOwner::MeasurementPanelOwner(QWidget &mainWindow, SettingsStore &settings,
                                             const CaptureSession &session)
    : m_mainWindow(mainWindow),
      m_settings(settings),
      m_session(session),
      m_entry(mainWindow, caption::PanelEntry, QKeySequence(Qt::CTRL | Qt::Key_M)),
      m_conditions(conditionsOf(session))
{
    connect(&m_entry.action(), &QAction::triggered, this, &MeasurementPanelOwner::open);
    m_startLog.setText(text(caption::LogEntry));
    connect(&m_startLog, &QAction::triggered, this, &MeasurementPanelOwner::askForLog);
    m_stopLog.setText(text(caption::StopLogEntry));
    m_stopLog.setEnabled(false);
    connect(&m_stopLog, &QAction::triggered, this, &MeasurementPanelOwner::stopLogging);
    connect(&m_logFile, &MeasurementLog::stopped, this, &MeasurementPanelOwner::logStopped);
    connect(&m_session, &CaptureSession::sweepCompleted, this, &MeasurementPanelOwner::sweepCompleted);
    connect(&m_session, &CaptureSession::settingsChanged, this, &MeasurementPanelOwner::settingsChanged);
    connect(&m_session, &CaptureSession::samplingChanged, this, [this](bool sampling) {
        if (sampling)
            samplingStarted();
    });
}

// m_window is the last member and so is destroyed first, while the figures and menu actions that
// the panel refers to still exist.
MeasurementPanelOwner::~MeasurementPanelOwner() = default;

MeasurementPanelOwner::Conditions MeasurementPanelOwner::conditionsOf(const CaptureSession &session)
{
    const SweepSettings &settings = session.settings();
    // Filled by position, so the order must be that of the struct's members; two doubles exchanged
    // here would still compile.
    return {settings.xSpan,         session.sampleIntervalMs(), settings.trigger,    session.triggerVolts(),
            session.bandVolts(), settings.position,           session.holdoffMs()};
}

bool MeasurementPanelOwner::isShown() const
{
    // A closed panel still exists but is not visible. Qt counts a covered or minimised window as
    // visible, so sweeps go on being counted for it.
    return m_window && m_window->isVisible();
}

SweepFigures MeasurementPanelOwner::measuredFigures() const
{
    return m_session.measuredFigures();
}

void MeasurementPanelOwner::sweepCompleted()
{
    const bool shown = isShown();
    // Nothing is measured when neither the panel nor the log would use it.
    if (!shown && !m_logFile.isOpen())
        return;
    const SweepFigures figures = measuredFigures();
    // One moment is taken for both, so a log row and its trend point carry the same time.
    const QDateTime now = QDateTime::currentDateTime();
    if (m_logFile.isOpen())
        m_logFile.append(now, figures);
    // Sweeps completed while the panel is closed go only to the log, so they are missing from the
    // count and the trend when it opens again.
    if (shown) {
        m_figures.statistics.add(figures);
        m_figures.trend.add(now.toMSecsSinceEpoch(), figures);
    }
    // Only marked: several sweeps completed within one frame cost one refresh of the panel.
    m_changed = true;
}

void MeasurementPanelOwner::followFrame()
{
    if (!m_changed || !isShown())
        return;
    m_changed = false;
    m_window->refresh();
    // The line also gives the number of rows written, which can grow with each sweep.
    showLogState();
}

void MeasurementPanelOwner::showLogState()
{
    // Comes before the test for a window, because the stop entry must follow the log even if the
    // panel was never opened.
    m_stopLog.setEnabled(m_logFile.isOpen());
    if (!m_window)
        return;
    m_window->setLogText(m_logFile.isOpen() ? text(caption::LoggingTo)
                                                      .arg(QDir::toNativeSeparators(m_logFile.path()))
                                                      .arg(m_logFile.rowsWritten())
                                            : QString());
}

QWidget *MeasurementPanelOwner::boxParent() const
{
    return isShown() ? static_cast<QWidget *>(m_window.get()) : &m_mainWindow;
}

void MeasurementPanelOwner::askForLog()
{
    // Appended to when it is a log already: no question of replacing it.
    const QString path =
            askForSavePath(*boxParent(), m_settings, "csv", caption::LogFilter, QFileDialog::DontConfirmOverwrite);
    // An empty path changes nothing, and a log already running goes on.
    if (!path.isEmpty())
        startLogging(path);
}

// Describes the log's latest trouble, so it is to be read before the log is opened again.
QString MeasurementPanelOwner::logReason() const
{
    switch (m_logFile.trouble()) {
    case MeasurementLog::Trouble::ForeignFile:
        return text(message::LogForeignFile);
    case MeasurementLog::Trouble::NotRegularFile:
        return text(message::NotRegularFile);
    case MeasurementLog::Trouble::FileRemoved:
        return text(message::LogFileRemoved);
    case MeasurementLog::Trouble::System:
    case MeasurementLog::Trouble::None:
        break;
    }
    return systemReason(m_logFile.systemError());
}

bool MeasurementPanelOwner::startLogging(const QString &path)
{
    // Noted before the attempt, since afterwards the log no longer tells what was open before.
    const bool wasOpen = m_logFile.isOpen();
    const QString was = m_logFile.path();
    QString error;
    if (!m_logFile.open(path, &error)) {
        showLogState();
        // A refusal while another log was running also ends that one, so the status names the old
        // file and the box the refused one.
        if (wasOpen)
            emit logStatus(text(status::LogStopped) + QDir::toNativeSeparators(was));
        showMessage(boxParent(), text(message::LogRefused).arg(QDir::toNativeSeparators(path), logReason()));
        return false;
    }
    showLogState();
    emit logStatus(text(status::LogStarted) + QDir::toNativeSeparators(path));
    return true;
}

void MeasurementPanelOwner::stopLogging()
{
    if (!m_logFile.isOpen())
        return;
    m_logFile.close();
    // A last write that failed has said so itself.
    if (m_logFile.trouble() != MeasurementLog::Trouble::None)
        return;
    showLogState();
    // The path is still asked of the log after closing, to name the file just finished.
    emit logStatus(text(status::LogStopped) + QDir::toNativeSeparators(m_logFile.path()));
}

void MeasurementPanelOwner::logStopped()
{
    // The menu entry, the panel's line and the status are brought up to date before the box is
    // shown.
    showLogState();
    const QString path = QDir::toNativeSeparators(m_logFile.path());
    emit logStatus(text(status::LogStopped) + path);
    showMessage(boxParent(), text(message::LogFailed).arg(path, logReason()));
}

void MeasurementPanelOwner::showSweepMeasured()
{
    if (m_session.isSampling())
        return;
    // Uses show, not add: the values appear as current but do not enter the mean, the count or the
    // trend.
    m_figures.statistics.show(measuredFigures());
    m_changed = false;
    if (isShown())
        m_window->refresh();
}

void MeasurementPanelOwner::samplingStarted()
{
    // What was shown stopped is not the signal now; the sweep under way
    // shows once it is whole. The statistics go on.
    SweepFigures none;
    // Every figure gets a reason, since the panel writes one in place of each value that is
    // absent.
    none.missing.fill(SweepFigures::Missing::NoSamples);
    m_figures.statistics.show(none);
    m_changed = false;
    if (isShown())
        m_window->refresh();
}

// Compares all conditions with those last kept; a change of any other setting leaves the
// statistics alone. Only the first difference found is named: a new time base together with a new
// trigger gives the time base as the reason, and a holdoff going from 0 to 5 ms alone gives the
// trigger.
void MeasurementPanelOwner::settingsChanged()
{
    const Conditions now = conditionsOf(m_session);
    const Conditions was = m_conditions;
    // Stored before any restart, so the same change is not found again at the next signal.
    m_conditions = now;
    if (now.xSpan != was.xSpan)
        restart(caption::RestartedTimeBase);
    else if (now.sampleIntervalMs != was.sampleIntervalMs)
        restart(caption::RestartedSampleInterval);
    else if (now.trigger != was.trigger || now.triggerVolts != was.triggerVolts || now.bandVolts != was.bandVolts
             || now.position != was.position || now.holdoffMs != was.holdoffMs)
        restart(caption::RestartedTrigger);
}

void MeasurementPanelOwner::restart(const char *why)
{
    // What was counted was measured under other settings.
    m_figures.statistics.reset();
    m_figures.trend.clear();
    // Only the pointer is kept, so the text must outlive the figures, as the caption constants do.
    m_figures.restarted = why;
    m_changed = false;
    if (isShown())
        m_window->refresh();
}

// Unlike restart, this leaves the trend: the settings are the same, so its older points still
// compare with new ones.
void MeasurementPanelOwner::resetStatistics()
{
    m_figures.statistics.reset();
    m_figures.restarted = caption::StatisticsReset;
    m_changed = false;
    if (isShown())
        m_window->refresh();
}

void MeasurementPanelOwner::open()
{
    // Made at the first opening and then reused, so the chosen trend figure and the statistics
    // survive closing the panel.
    if (!m_window) {
        m_window = std::make_unique<MeasurementPanel>(m_mainWindow, m_session, m_figures,
                                                      QList<QAction *>{&m_startLog, &m_stopLog});
        connect(m_window.get(), &MeasurementPanel::resetAsked, this, &MeasurementPanelOwner::resetStatistics);
    }
    // Stopped, the sweep on screen; sampling, the last complete one, if any.
    if (!m_session.isSampling() || m_session.completedSweeps() > 0)
        m_figures.statistics.show(measuredFigures());
    // The refresh below shows all there is, so the next frame need not repeat it.
    m_changed = false;
    m_window->refresh();
    showLogState();
    m_entry.show(*m_window);
}
