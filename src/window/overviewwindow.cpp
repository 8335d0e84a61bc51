/*
 * Draws a long run of bytes as one minimum and maximum per pixel column, and lets the mouse choose
 * the part shown and the screen browsed. Session signals and timers lead to refresh(), which picks
 * the byte source, feeds the index for a short slice and draws; mouse events go from the view to
 * the window, which changes the range and draws again. The range is either everything (m_all) or
 * the half-open span from m_first to m_last, and clampView() fits it to the bytes still held
 * before each drawing. The owner creates the window on first opening and keeps the marks until
 * then.
 */
#include "window/overviewwindow.h"

#include "common/fullscale.h"
#include "window/captions.h"
#include "window/picturetext.h"

#include <QContextMenuEvent>
#include <QDateTime>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Wide enough for ten minutes at a glance, beside an 800-pixel main window
// on a wide screen (or over it on a small one, as the spectrum's).
constexpr int PlotWidth = 640;
constexpr int PlotHeight = 240;
// The index takes this much at a time between looks at the clock.
constexpr qint64 IndexStepBytes = 1 << 20;
// A label about this far apart along the time axis.
constexpr int TickSpacing = 110;
// The history's times to the millisecond once the view spans less than this.
constexpr qint64 PreciseSpanMs = 30000;

} // namespace

OverviewView::OverviewView(OverviewWindow &window, const OverviewPlot &plot)
    : QWidget(&window), m_window(window), m_plot(plot)
{
    // The widget is exactly as large as the picture, so a mouse x is a picture x with no scaling.
    setFixedSize(plot.width(), plot.height());
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::CrossCursor);
}

void OverviewView::paintEvent(QPaintEvent *)
{
    // Only copies the finished picture; OverviewWindow::draw() makes it and then asks for this
    // repaint.
    QPainter(this).drawImage(0, 0, m_plot.picture());
}

void OverviewView::mousePressEvent(QMouseEvent *event)
{
    const int x = int(event->position().x());
    // A press outside the columns yields no column and does nothing, whereas a drag that runs
    // outside is held to the nearest column.
    if (event->button() == Qt::LeftButton) {
        if (const std::optional<int> column = m_plot.columnAt(x))
            m_window.showScreenAt(*column);
    } else if (event->button() == Qt::MiddleButton) {
        m_panFrom = x;
    } else {
        QWidget::mousePressEvent(event);
    }
}

void OverviewView::mouseMoveEvent(QMouseEvent *event)
{
    const int x = int(event->position().x());
    if (m_panFrom && (event->buttons() & Qt::MiddleButton)) {
        // The bytes follow the mouse: dragged right, earlier ones come in.
        m_window.pan(*m_panFrom - x);
        // Moved on with each event so that only the new distance counts: going from 100 to 90 to
        // 85 pans by 10 columns and then by 5.
        m_panFrom = x;
    } else if (event->buttons() & Qt::LeftButton) {
        // Leaving the plot sideways during a drag goes on showing the first or last column.
        const int column = std::clamp(x - m_plot.left(), 0, m_plot.columns() - 1);
        m_window.showScreenAt(column);
    }
}

void OverviewView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::MiddleButton)
        m_panFrom.reset();
    QWidget::mouseReleaseEvent(event);
}

void OverviewView::wheelEvent(QWheelEvent *event)
{
    // A notch (120 eighths of a degree) a step; away from the user zooms in.
    m_wheelLeft += event->angleDelta().y();
    // The division rounds toward zero, so the remainder keeps its sign: 180 gives one step with 60
    // left, -180 gives minus one with -60 left. A fine wheel sending 40 at a time makes a step on
    // its third event.
    const int steps = m_wheelLeft / 120;
    m_wheelLeft -= steps * 120;
    const int x = std::clamp(int(event->position().x()) - m_plot.left(), 0, m_plot.columns() - 1);
    if (steps != 0)
        m_window.zoom(x, steps);
    event->accept();
}

