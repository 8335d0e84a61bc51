#ifndef NUMBERTEXT_H
#define NUMBERTEXT_H

#include <QString>

// The text form of a number used throughout the window: a leading space for
// zero and positive values (a minus sign otherwise), 15 significant digits,
// no trailing zeros, no zero before the point, "." whatever the locale, and
// the exponent form (1.96078431372549E-02) when the plain form would need
// more than 15 digits after the point.
QString numberText(double value);

// numberText() without its leading space.
QString trimmedNumberText(double value);

// Three significant figures as the measurement box writes them, trailing
// zeros kept: 6.40, 156, 1250.
QString measurementFigureText(double value);

// A frequency to three significant figures, in kHz from 1000 Hz: "156Hz",
// "1.25kHz".
QString frequencyText(double hz);

#endif // NUMBERTEXT_H
