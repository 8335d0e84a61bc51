#include "display/numbertext.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int SignificantDigits = 15;

QString exponentForm(const QString &digits, int exponent)
{
    QString text = digits.left(1);
    if (digits.size() > 1)
        text += QLatin1Char('.') + digits.mid(1);
    text += QLatin1Char('E');
    text += QLatin1Char(exponent < 0 ? '-' : '+');
    text += QString::number(std::abs(exponent)).rightJustified(2, QLatin1Char('0'));
    return text;
}

// The magnitude without its sign.
QString magnitudeText(double magnitude)
{
    // QString::number is locale-independent; 'e' with 14 decimals gives the
    // value rounded to 15 significant digits as d.dddddddddddddde[+-]XX.
    const QString e = QString::number(magnitude, 'e', SignificantDigits - 1);
    const qsizetype ePos = e.indexOf(QLatin1Char('e'));
    QString digits = e.left(ePos);
    digits.remove(QLatin1Char('.'));
    const int exponent = e.mid(ePos + 1).toInt();
    while (digits.size() > 1 && digits.endsWith(QLatin1Char('0')))
        digits.chop(1);

    if (exponent >= SignificantDigits)
        return exponentForm(digits, exponent);
    if (exponent >= 0) {
        const int integerDigits = exponent + 1;
        if (digits.size() <= integerDigits)
            return digits.leftJustified(integerDigits, QLatin1Char('0'));
        return digits.left(integerDigits) + QLatin1Char('.') + digits.mid(integerDigits);
    }
    // Below 1: zeros between the point and the first significant digit count
    // towards the 15 digits the plain form may have after the point.
    const QString fraction = QString(-exponent - 1, QLatin1Char('0')) + digits;
    if (fraction.size() > SignificantDigits)
        return exponentForm(digits, exponent);
    return QStringLiteral(".") + fraction;
}

} // namespace

QString numberText(double value)
{
    if (value == 0)
        return QStringLiteral(" 0");
    if (!std::isfinite(value))
        return QStringLiteral(" ") + QString::number(value);
    return QString(QLatin1Char(value < 0 ? '-' : ' ')) + magnitudeText(std::fabs(value));
}

QString trimmedNumberText(double value)
{
    QString text = numberText(value);
    if (text.startsWith(QLatin1Char(' ')))
        text.remove(0, 1);
    return text;
}

QString measurementFigureText(double value)
{
    if (value == 0)
        return QStringLiteral("0.00");
    int magnitude = int(std::floor(std::log10(std::abs(value))));
    const double scale = std::pow(10.0, magnitude - 2);
    const double rounded = std::round(value / scale) * scale;
    // Rounding can carry into the next decade: 0.9995 is 1.00, not 1.000.
    if (std::abs(rounded) >= std::pow(10.0, magnitude + 1))
        ++magnitude;
    const int decimals = std::max(0, 2 - magnitude);
    return QString::number(rounded, 'f', decimals);
}

QString frequencyText(double hz)
{
    // Rounded first: 999.6 Hz is 1.00kHz, not 1000Hz.
    const QString plain = measurementFigureText(hz);
    if (std::abs(plain.toDouble()) < 1000)
        return plain + QStringLiteral("Hz");
    return measurementFigureText(hz / 1000) + QStringLiteral("kHz");
}
