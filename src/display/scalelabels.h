#ifndef SCALELABELS_H
#define SCALELABELS_H

#include <QFont>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

// The scale written on the plot: the time at the left edge and at each
// vertical grid line along the top, the volts at each horizontal grid line
// at the left, and a one-line legend along the bottom. They are drawn into
// the plot's background, over the graticule and under every trace, so that
// drawing the trace and clearing it cost what they cost without them.
struct ScaleLabels
{
    QStringList times; // the left edge, then each vertical grid line, left to right
    QStringList volts; // each horizontal grid line, bottom to top
    QString legend;
};

inline bool operator==(const ScaleLabels &a, const ScaleLabels &b)
{
    return a.times == b.times && a.volts == b.volts && a.legend == b.legend;
}

// Where the legend stands: at the bottom left unless the cursor is under it.
enum class LegendPlace { BottomLeft, BottomRight };

// A text as drawn and the box it was laid out in, in pixels of the image.
struct DrawnText
{
    QString text;
    QRect rect;
};

// The labels' colour: pale yellow, no channel at 0 or 255, so that neither
// it nor its blends with the graticule are ever one of the trace's or the
// cursors' colours (display/tracepainter.h). A pixel of the picture that
// differs from its background is then always drawing.
inline constexpr QRgb ScaleLabelColour = 0xFFE6E6AA;

// The font the labels are drawn in: the window's, at a small fixed pixel
// size.
QFont scaleLabelFont(const QFont &windowFont);

// A time per division in the unit that makes it read 1 to 999 (µs, ms or
// s), to three figures as the measurement box writes them; and the times of
// the left edge and each of the 7 vertical grid lines in that same unit,
// the unit after each ("0.00ms", "13.0ms", ...).
QString divisionTimeText(double msPerDivision);
QStringList gridTimes(double msPerDivision);
// The volts of the 7 horizontal grid lines, bottom to top, to two decimals
// ("0.61V", ...), and a volts per division to three figures ("0.613V").
QStringList gridVolts(double voltsPerDivision);
QString divisionVoltsText(double voltsPerDivision);

// Draws the labels onto image (the plot's drawable size) in font and
// returns each text with its box, times first, then volts, then the legend.
QList<DrawnText> drawScaleLabels(QImage &image, const ScaleLabels &labels, LegendPlace place, const QFont &font);
// The legend's box at that place, as drawScaleLabels() lays it out.
QRect legendRect(const QString &legend, LegendPlace place, const QFont &font);

#endif // SCALELABELS_H