OverviewWindow::OverviewWindow(QWidget &mainWindow, SettingsStore &settings, CaptureSession &session)
    : QWidget(&mainWindow, Qt::Window),
      m_session(session),
      m_plot(PlotWidth, PlotHeight),
      m_view(*this, m_plot),
      m_saving(*this, settings, [this] { return picture(); }, [this] { return csv(); })
{
    setWindowTitle(text(caption::OverviewTitle));
    m_layout.addWidget(&m_view);
    // The window takes its size from the fixed-size view and cannot be resized, so the number of
    // columns stays the same.
    m_layout.setSizeConstraint(QLayout::SetFixedSize);
    m_view.setAccessibleName(text(caption::OverviewName));
    m_showAll.setText(text(caption::OverviewShowAll));
    m_showAll.setShortcut(QKeySequence(Qt::Key_Home));
    m_showAll.setShortcutContext(Qt::WindowShortcut);
    // The shortcut works only once the action belongs to a widget; without this, Home would do
    // nothing.
    addAction(&m_showAll);
    connect(&m_showAll, &QAction::triggered, this, &OverviewWindow::showAll);
    m_build.setSingleShot(true);
    // An interval of zero fires when the event loop has dealt with waiting events, so input gets
    // its turn between slices. It is single-shot because indexSlice() starts it again while work
    // remains.
    m_build.setInterval(0);
    connect(&m_build, &QTimer::timeout, this, &OverviewWindow::buildSlice);
    m_follow.setInterval(FollowIntervalMs);
    connect(&m_follow, &QTimer::timeout, this, &OverviewWindow::refresh);
    connect(&m_session, &CaptureSession::screenChanged, this, &OverviewWindow::refresh);
    // Settings change the width of the band but not the bytes, so drawing is enough here; a
    // changed screen may mean another source and needs the full refresh.
    connect(&m_session, &CaptureSession::settingsChanged, this, &OverviewWindow::draw);
    connect(&m_session, &CaptureSession::samplingChanged, this, &OverviewWindow::samplingChanged);
    // Sampling may already be running when the window is made, and no signal would then start the
    // timer.
    if (m_session.isSampling())
        m_follow.start();
    refresh();
}

void OverviewWindow::samplingChanged(bool sampling)
{
    if (sampling)
        m_follow.start();
    else
        m_follow.stop();
    // Also after stopping, so that the bytes since the last tick are still taken in.
    refresh();
}

void OverviewWindow::followSource()
{
    const ByteSource &source = m_session.browsedBytes();
    const RecordingFile *recording = m_session.openedRecording();
    if (m_index && &source == m_source && recording == m_recording)
        return;
    // Another recording, or back to the history: a new index, all of it shown.
    m_source = &source;
    // The old range needs no reset because m_all overrides it, but the marks are offsets into the
    // former source and would point at unrelated bytes.
    m_recording = recording;
    m_index = std::make_unique<EnvelopeIndex>(recording ? recording->end() : m_session.history().capacity());
    m_all = true;
    m_marks.clear();
}

bool OverviewWindow::isIndexComplete() const
{
    return m_index && m_source && m_index->isComplete(*m_source);
}

void OverviewWindow::refresh()
{
    // Comes before the visibility test so that m_source and m_recording follow the session even
    // while the window is closed.
    followSource();
    // Closed, it costs the main window nothing; shown again, it catches up.
    if (!isVisible())
        return;
    // What came since is taken now, as far as a slice goes; the rest later.
    indexSlice();
    draw();
}

void OverviewWindow::indexSlice()
{
    QElapsedTimer clock;
    clock.start();
    // At least one step is taken however slow it is, so the index always gets a turn. The clock is
    // read only between steps, so a slice can overrun its 20 ms by the length of one step.
    while (!m_index->update(*m_source, IndexStepBytes) && clock.elapsed() < BuildSliceMs) {
    }
    if (!isIndexComplete())
        m_build.start();
}

void OverviewWindow::buildSlice()
{
    // The window may have been closed after the timer was started. Building then rests until
    // showEvent() refreshes.
    if (!m_index || !isVisible())
        return;
    indexSlice();
    // Drawn once built; the columns known so far show at about the follow rate.
    if (isIndexComplete() || !m_sinceDraw.isValid() || m_sinceDraw.elapsed() >= FollowIntervalMs)
        draw();
}

// For an xSpan of 640 this is 320 bytes. The minimum of 1 keeps the band and the narrowest zoom
// from being empty.
qint64 OverviewWindow::screenBytes() const
{
    // The sweep stores a byte every second position.
    return std::max(1, m_session.settings().xSpan / 2);
}

void OverviewWindow::clampView()
{
    if (!m_source)
        return;
    const qint64 begin = m_source->begin();
    const qint64 end = m_source->end();
    const qint64 span = m_last - m_first;
    // A view at least as wide as the source, or an empty one, turns into showing everything. Past
    // this point the span is smaller than the source, so moving it to one end cannot push it over
    // the other.
    if (m_all || span >= end - begin || span <= 0) {
        m_all = true;
        return;
    }
    // The history let go of the bytes shown: the view keeps its width.
    if (m_first < begin) {
        // With bytes 1000 to 5000 held, a view of 800 to 1300 becomes 1000 to 1500.
        m_first = begin;
        m_last = begin + span;
    }
    if (m_last > end) {
        m_last = end;
        m_first = end - span;
    }
}

