#ifndef CURSORREADOUT_H
#define CURSORREADOUT_H

#include <QString>
#include <QtGlobal>

struct ScopeState;
class PictureBox;

// The cursor readout for position v holding sampleAtV: time and voltage, for
// example "4ms,2.50980392156863V". One plot unit is 0.04 ms; 255 is 5 V.
QString cursorReadout(int v, qint16 sampleAtV);

// Draws the stored trace from position 0 up to and including sweepPos, odd
// (interpolated) positions included, in the current style and coordinate
// system: a point in the foreground colour at 0, then red lines from the pen.
// Uses pointIndex as its loop position, as the intake does.
void redrawTrace(ScopeState &state, PictureBox &picture);

#endif // CURSORREADOUT_H
