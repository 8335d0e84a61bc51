/*
 * Turns a plot position and a sample value, or the difference between two of each, into text for
 * display.
 */
#include "display/cursorreadout.h"

#include "common/fullscale.h"
#include "display/numbertext.h"

#include <cstdlib>

QString readoutTime(int v, double millisecondsPerUnit)
{
    return trimmedNumberText(v * millisecondsPerUnit);
}

QString readoutVolts(int value)
{
    return trimmedNumberText(fullscale::volts(value));
}

QString cursorReadout(int v, int value, double millisecondsPerUnit)
{
    return readoutTime(v, millisecondsPerUnit) + QLatin1String("ms,") + readoutVolts(value) + QLatin1Char('V');
}

QString cursorDelta(int first, int firstValue, int second, int secondValue, double millisecondsPerUnit)
{
    // In the measurement box's form, which fits the status line whatever
    // the time per sample; the readout keeps the fifteen digits.
    const int units = second - first;
    // Two cursors at one position would divide by zero, so they get a dash. Otherwise 1000 over
    // milliseconds gives hertz: 63 units of 0.5 ms are 31.5 ms, hence 31.7.
    const QString inverse = units == 0 ? QStringLiteral("—")
                                       : measurementFigureText(1000 / (std::abs(units) * millisecondsPerUnit));
    return QStringLiteral("Δt=%1ms ΔV=%2V 1/Δt=%3Hz")
            .arg(measurementFigureText(units * millisecondsPerUnit),
                 QString::number(fullscale::volts(secondValue - firstValue), 'f', 2), inverse);
}

QString intervalText(double milliseconds)
{
    QString text = QString::number(milliseconds, 'f', 4);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    // The point stopped the loop above, so the zeros of a whole number survive: "10.0000" becomes
    // "10." and then "10".
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}
