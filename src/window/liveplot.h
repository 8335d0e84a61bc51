#ifndef LIVEPLOT_H
#define LIVEPLOT_H

#include "acquisition/capturesession.h"
#include "display/cursorreadout.h"
#include "display/plotsurface.h"
#include "display/scalelabels.h"
#include "display/tracepainter.h"
#include "window/pendingdrawing.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <array>
#include <optional>

class PlotView;
class QLineEdit;

// The plot and the last-sample box as the operator sees them, and the frame
// clock that brings them up to date.
//
// Received bytes go into the sweep at once; what they changed waits here and
// is drawn at most once per display frame. Every other change of the
// picture (spans, clearing, the cursor) goes through this object too, and
// each first publishes what waits, so the picture is always what drawing
// each byte as it came would have left.
class LivePlot : public QObject
{
    Q_OBJECT

public:
    // The least time between two published frames.
    static constexpr int FrameIntervalMs = 50;

    // It draws the session's sweep on screen; what waits is published before
    // the session's settings change.
    LivePlot(const CaptureSession &session, PlotSurface &surface, PlotView &view, QLineEdit &lastSampleBox);

    // The plot's background without labels: the graticule.
    void setBackground(const QImage &background);
    // The scale written on the plot, under the trace: the grid lines' times
    // and volts and the legend, which stands at the bottom left unless the
    // cursor line is under it, then at the bottom right. They follow the
    // coordinate system, the time per sample and the trigger by themselves.
    // Off, the plot is the plain graticule and what is drawn on it.
    void setLabelsShown(bool shown);

    // What a block of received bytes changed, shown at the next frame.
    void add(const Sweep::Change &change);
    // A byte received while the picture stands still: only the box shows it.
    void addShownOnly(quint8 lastSample);
    bool isPending() const { return m_frame.isPending(); }
    // Draws what waits now, without waiting for the frame.
    void publish();

    // The surface takes the spans of the sweep on screen; until then it
    // keeps its coordinate system.
    void rescale();
    // The trigger level's tick at the plot's edge, for the sweep's trigger.
    void updateLevelMark();
    // The trigger point's tick at the plot's top edge, for the sweep on
    // screen: none free running or at the left edge, which the border hides.
    // It follows the session's settings by itself.
    void updateTriggerMark();
    // The cursor line at this position, and the second cursor's unless it
    // is NoCursor, over the whole stored trace.
    void drawCursor(int position, int second = tracepainter::NoCursor);
    // Where the cursors stand, added to the plot's description (empty: nothing).
    void setCursorDescription(const QString &text);
    // An empty plot and an empty last-sample box.
    void clear();
    // The inside as shown, for saving and copying; labelled: with the
    // scale labels whether or not they are shown.
    QImage picture(bool labelled = false);
    // The sweep on screen drawn afresh, solid on a bare plot, as it came:
    // what its bytes asked to be drawn, read from the sweep as it is now.
    void showSweep(const TraceChange &change);
    // The picture as it is now kept aside (once: while one is kept, a
    // second keeping does nothing), and brought back as it was, under the
    // spans in force.
    void keepAside();
    void bringBack();

signals:
    // A frame was drawn; the next one is due in nextFrameMs, so reading may
    // wait until then.
    void published(int nextFrameMs);

private:
    void schedule();
    void showLastSample(const QString &shown);
    // The time base, ranges, time per sample and cursors, for a screen reader.
    void describe();
    // The labels' texts worked out again, for the settings and the
    // coordinate system now, then the background brought in line.
    void relabel();
    // The legend's place for the cursor line as it is now.
    LegendPlace legendPlace() const;
    // The background with the labels, the legend at that place.
    const QImage &labelledBackground(LegendPlace place);
    // The background brought in line with the labels' state.
    void updateLabels();

    const CaptureSession &m_session;
    PlotSurface &m_surface;
    PlotView &m_view;
    QLineEdit &m_lastSampleBox;
    PendingDrawing m_frame;
    QString m_cursorDescription;
    std::optional<PlotSurface> m_kept;
    QImage m_plainBackground;
    bool m_labelsShown = false;
    ScaleLabels m_labels; // as the settings make them now
    QRect m_legendAtLeft; // where the legend stands unless the cursor is under it
    // The backgrounds with m_labels, the legend left and right, made when
    // first needed: the legend moves with every other cursor move.
    std::array<QImage, 2> m_labelledBackgrounds;
    // What the background holds now: no labels, or these at this place.
    std::optional<std::pair<ScaleLabels, LegendPlace>> m_labelsDrawn;
    // The column of the cursor line on the picture, -1 while none is drawn.
    int m_cursorColumn = -1;
    int m_keptCursorColumn = -1;
    std::optional<std::pair<ScaleLabels, LegendPlace>> m_keptLabels;
    QTimer m_frameTimer;
    QElapsedTimer m_sincePublished;
};

#endif // LIVEPLOT_H
