/*
 * Turns a Measurements result into the lines of text in the measurement box, joined by newlines.
 * The overload taking a session fetches the figures and the scale, passes them to the overload
 * that formats them, then adds which sweep was measured and the sample interval. An optional
 * figure that is absent becomes a caption with the reason in place of a number. Nothing is kept
 * from one call to the next.
 */
#include "window/measurementtext.h"

#include "common/fullscale.h"
#include "display/cursorreadout.h"
#include "display/numbertext.h"
#include "window/captions.h"
#include "window/messagebox.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

QString volts(double value)
{
    return QString::number(fullscale::volts(value), 'f', 2) + QLatin1Char('V');
}

QString milliseconds(double value)
{
    return measurementFigureText(value) + QStringLiteral("ms");
}

QString line(const char *label, const QString &value)
{
    return text(label) + QLatin1Char(' ') + value;
}

QString notMeasured(const char *reason)
{
    return text(caption::NotMeasured).arg(text(reason));
}

// Every line with the same reason: there is nothing to measure.
QString nothingMeasured()
{
    // The captions stand in the same order as in measurementBoxText, so the box keeps its rows
    // when samples come or go; a figure added there needs its caption here too.
    QStringList lines;
    for (const char *label : {caption::Maximum, caption::Minimum, caption::PeakToPeak, caption::Mean,
                              caption::Period, caption::Frequency, caption::DutyCycle, caption::RiseTime,
                              caption::FallTime, caption::Rms})
        lines << line(label, notMeasured(caption::NoSamples));
    return lines.join(QLatin1Char('\n'));
}

} // namespace

QString measurementBoxText(const Measurements &m, double millisecondsPerUnit)
{
    // Without samples the voltages have no meaning, and unlike the timing figures they are not
    // optional, so the count has to be tested first.
    if (m.count == 0)
        return nothingMeasured();
    QStringList lines;
    lines << line(caption::Maximum, volts(m.maximum))
          << line(caption::Minimum, volts(m.minimum))
          << line(caption::PeakToPeak, volts(m.maximum - m.minimum))
          << line(caption::Mean, volts(m.mean));
    if (m.period) {
        // A period of 40 positions at 0.5 ms each is 20 ms, and 1000 / 20 gives 50 Hz. Both lines
        // hang on the one optional, so they are present or absent together.
        const double periodMs = *m.period * millisecondsPerUnit;
        lines << line(caption::Period, milliseconds(periodMs))
              << line(caption::Frequency, measurementFigureText(1000 / periodMs) + QStringLiteral("Hz"));
    } else {
        lines << line(caption::Period, notMeasured(caption::NoWholeCycle))
              << line(caption::Frequency, notMeasured(caption::NoWholeCycle));
    }
    // Each of these is tested for itself, since one edge can be there without the other. The duty
    // cycle is a fraction: 0.25 is handed on as 25.
    lines << line(caption::DutyCycle, m.dutyCycle ? measurementFigureText(*m.dutyCycle * 100) + QLatin1Char('%')
                                                  : notMeasured(caption::NoWholeCycle))
          << line(caption::RiseTime, m.riseTime ? milliseconds(*m.riseTime * millisecondsPerUnit)
                                                : notMeasured(caption::NoRisingEdge))
          << line(caption::FallTime, m.fallTime ? milliseconds(*m.fallTime * millisecondsPerUnit)
                                                : notMeasured(caption::NoFallingEdge))
          << line(caption::Rms, volts(m.rms));
    if (m.cycles > 0)
        lines << text(caption::CyclesMeasured).arg(m.cycles);
    return lines.join(QLatin1Char('\n'));
}

QString measuredLine(CaptureSession::Measured measured, int screen)
{
    switch (measured) {
    case CaptureSession::Measured::LastComplete:
        return text(caption::MeasuredLastComplete);
    case CaptureSession::Measured::OnScreenIncomplete:
        return text(caption::MeasuredOnScreenIncomplete);
    case CaptureSession::Measured::OnScreen:
        return text(caption::MeasuredOnScreen);
    case CaptureSession::Measured::Screen:
        break;
    }
    // Screens count from 0 in the session and from 1 for the reader, so screen 0 is named as 1.
    return text(caption::MeasuredScreen).arg(screen + 1);
}

QString sampleIntervalLine(double sampleIntervalMs)
{
    return line(caption::SampleInterval, intervalText(sampleIntervalMs) + QStringLiteral("ms"));
}

QString measurementBoxText(const CaptureSession &session)
{
    return measurementBoxText(session.measurements(), session.millisecondsPerUnit())
            + QLatin1Char('\n') + measuredLine(session.measuredIs(), session.shownScreen()) + QLatin1Char('\n')
            + sampleIntervalLine(session.sampleIntervalMs());
}
