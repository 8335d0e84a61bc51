#include "display/cursorreadout.h"

#include "common/fullscale.h"
#include "display/numbertext.h"

QString readoutTime(int v)
{
    return trimmedNumberText(v * MillisecondsPerUnit);
}

QString readoutVolts(int value)
{
    return trimmedNumberText(fullscale::volts(value));
}

QString cursorReadout(int v, int value)
{
    return readoutTime(v) + QLatin1String("ms,") + readoutVolts(value) + QLatin1Char('V');
}
