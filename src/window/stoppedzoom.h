#ifndef STOPPEDZOOM_H
#define STOPPEDZOOM_H

#include <QObject>
#include <QtGlobal>

#include <functional>

class CaptureSession;
class PlotView;
class QKeyEvent;
class QMouseEvent;
class QScrollBar;
class QWheelEvent;

// Zooming and panning a stopped screen from the plot, while not sampling.
// Ctrl+wheel over the plot chooses the next shorter time base (wheel away)
// or the next longer one, as clicking its option does; on a screen looked
// back at (of the history or a recording) the screen is then swept again,
// with no wait for a trigger, from the byte that keeps the byte under the
// mouse under it. Ctrl++ and Ctrl+- do the same around the first cursor,
// which stays on its byte. On such a screen a drag with the middle button
// moves the bytes with the mouse, a whole byte at a time, and Ctrl+Left and
// Ctrl+Right move them a division (an eighth of the span). No screen begins
// before the first byte looked back over, nor ends past the last.
class StoppedZoom : public QObject
{
    Q_OBJECT

public:
    // chooseTimeBase clicks the option of a time base's span.
    StoppedZoom(PlotView &picture, QScrollBar &cursor, CaptureSession &session,
                std::function<void(int span)> chooseTimeBase);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool wheel(QWheelEvent *event);
    bool mouse(QMouseEvent *event);
    bool key(QKeyEvent *event);
    // One time base shorter or longer, keeping the byte at this position of
    // the span (and, asked to, the cursor on it).
    void zoom(bool shorter, double position, bool moveCursor);
    void panBy(qint64 bytes);
    // The byte stored at a position of the screen shown.
    qint64 byteAt(int position) const;
    // A screen from this byte, within the bytes looked back over.
    void showFrom(qint64 firstByte, int span);

    PlotView &m_picture;
    QScrollBar &m_cursor;
    CaptureSession &m_session;
    std::function<void(int)> m_chooseTimeBase;
    int m_wheelAngle = 0; // eighths of a degree not yet taken as a step
    bool m_panning = false;
    double m_panColumn = 0;   // where the drag began
    qint64 m_panFirst = 0;    // the byte at position 0 then
};

#endif // STOPPEDZOOM_H
