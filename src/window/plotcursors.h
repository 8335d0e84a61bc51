#ifndef PLOTCURSORS_H
#define PLOTCURSORS_H

#include "display/tracepainter.h"

#include <QAction>
#include <QList>
#include <QObject>
#include <QPointF>

class CaptureSession;
class LivePlot;
class PlotView;
class QScrollBar;

// The cursors under the mouse and the keys on the plot, while not sampling. A click or a drag moves the first cursor by
// setting the scroll bar, which then redraws and writes the readout as for
// its own moves; the cursor follows a drag live. Shift+click, or "第二光标"
// in the plot's menu, places a second cursor, redrawn with the first; while
// it stands, its differences from the first go to the status line. Left and
// Right move the first cursor a position, with Shift a division (an eighth
// of the span), Home and End to the ends; Escape or "清除第二光标" takes the
// second away. Hovering shows the position and sample under the pointer.
class PlotCursors : public QObject
{
    Q_OBJECT

public:
    PlotCursors(PlotView &picture, QScrollBar &scrollBar, const CaptureSession &session, LivePlot &plot);

    // The second cursor's position, or tracepainter::NoCursor.
    int second() const { return m_second; }
    // The plot menu's entries, owned here.
    QList<QAction *> actions() { return {&m_placeSecond, &m_clearSecond}; }

    // The second cursor goes without a redraw (sampling starts, or the time
    // base changes and redraws); true when there was one.
    bool dropSecond();
    // The time per sample or the screen shown changed: the differences and
    // the description are worked out again.
    void valuesChanged();

signals:
    // The differences of the two cursors after one moved, or an empty text
    // once the operator took the second away: for the status line.
    void deltaShown(const QString &text);
    // The differences are now these (empty when the second went by
    // itself): for the status line while it still shows them.
    void deltaChanged(const QString &now);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Drag { None, First, Second };

    bool mouseEvent(QEvent *event);
    bool keyPressed(QEvent *event);
    void showTooltip(QPointF at);
    void moveTo(Drag which, QPointF at);
    void placeSecond(int position);
    void clearSecond();
    void firstMoved();
    int positionAt(QPointF at) const;
    double millisecondsPerUnit() const;
    QString deltaText() const;
    QString tooltipText(QPointF at) const;
    void describe();
    void updateActions();

    PlotView &m_picture;
    QScrollBar &m_scrollBar;
    const CaptureSession &m_session;
    LivePlot &m_plot;
    QAction m_placeSecond;
    QAction m_clearSecond;
    int m_second = tracepainter::NoCursor;
    Drag m_drag = Drag::None;
    QString m_description; // as last given to the plot
};

#endif // PLOTCURSORS_H
