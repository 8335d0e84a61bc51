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

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PlotSurface &m_surface;
};

#endif // PLOTVIEW_H
