#include "display/cursorreadout.h"

#include "common/fullscale.h"
#include "display/numbertext.h"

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

QString intervalText(double milliseconds)
{
    QString text = QString::number(milliseconds, 'f', 4);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}
