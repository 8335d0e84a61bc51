#include "window/liveplot.h"

#include "display/cursorreadout.h"
#include "display/numbertext.h"
#include "display/plotsurface.h"
#include "display/plotview.h"
#include "display/tracepainter.h"
#include "window/captions.h"
#include "window/scaletext.h"

#include <QLineEdit>

#include <array>
#include <cmath>

namespace {

// How much later than due the last bytes of a stream may show.
constexpr int FrameSlackMs = 25;

// The last-sample box shows one of only 256 texts.
const QString &sampleText(int value)
{
    static const std::array<QString, 256> texts = [] {
        std::array<QString, 256> t;
        for (int v = 0; v < 256; ++v)
            t[std::size_t(v)] = numberText(v);
        return t;
    }();
    return texts[std::size_t(value)];
}

} // namespace

LivePlot::LivePlot(const CaptureSession &session, PlotSurface &surface, PlotView &view, QLineEdit &lastSampleBox)
    : m_session(session), m_surface(surface), m_view(view), m_lastSampleBox(lastSampleBox)
{
    // What waits was received under the settings before.
    connect(&m_session, &CaptureSession::aboutToChange, this, &LivePlot::publish);
    connect(&m_session, &CaptureSession::settingsChanged, this, &LivePlot::describe);
    connect(&m_session, &CaptureSession::settingsChanged, this, &LivePlot::updateTriggerMark);
    connect(&m_session, &CaptureSession::settingsChanged, this, &LivePlot::relabel);
    m_frameTimer.setSingleShot(true);
    m_sincePublished.start();
    connect(&m_frameTimer, &QTimer::timeout, this, &LivePlot::publish);
    // What the operator types is shaped as usual, until the next number.
    connect(&m_lastSampleBox, &QLineEdit::textEdited, this, [this] {
        if (m_lastSampleBox.font().styleStrategy() & QFont::PreferNoShaping)
            m_lastSampleBox.setFont(QFont());
    });
}

void LivePlot::setBackground(const QImage &background)
{
    m_plainBackground = background;
    m_labelledBackgrounds = {};
    m_surface.setBackground(background);
    m_labelsDrawn.reset();
    relabel();
}

void LivePlot::setLabelsShown(bool shown)
{
    m_labelsShown = shown;
    relabel();
}

void LivePlot::relabel()
{
    // Worked out here, not for every cursor move: laying out text costs
    // more than the cursor's whole redraw. Shown or not, for a picture with
    // labels.
    ScaleLabels labels = scaleLabels(m_session, m_surface.xSpan(), m_surface.ySpan());
    if (!(labels == m_labels))
        m_labelledBackgrounds = {};
    m_labels = std::move(labels);
    m_legendAtLeft = legendRect(m_labels.legend, LegendPlace::BottomLeft, scaleLabelFont(m_view.font()));
    updateLabels();
}

LegendPlace LivePlot::legendPlace() const
{
    return m_cursorColumn >= m_legendAtLeft.left() && m_cursorColumn <= m_legendAtLeft.right()
            ? LegendPlace::BottomRight
            : LegendPlace::BottomLeft;
}

const QImage &LivePlot::labelledBackground(LegendPlace place)
{
    QImage &background = m_labelledBackgrounds[place == LegendPlace::BottomLeft ? 0 : 1];
    if (background.isNull()) {
        background = m_plainBackground.copy();
        drawScaleLabels(background, m_labels, place, scaleLabelFont(m_view.font()));
    }
    return background;
}

void LivePlot::updateLabels()
{
    if (m_plainBackground.isNull())
        return;
    std::optional<std::pair<ScaleLabels, LegendPlace>> wanted;
    if (m_labelsShown)
        wanted.emplace(m_labels, legendPlace());
    // Called for every change of the settings and the cursor: the
    // background is made again only when what it shows changes.
    if (wanted == m_labelsDrawn)
        return;
    m_surface.replaceBackground(wanted ? labelledBackground(wanted->second) : m_plainBackground);
    m_labelsDrawn = std::move(wanted);
    m_view.showChanges();
}

void LivePlot::add(const Sweep::Change &change)
{
    m_frame.add(change);
    schedule();
}

void LivePlot::addShownOnly(quint8 lastSample)
{
    Sweep::Change shownOnly;
    shownOnly.lastSample = lastSample;
    add(shownOnly);
}

void LivePlot::schedule()
{
    const qint64 wait = FrameIntervalMs - m_sincePublished.elapsed();
    if (wait <= 0) {
        // A frame is due: it goes out with these bytes, from idle at once.
        if (!m_frameTimer.isActive() || m_frameTimer.remainingTime() > 0)
            m_frameTimer.start(0);
        return;
    }
    // Not yet. Bytes that come in the meantime bring the frame out once it
    // is due; the timer only catches the end of a stream, a little later,
    // so that it does not wake the program just before the next bytes.
    if (!m_frameTimer.isActive())
        m_frameTimer.start(int(wait) + FrameSlackMs);
}

