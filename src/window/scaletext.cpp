/*
 * Turns the spans in plot units and the session's timing into grid labels and a one-line legend.
 * scaleLabels() derives the time and volts per division once and uses them for both, so the legend
 * agrees with the grid, and triggerText() supplies the legend's last part.
 */
#include "window/scaletext.h"

#include "common/fullscale.h"
#include "display/graticule.h"
#include "display/numbertext.h"
#include "window/captions.h"

namespace {

QString triggerText(const CaptureSession &session)
{
    const SweepSettings &s = session.settings();
    // A free run waits for no crossing, so neither edge nor level is named.
    if (s.trigger == Sweep::Trigger::Free)
        return text(caption::FreeRun);
    const QString level = QString::number(session.triggerVolts(), 'f', 2) + QLatin1Char('V');
    QString edge = text(s.edge == Sweep::Trigger::Falling ? caption::LegendFalling : caption::LegendRising).arg(level);
    // At the left edge the crossing is where the time starts: nothing to add.
    if (s.position == SweepSettings::TriggerPosition::Quarter)
        edge += QLatin1Char(' ') + QLatin1String(caption::TriggerAtQuarter);
    else if (s.position == SweepSettings::TriggerPosition::Centre)
        edge += QLatin1Char(' ') + text(caption::LegendAtCentre);
    // Auto wraps the finished edge text, position included, in its own caption.
    return s.trigger == Sweep::Trigger::Auto ? text(caption::LegendAuto).arg(edge) : edge;
}

} // namespace

ScaleLabels scaleLabels(const CaptureSession &session, int xSpan, int ySpan)
{
    // Were there 10 divisions, 250 units at 0.52 ms each would span 130 ms, giving 13 ms per
    // division.
    const double msPerDivision = xSpan * session.millisecondsPerUnit() / GraticuleDivisions;
    const double voltsPerDivision = fullscale::volts(ySpan) / GraticuleDivisions;
    ScaleLabels labels;
    labels.times = gridTimes(msPerDivision);
    labels.volts = gridVolts(voltsPerDivision);
    labels.legend = text(caption::ScaleLegend)
                            .arg(divisionTimeText(msPerDivision), divisionVoltsText(voltsPerDivision),
                                 measurementFigureText(session.sampleIntervalMs()) + QStringLiteral("ms"),
                                 triggerText(session));
    return labels;
}