ByteColumns OverviewWindow::shownColumns() const
{
    ByteColumns columns;
    columns.count = m_plot.columns();
    if (!m_source || m_source->end() <= m_source->begin()) {
        // An empty source still gets a span of one byte, so callers have a range that is not
        // empty.
        columns.first = 0;
        columns.last = 1;
        return columns;
    }
    if (m_all) {
        columns.first = m_source->begin();
        columns.last = m_source->end();
    } else {
        // The history can move on between drawings, and this const method cannot correct the view,
        // so it cuts the range to what is held and falls back to everything if nothing of it
        // remains.
        columns.first = std::max(m_first, m_source->begin());
        columns.last = std::min(m_last, m_source->end());
        if (columns.last <= columns.first) {
            columns.first = m_source->begin();
            columns.last = m_source->end();
        }
    }
    return columns;
}

void OverviewWindow::showAll()
{
    m_all = true;
    draw();
}

void OverviewWindow::zoom(int x, int steps)
{
    if (!m_source || m_source->end() <= m_source->begin())
        return;
    const ByteColumns now = shownColumns();
    // If byte 2000 lies under column 150 of 600 and the span goes from 4000 to 2000, the view will
    // begin at 2000 - 2000 * 150 / 600 = 1500.
    const qint64 under = now.start(x);
    const qint64 total = m_source->end() - m_source->begin();
    const double factor = std::pow(2.0, -steps);
    // The inner minimum matters when less than a screen is held: std::clamp requires its lower
    // bound not to exceed the upper one.
    const qint64 span = std::clamp(qint64(std::llround(double(now.span()) * factor)), std::min(screenBytes(), total), total);
    if (span >= total) {
        showAll();
        return;
    }
    // The byte under the mouse begins the same column after.
    m_first = under - span * x / now.count;
    m_last = m_first + span;
    m_all = false;
    // Near either end this shifts the view to stay within the source, and the byte then moves away
    // from the mouse.
    clampView();
    draw();
}

void OverviewWindow::pan(int columns)
{
    if (m_all || !m_source)
        return;
    const ByteColumns now = shownColumns();
    // With 6000 bytes over 600 columns, 10 columns are 100 bytes. Both ends move alike, and
    // clampView() stops them at the source's edge without narrowing the view.
    const qint64 bytes = now.span() * columns / now.count;
    m_first = now.first + bytes;
    m_last = now.last + bytes;
    clampView();
    draw();
}

void OverviewWindow::showScreenAt(int x)
{
    if (!m_source || m_source->end() <= m_source->begin())
        return;
    const ByteColumns columns = shownColumns();
    // The end is exclusive, so the last byte that can be asked for is one before it.
    m_session.showScreenHolding(std::clamp(columns.start(x), m_source->begin(), m_source->end() - 1));
}

void OverviewWindow::setMarks(std::vector<qint64> offsets)
{
    m_marks = std::move(offsets);
    draw();
}

QString OverviewWindow::timeAt(qint64 byte, bool precise) const
{
    if (m_recording) {
        // Byte 3000 at 0.5 ms per sample is 1.5 seconds, written "1.500" when precise and "1.5"
        // otherwise.
        const double seconds = double(byte) * m_session.sampleIntervalMs() / 1000;
        return QString::number(seconds, 'f', precise ? 3 : 1);
    }
    const qint64 arrived = m_session.history().arrivalOf(byte);
    // A negative arrival means there is no time to show; the tick then stays without a label.
    if (arrived < 0)
        return {};
    return QDateTime::fromMSecsSinceEpoch(arrived).toString(precise ? QStringLiteral("HH:mm:ss.zzz")
                                                                     : QStringLiteral("HH:mm:ss"));
}

std::vector<OverviewPlot::Tick> OverviewWindow::ticks(const ByteColumns &columns) const
{
    std::vector<OverviewPlot::Tick> ticks;
    // 600 columns make 5 intervals and so 6 ticks; a plot narrower than the spacing still gets one
    // at each end.
    const int count = std::max(1, columns.count / TickSpacing);
    bool precise = false;
    if (m_recording) {
        // Tenths of a second unless the view spans less than ten seconds.
        precise = double(columns.span()) * m_session.sampleIntervalMs() < 10000;
    } else {
        const History &history = m_session.history();
        precise = history.arrivalOf(columns.last - 1) - history.arrivalOf(columns.first) < PreciseSpanMs;
    }
    for (int i = 0; i <= count; ++i) {
        // Scaled by the last column's index so that the last tick falls inside the plot: for 600
        // columns they stand at 0, 119, 239, 359, 479 and 599.
        const int x = i * (columns.count - 1) / count;
        QString label = timeAt(columns.start(x), precise);
        if (m_recording && !label.isEmpty())
            label += QStringLiteral(" s");
        ticks.push_back({x, label});
    }
    return ticks;
}

