#include "display/cursorreadout.h"

#include "display/numbertext.h"

namespace {
constexpr double FullScaleVolts = 5;
constexpr int FullScaleValue = 255;
} // namespace

QString readoutTime(int v)
{
    return trimmedNumberText(v * MillisecondsPerUnit);
}

QString readoutVolts(int value)
{
    // The product is whole; only the division is in double.
    return trimmedNumberText(double(value * int(FullScaleVolts)) / FullScaleValue);
}

QString cursorReadout(int v, int value)
{
    return readoutTime(v) + QLatin1String("ms,") + readoutVolts(value) + QLatin1Char('V');
}
