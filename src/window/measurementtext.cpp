#include "window/measurementtext.h"

#include "common/fullscale.h"
#include "display/cursorreadout.h"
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

// Three significant figures, trailing zeros kept: 6.40, 156, 1250.
QString threeFigures(double value)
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

QString line(const char *label, const QString &value)
{
    return text(label) + QLatin1Char(' ') + value;
}

} // namespace

QString measurementBoxText(const Measurements &m)
{
    QStringList lines;
    lines << line(caption::Maximum, volts(m.maximum))
          << line(caption::Minimum, volts(m.minimum))
          << line(caption::PeakToPeak, volts(m.maximum - m.minimum))
          << line(caption::Mean, volts(m.mean));
    if (m.period) {
        const double periodMs = *m.period * MillisecondsPerUnit;
        lines << line(caption::Period, threeFigures(periodMs) + QStringLiteral("ms"))
              << line(caption::Frequency, threeFigures(1000 / periodMs) + QStringLiteral("Hz"));
    } else {
        lines << line(caption::Period, text(caption::NotMeasured))
              << line(caption::Frequency, text(caption::NotMeasured));
    }
    return lines.join(QLatin1Char('\n'));
}
