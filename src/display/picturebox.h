#ifndef PICTUREBOX_H
#define PICTUREBOX_H

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRect>

#include <array>
#include <functional>

// The plot area's drawing surface: immediate-mode drawing in a user
// coordinate system onto a persistent image that sits over a background.
// Colours are 0x00BBGGRR values. Everything outside the drawable area is
// clipped.
class PictureBox
{
public:
    static constexpr int Width = 397;  // drawable inside, in pixels
    static constexpr int Height = 317;

    enum DrawStyleValue { Solid = 0, Dash = 1 };

    // The background is shown where nothing is drawn; it is cropped or
    // padded with black to the drawable size.
    explicit PictureBox(const QImage &background = QImage());

    void setBackground(const QImage &background);

    // Left edge x1, top edge y1, right edge x2, bottom edge y2.
    void scale(int x1, int y1, int x2, int y2);
    // Erases all drawing and puts the pen at (0, 0).
    void cls();
    // One pixel in the foreground colour; the pen moves there.
    void pSet(float x, float y);
    // From the pen to (x, y); the pen moves there.
    void line(float x, float y, quint32 colour);
    // From (x1, y1) to (x2, y2); the pen moves to (x2, y2).
    void line(float x1, float y1, float x2, float y2, quint32 colour);
    // From the pen through each point in turn: the same pixels, pen and dash
    // phase as one line(x, y, colour) per point, with one change reported. A
    // solid one-pixel trace is gathered into one vertical run per column, so
    // each pixel is written once however often the trace crosses it.
    void polyline(const QPoint *points, qsizetype count, quint32 colour);

    int drawStyle() const { return m_drawStyle; }
    void setDrawStyle(int style);
    int drawWidth() const { return m_drawWidth; }
    void setDrawWidth(int width);
    quint32 foreColor() const { return m_foreColor; }
    void setForeColor(quint32 colour) { m_foreColor = colour; }

    QPointF pen() const { return {m_penX, m_penY}; }

    // Background plus everything drawn since the last clear.
    const QImage &image() const { return m_canvas; }

    // The part of the image changed since the last call (empty when none),
    // so that a view repaints only that.
    QRect takeChangedRect();

    // Called after every change of the image, so a view can schedule a repaint.
    void setChangedHandler(std::function<void()> handler) { m_changed = std::move(handler); }

    static QRgb toRgb(quint32 bgr);

private:
    struct PixelPoint { int x; int y; };

    PixelPoint toPixel(float x, float y) const;
    int advanceDashPhase(PixelPoint from, PixelPoint to);
    void drawSegment(PixelPoint from, PixelPoint to, QRgb colour, bool continuePattern);
    void drawSolidTrace(PixelPoint from, const QPoint *points, qsizetype count, QRgb colour);
    void plot(QRgb *canvas, int x, int y, QRgb colour) const;
    void markDirty(int x0, int y0, int x1, int y1);
    void notify() const;

    QImage m_background;
    QImage m_canvas;

    double m_scaleLeft = 0;
    double m_scaleTop = 0;
    double m_scaleWidth = Width - 1;
    double m_scaleHeight = Height - 1;
    double m_xFactor = 1;
    double m_yFactor = 1;

    float m_penX = 0;
    float m_penY = 0;
    int m_drawStyle = Solid;
    int m_drawWidth = 1;
    quint32 m_foreColor = 0; // black, the default text colour
    int m_dashPhase = 0;     // carried from one line to the next while the pen continues

    // Rows touched in each column since the last clear, so that a clear only
    // restores what was drawn.
    std::array<qint16, Width> m_dirtyTop{};
    std::array<qint16, Width> m_dirtyBottom{};
    int m_dirtyLeft = Width;
    int m_dirtyRight = -1;
    QRect m_changedRect; // for takeChangedRect()

    std::function<void()> m_changed;
};

#endif // PICTUREBOX_H
