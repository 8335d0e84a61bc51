#ifndef INTAKE_H
#define INTAKE_H

#include "acquisition/scopestate.h"

#include <QByteArrayView>
#include <QString>

class PictureBox;

// Takes one notification's worth of received bytes into the sweep: every
// byte is stored (with the interpolated point before it) and drawn, exactly
// as if each byte were shown, rescaled and drawn on its own, but with only
// the drawing that can still be seen at the end of the notification done.
// Returns the text for the last-sample box: the last byte in numberText()
// form, or a null string when there were no bytes.
QString takeSamples(ScopeState &state, PictureBox &picture, QByteArrayView bytes);

// The received-data notification: only CommEvent 2 reads the input and takes
// its bytes; any other code returns at once with nothing changed.
template <typename ReadInput>
QString onComm(ScopeState &state, PictureBox &picture, int commEvent, ReadInput &&readInput)
{
    if (commEvent != 2)
        return {};
    const auto bytes = readInput();
    return takeSamples(state, picture, QByteArrayView(bytes));
}

// Rounds (a + b) / 2 to the nearest integer, ties to the even one.
constexpr qint16 midpointTiesToEven(int a, int b)
{
    const int sum = a + b;
    const int half = sum >> 1;
    return qint16(half + ((sum & 1) & (half & 1)));
}

#endif // INTAKE_H
