/*
 * Builds the cursor texts: positions are scaled to milliseconds, samples to volts, and both go
 * through trimmedNumberText(). The inverse of a time difference is first cut to three figures by
 * threeFigureText(), while intervalText() stands apart with its own fixed-decimal form.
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
    const int units = second - first;
    // 1000 over milliseconds gives hertz: 100 units of 0.04 ms are 4 ms, so 250 Hz. Zero units
    // would divide by zero.
    const QString inverse = units == 0 ? QStringLiteral("—")
                                       : threeFigureText(1000 / (std::abs(units) * millisecondsPerUnit));
    return QStringLiteral("Δt=%1ms ΔV=%2V 1/Δt=%3Hz")
            .arg(trimmedNumberText(units * millisecondsPerUnit),
                 trimmedNumberText(fullscale::volts(secondValue - firstValue)), inverse);
}

QString threeFigureText(double value)
{
    // Rounded from the 15 digits the number form keeps, so that 1000 / 3.2
    // (a hair under 312.5 in binary) goes up as its written form does.
    const QString exact = QString::number(value, 'e', 14); // "3.12500000000000e+02"
    const qsizetype e = exact.indexOf(QLatin1Char('e'));
    if (e < 5)
        return trimmedNumberText(value); // not finite
    // For "3.12500000000000e+02" figures is 312 and exponent 2 - 2 = 0; the next digit, 5, raises
    // figures to 313.
    int figures = QStringView(exact).left(1).toInt() * 100 + QStringView(exact).mid(2, 2).toInt();
    int exponent = QStringView(exact).mid(e + 1).toInt() - 2;
    if (exact.at(4) >= QLatin1Char('5'))
        ++figures;
    // A carry past three figures: 999.6 gives 999, then 1000, kept as 100 with exponent 1.
    if (figures == 1000) {
        figures = 100;
        ++exponent;
    }
    return trimmedNumberText(QStringLiteral("%1e%2").arg(figures).arg(exponent).toDouble());
}

QString intervalText(double milliseconds)
{
    QString text = QString::number(milliseconds, 'f', 4);
    // The four fixed decimals guarantee a point, so this stops there and leaves the zeros of "100"
    // alone.
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}
