#ifndef FRAMEPACER_H
#define FRAMEPACER_H

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QWidget;

// Gathers a top-level window's repaints to at most one per display frame.
// Every change of a control asks for a repaint of the window; at thousands
// of received notifications a second, Text2 alone would ask that often. A
// request within a frame of the last repaint is held back and sent once the
// frame is over, so nothing changed is left unpainted for longer than that.
class FramePacer : public QObject
{
    Q_OBJECT

public:
    // A 60 Hz frame, rounded up to whole milliseconds.
    static constexpr int FrameIntervalMs = 17;

    explicit FramePacer(QWidget &window);
    ~FramePacer() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sendHeldRequest();

    QWidget &m_window;
    QElapsedTimer m_sinceRepaint;
    QTimer m_heldRequest{this};
    bool m_sending = false;
};

#endif // FRAMEPACER_H
