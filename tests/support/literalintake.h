#ifndef LITERALINTAKE_H
#define LITERALINTAKE_H

#include "acquisition/sweep.h"

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <array>
#include <functional>

class PlotSurface;

// The capture state as the receive procedure describes it, kept apart from
// the program's own so that the two can be compared.
struct LiteralState
{
    int sweepPos = 0;
    int xSpan = 400;
    int ySpan = 250;
    std::array<quint8, 3201> samples{}; // 0 to 255
    int prevSample = 0;
    // With an edge chosen, a sweep starts only on a byte that crosses the
    // level from the byte received before it (none after a connect).
    Sweep::Trigger trigger = Sweep::Trigger::Free;
    int triggerLevel = 128;
    int prevByte = -1;
};

// The receive procedure done literally, one byte at a time: the byte's text
// into the last-sample box, the solid style and the coordinate system set
// again, then its own clear, point or segment. The reference that the
// sweep and the trace painting must match exactly. With an edge trigger,
// a sweep waits at position 0: bytes that do not cross the level are shown
// in the box and nothing else, and the byte that finds a sweep full clears
// the plot and leaves the next sweep waiting. Returns the box's text
// (null when no byte came).
QString literalTakeSamples(LiteralState &state, PlotSurface &surface, QByteArrayView bytes,
                           const std::function<void(const QString &)> &showText = {});

// The same capture state: position, spans, previous sample and byte, the
// trigger and every stored value.
bool sameState(const LiteralState &literal, const Sweep &sweep);

#endif // LITERALINTAKE_H
