#ifndef FREQUENCYPLOT_H
#define FREQUENCYPLOT_H

#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QRect>
#include <QString>

#include <optional>
#include <vector>

// The spectrum window's picture: levels in dBV against frequency, from 0 to
// half the sample rate, over a grid with labelled ticks, and a cursor line.
//
// The grid, its labels and titles are drawn once into an image of their own
// for each frequency axis; a drawing keeps only the curve's points, laid
// over that image when painted. Sweep after sweep only the curve costs.
class SpectrumPlot
{
public:
    // The window's texts, which this layer does not know.
    struct Labels
    {
        QString frequency;
        QString level;
    };

    // The level axis: the loudest a 0 to 5 V signal can be (a full square's
    // fundamental, +7 dBV) down to well below an 8-bit sample's step.
    static constexpr double TopDbv = 10;
    static constexpr double BottomDbv = -90;

    SpectrumPlot(int width, int height, Labels labels);

    // Levels of the bins binHz apart, the first at binHz; the axis runs to
    // topHz.
    void draw(const std::vector<double> &dbv, double binHz, double topHz);
    // No curve: the message in the middle of an empty grid.
    void drawMessage(const QString &message);

    // The picture at (0, 0), with a cursor line at column x when one is
    // given.
    void paint(QPainter &p, std::optional<int> cursorX = std::nullopt) const;
    // The same, as an image of its own.
    QImage picture(std::optional<int> cursorX = std::nullopt) const;
    // The bin under column x, none outside the curve's area.
    std::optional<int> binAt(int x) const;

    // Where the curve, the message and the cursor line go.
    QRect curveArea() const;
    // The part of the picture the drawing since the last call changed: the
    // curve's area, all of it when the axis changed; empty when none.
    QRect takeChangedRect();

    int width() const { return m_axes.width(); }
    int height() const { return m_axes.height(); }

private:
    // The grid for this axis, unless it is the one drawn last.
    void drawAxes(double topHz);
    void drawGrid(QPainter &p) const;
    void drawTickLabels(QPainter &p) const;
    void drawTitles(QPainter &p) const;
    double xOf(double hz) const;
    double yOf(double dbv) const;

    QImage m_axes; // the grid, labels and titles alone
    double m_axesTopHz = 0; // the axis m_axes was drawn for, 0 before the first
    std::vector<int> m_columns; // each bin's column on the axis of m_columnsTopHz
    double m_columnsTopHz = 0;
    QPolygonF m_curve;
    QRect m_changed;
    QString m_message;
    Labels m_labels;
    int m_left = 0;
    int m_right = 0;
    int m_top = 0;
    int m_bottom = 0;
    double m_topHz = 1;
    double m_binHz = 0;
    int m_bins = 0;
};

// Frequency ticks 1, 2 or 5 times a power of ten apart, at most about this
// many across the axis.
double frequencyTickStep(double topHz, int ticks = 8);

#endif // FREQUENCYPLOT_H
