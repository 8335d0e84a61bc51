#ifndef PLOTVIEW_H
#define PLOTVIEW_H

#include <QFrame>

class PlotSurface;

// Shows a PlotSurface inside a sunken 3-D border. The owner draws on the
// surface and then calls showChanges(), at most once per display frame.
class PlotView : public QFrame
{
    Q_OBJECT

public:
    static constexpr int BorderWidth = 2;

    explicit PlotView(PlotSurface &surface, QWidget *parent = nullptr);

    // Repaints the part of the picture drawn since the last call.
    void showChanges();
    // What it shows; what is drawn on it shows at the next showChanges().
    PlotSurface &surface() { return m_surface; }
    const PlotSurface &surface() const { return m_surface; }

    // A short tick at the right edge, over the picture, at this pixel row of
    // the inside (-1: none). It marks the trigger level.
    void setLevelMark(int row);
    int levelMark() const { return m_levelMark; }
    static constexpr int LevelMarkLength = 8;
    // A short tick down from the top edge, over the picture, at this pixel
    // column of the inside (-1: none). It marks where a trigger's crossing
    // is stored.
    void setTriggerMark(int column);
    int triggerMark() const { return m_triggerMark; }
    static constexpr int TriggerMarkLength = LevelMarkLength;

    // The inside as it is shown, for saving and copying: the picture with
    // the level and trigger point ticks, without the focus mark (which marks
    // the keyboard's place, not the signal).
    QImage shownPicture() const;
    // The same ticks over another picture of the inside.
    QImage shownPicture(QImage inside) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QRect levelMarkRect() const;
    QRect triggerMarkRect() const;

    PlotSurface &m_surface;
    int m_levelMark = -1;
    int m_triggerMark = -1;
};

#endif // PLOTVIEW_H
