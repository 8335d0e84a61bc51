#ifndef OVERVIEWPLOT_H
#define OVERVIEWPLOT_H

#include "common/bytecolumns.h"

#include <QImage>
#include <QString>

#include <optional>
#include <vector>

// The overview's picture: a run of samples as the least and greatest of
// each column (a vertical line between them), 0 to 5 V up the side, times
// along the bottom, the screen shown as a band behind, and marks above the
// columns named.
class OverviewPlot
{
public:
    struct Tick
    {
        int column = 0;
        QString text;
    };
    struct Drawing
    {
        std::vector<ColumnEnvelope> envelope; // one a column, from the left
        std::optional<int> bandFirst;         // the columns of the screen shown
        std::optional<int> bandLast;
        std::vector<int> marks;               // columns
        std::vector<Tick> ticks;              // along the time axis
        QString message;                      // over an empty plot
    };

    OverviewPlot(int width, int height);

    void draw(const Drawing &drawing);
    const QImage &picture() const { return m_image; }

    int width() const { return m_image.width(); }
    int height() const { return m_image.height(); }
    // The envelope's columns, and where they lie.
    int columns() const { return m_right - m_left; }
    int left() const { return m_left; }
    int top() const { return m_top; }
    int bottom() const { return m_bottom; }
    // The column under pixel x; none outside the plot.
    std::optional<int> columnAt(int x) const;
    // The picture's row of a sample (0 to 255).
    int rowOf(int sample) const;
    // Where the marks stand: rows above the plot.
    int markTop() const { return m_top - MarkHeight; }

    static constexpr int MarkHeight = 7;

private:
    QImage m_image;
    int m_left = 0;
    int m_right = 0;
    int m_top = 0;
    int m_bottom = 0;
};

#endif // OVERVIEWPLOT_H