void LivePlot::publish()
{
    m_frameTimer.stop();
    if (!m_frame.isPending())
        return;
    const int lastSample = m_frame.lastSample();
    const bool clears = m_frame.clears();
    m_frame.paint(m_surface, m_session.live());
    if (clears && m_cursorColumn >= 0) {
        m_cursorColumn = -1;
        updateLabels();
    }
    m_view.showChanges();
    showLastSample(sampleText(lastSample));
    m_sincePublished.start();
    emit published(FrameIntervalMs);
}

void LivePlot::showLastSample(const QString &shown)
{
    // Setting the same text again would lay it out again for nothing.
    if (m_lastSampleBox.text() == shown)
        return;
    // The program's numbers need no text shaping: laid out without it they
    // draw the same pixels for a fraction of the cost, twenty times a second.
    if (!(m_lastSampleBox.font().styleStrategy() & QFont::PreferNoShaping)) {
        QFont numbers; // only the strategy: the rest follows the window's font
        numbers.setStyleStrategy(QFont::PreferNoShaping);
        m_lastSampleBox.setFont(numbers);
    }
    m_lastSampleBox.setText(shown);
}

void LivePlot::rescale()
{
    publish();
    m_surface.setSpans(m_session.shown().xSpan(), m_session.shown().ySpan());
    describe();
    relabel();
}

void LivePlot::setCursorDescription(const QString &text)
{
    m_cursorDescription = text;
    describe();
}

void LivePlot::describe()
{
    // The time base as its caption names it (400 units are "8ms").
    const SweepSettings &settings = m_session.settings();
    const double captionMs = settings.xSpan * DefaultMillisecondsPerUnit / 2;
    QString description = text(caption::PlotDescription)
                                  .arg(QString::number(captionMs), QString::number(settings.xSpan),
                                       QString::number(settings.ySpan), intervalText(m_session.sampleIntervalMs()));
    if (!m_cursorDescription.isEmpty())
        description += text(caption::DescriptionSeparator) + m_cursorDescription;
    m_view.setAccessibleDescription(description);
}

void LivePlot::updateLevelMark()
{
    const SweepSettings &settings = m_session.settings();
    if (settings.trigger == Sweep::Trigger::Free) {
        m_view.setLevelMark(-1);
        return;
    }
    // The level's row in the vertical span in force.
    const int ySpan = settings.ySpan;
    const int row = int(std::lround((ySpan - settings.level) * double(PlotSurface::Height - 1) / ySpan));
    m_view.setLevelMark(row >= 0 && row < PlotSurface::Height ? row : -1);
}

void LivePlot::updateTriggerMark()
{
    const Sweep &shown = m_session.shown();
    const int point = shown.triggerPoint();
    if (point <= 0) {
        m_view.setTriggerMark(-1);
        return;
    }
    // The column the surface draws that position in, under the span in force.
    m_view.setTriggerMark(int(std::lround(point * double(PlotSurface::Width - 1) / shown.xSpan())));
}

void LivePlot::drawCursor(int position, int second)
{
    publish();
    const Sweep &shown = m_session.shown();
    tracepainter::paintCursor(m_surface, position, shown.trace().data(), shown.redrawFrom(), shown.redrawTo(), second);
    // The column the surface drew the line in.
    m_cursorColumn = int(std::lround(position * double(PlotSurface::Width - 1) / m_surface.xSpan()));
    updateLabels();
    m_view.showChanges();
}

void LivePlot::clear()
{
    publish();
    showLastSample(QString());
    m_surface.clear();
    m_cursorColumn = -1;
    updateLabels();
    m_view.showChanges();
}

QImage LivePlot::picture(bool labelled)
{
    publish();
    if (!labelled || m_labelsShown || m_plainBackground.isNull())
        return m_view.shownPicture();
    // The labels under what is drawn, as the screen would show them.
    PlotSurface withLabels = m_surface;
    withLabels.replaceBackground(labelledBackground(legendPlace()));
    return m_view.shownPicture(withLabels.image().copy());
}

void LivePlot::showSweep(const TraceChange &change)
{
    publish();
    const Sweep &shown = m_session.shown();
    m_surface.clear();
    m_cursorColumn = -1;
    tracepainter::paintLive(m_surface, change, shown.trace().data(), shown.xSpan(), shown.ySpan());
    updateLabels();
    m_view.showChanges();
}

void LivePlot::keepAside()
{
    if (m_kept)
        return;
    publish();
    m_kept = m_surface;
    m_keptCursorColumn = m_cursorColumn;
    m_keptLabels = m_labelsDrawn;
}

void LivePlot::bringBack()
{
    if (!m_kept)
        return;
    publish();
    m_surface = *m_kept;
    m_kept.reset();
    m_cursorColumn = m_keptCursorColumn;
    m_surface.setSpans(m_session.shown().xSpan(), m_session.shown().ySpan());
    // The background kept may hold other labels than are wanted now.
    m_labelsDrawn = m_keptLabels;
    relabel();
    // Not drawn through the surface: the whole of it is new.
    m_view.update();
}