void OverviewWindow::draw()
{
    if (!m_index)
        return;
    // Restarted by every drawing, whatever asked for it, so that buildSlice() does not draw again
    // too soon.
    m_sinceDraw.start();
    clampView();
    OverviewPlot::Drawing drawing;
    m_envelope.clear();
    // The envelope was cleared just above, so an export from here holds only the header line.
    if (m_source->end() <= m_source->begin()) {
        drawing.message = text(caption::OverviewEmpty);
        m_plot.draw(drawing);
        m_view.update();
        return;
    }
    const ByteColumns columns = shownColumns();
    m_envelope.resize(std::size_t(columns.count));
    for (int x = 0; x < columns.count; ++x) {
        if (const std::optional<EnvelopeIndex::Range> r = m_index->envelope(*m_source, columns.start(x), columns.stop(x)))
            m_envelope[std::size_t(x)] = {r->min, r->max};
    }
    drawing.envelope = m_envelope;
    // The screen shown; the live one is the history's last.
    qint64 bandFirst = m_session.shownFirstByte();
    if (!m_session.isBrowsing())
        bandFirst = m_source->end() - screenBytes();
    // The last byte is inclusive, hence the minus one. A band partly in view is cut to the first
    // or last column, and one wholly outside is left out.
    const qint64 bandLast = bandFirst + screenBytes() - 1;
    if (bandLast >= columns.first && bandFirst < columns.last) {
        drawing.bandFirst = std::max(columns.columnOf(bandFirst), 0);
        drawing.bandLast = std::min(columns.columnOf(bandLast), columns.count - 1);
    }
    for (qint64 offset : m_marks)
        if (offset >= columns.first && offset < columns.last)
            drawing.marks.push_back(columns.columnOf(offset));
    drawing.ticks = ticks(columns);
    m_plot.draw(drawing);
    m_view.update();
}

QImage OverviewWindow::picture() const
{
    return describedPicture(m_plot.picture(), m_session);
}

QByteArray OverviewWindow::csv() const
{
    QByteArray out("time,min_v,max_v\n");
    const ByteColumns columns = shownColumns();
    for (std::size_t x = 0; x < m_envelope.size(); ++x) {
        const ColumnEnvelope &c = m_envelope[x];
        if (c.isEmpty())
            continue;
        out += timeAt(columns.start(int(x)), true).toUtf8() + ','
                + QByteArray::number(fullscale::volts(c.min), 'f', 3) + ','
                + QByteArray::number(fullscale::volts(c.max), 'f', 3) + '\n';
    }
    return out;
}

void OverviewWindow::contextMenuEvent(QContextMenuEvent *event)
{
    showSideMenu(*this, {{&m_showAll}, m_saving.actions()}, event->globalPos());
}

void OverviewWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // While the window was hidden refresh() stopped before indexing, so this call takes in what
    // arrived and draws it.
    refresh();
}

OverviewWindowOwner::OverviewWindowOwner(QWidget &mainWindow, SettingsStore &settings, CaptureSession &session)
    : m_mainWindow(mainWindow),
      m_settings(settings),
      m_session(session),
      m_entry(mainWindow, caption::OverviewEntry, QKeySequence(Qt::CTRL | Qt::Key_H))
{
    connect(&m_entry.action(), &QAction::triggered, this, &OverviewWindowOwner::open);
}

OverviewWindowOwner::~OverviewWindowOwner() = default;

void OverviewWindowOwner::open()
{
    if (!m_window) {
        m_window = std::make_unique<OverviewWindow>(m_mainWindow, m_settings, m_session);
        // Has to follow the construction, because the constructor's refresh sets up the source and
        // clears the marks.
        m_window->setMarks(m_marks);
    }
    m_entry.show(*m_window);
}

void OverviewWindowOwner::setMarks(std::vector<qint64> offsets)
{
    // Copied before the move below, which may leave offsets empty; the owner's copy serves a
    // window opened later.
    m_marks = offsets;
    if (m_window)
        m_window->setMarks(std::move(offsets));
}
