#include "display/scalelabels.h"

#include "display/graticule.h"
#include "display/numbertext.h"
#include "display/plotsurface.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace {

// Off the rim: the shaded edge pixels (two columns at the left, the top and
// bottom rows) and the row of the picture box's own colour under them stay
// as they are.
constexpr int TopRow = 2;
constexpr int LeftEdgeText = 3;
constexpr int BottomRow = 314;
constexpr int RightColumn = PlotSurface::Width - 4;
// Past the ticks and stubs of the left edge.
constexpr int VoltsColumn = 12;
// From the grid line to its time.
constexpr int TimeGap = 3;
constexpr int LabelPixelSize = 10;

struct TimeUnit
{
    double perMillisecond;
    const char *name;
};

// The unit in which a division, as written to three figures, reads 1 to 999
// where the time per sample allows it.
TimeUnit unitFor(double msPerDivision)
{
    const double shown = measurementFigureText(msPerDivision).toDouble();
    if (shown >= 1000)
        return {0.001, "s"};
    if (shown < 1)
        return {1000, "µs"};
    return {1, "ms"};
}

QString timeIn(double ms, const TimeUnit &unit)
{
    return measurementFigureText(ms * unit.perMillisecond) + QString::fromUtf8(unit.name);
}

constexpr int TextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;

// The size the painter lays the text out in, taller than the font's own
// height where a fallback font (the Chinese) stands higher.
QSize textSize(const QFontMetrics &metrics, const QString &text)
{
    return metrics.boundingRect(QRect(0, 0, 1 << 16, 1 << 10), TextFlags, text).size();
}

QRect textBox(const QFontMetrics &metrics, int x, int top, const QString &text)
{
    return {QPoint(x, top), textSize(metrics, text)};
}

} // namespace

QFont scaleLabelFont(const QFont &windowFont)
{
    QFont font = windowFont;
    font.setPixelSize(LabelPixelSize);
    return font;
}

QString divisionTimeText(double msPerDivision)
{
    return timeIn(msPerDivision, unitFor(msPerDivision));
}

QStringList gridTimes(double msPerDivision)
{
    const TimeUnit unit = unitFor(msPerDivision);
    QStringList times;
    for (int line = 0; line <= int(GraticuleColumns.size()); ++line)
        times << timeIn(line * msPerDivision, unit);
    return times;
}

QStringList gridVolts(double voltsPerDivision)
{
    QStringList volts;
    for (int line = 1; line <= int(GraticuleRows.size()); ++line)
        volts << QString::number(line * voltsPerDivision, 'f', 2) + QLatin1Char('V');
    return volts;
}

QString divisionVoltsText(double voltsPerDivision)
{
    return measurementFigureText(voltsPerDivision) + QLatin1Char('V');
}

QRect legendRect(const QString &legend, LegendPlace place, const QFont &font)
{
    const QSize size = textSize(QFontMetrics(font), legend);
    const int top = BottomRow + 1 - size.height();
    const int left = place == LegendPlace::BottomLeft ? LeftEdgeText : RightColumn + 1 - size.width();
    return {QPoint(left, top), size};
}

QList<DrawnText> drawScaleLabels(QImage &image, const ScaleLabels &labels, LegendPlace place, const QFont &font)
{
    const QFontMetrics metrics(font);
    QList<DrawnText> drawn;
    for (qsizetype i = 0; i < labels.times.size(); ++i) {
        const int x = i == 0 ? LeftEdgeText : GraticuleColumns[std::size_t(i - 1)] + TimeGap;
        drawn.append({labels.times[i], textBox(metrics, x, TopRow, labels.times[i])});
    }
    for (qsizetype i = 0; i < labels.volts.size() && i < qsizetype(GraticuleRows.size()); ++i) {
        // Just above its line.
        const int top = GraticuleRows[std::size_t(i)] - textSize(metrics, labels.volts[i]).height();
        drawn.append({labels.volts[i], textBox(metrics, VoltsColumn, top, labels.volts[i])});
    }
    if (!labels.legend.isEmpty())
        drawn.append({labels.legend, legendRect(labels.legend, place, font)});

    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(QColor::fromRgb(ScaleLabelColour));
    // The rim stays as it is, whatever a text's ink does.
    painter.setClipRect(QRect(QPoint(LeftEdgeText - 1, TopRow - 1), QPoint(RightColumn + 1, BottomRow)));
    for (const DrawnText &text : drawn)
        painter.drawText(text.rect, TextFlags, text.text);
    return drawn;
}
