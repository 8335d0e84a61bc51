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
    // Where the sweep under way stores its first sample: 0, or 2 for a
    // free-running sweep after a full one.
    int sweepStart = 0;
    int xSpan = 400;
    int ySpan = 250;
    std::array<quint8, 3201> samples{}; // 0 to 255
    int prevSample = 0;
    // With an edge chosen, a sweep starts only on a byte that crosses the
    // level from the byte received before it (none after a connect), and
    // only if the signal has been band beyond the level, on the side the
    // crossing comes from, since the last crossing.
    Sweep::Trigger trigger = Sweep::Trigger::Free;
    int triggerLevel = 128;
    int prevByte = -1;
    int band = 0;
    bool beyondBand = false;
    // Auto looks for the edge chosen last; after max(xSpan / 2, autoWait)
    // bytes without a crossing, waiting, the next byte starts the sweep.
    Sweep::Trigger autoEdge = Sweep::Trigger::Rising;
    int autoWait = 0;
    int waited = 0;
    bool untriggered = false; // the sweep under way was started so
};

// A new connection: position 0, no byte before the next one.
void literalRestart(LiteralState &state);
// A trigger chosen as the window chooses it. What was seen of the signal
// before a new edge, level or band (or an edge after free running) is
// forgotten but the last byte; auto's count starts again with a new mode.
void literalChooseTrigger(LiteralState &state, Sweep::Trigger trigger, int level);
void literalChooseBand(LiteralState &state, int band);
// The trigger the sweep has been given (mode, level, edge, band, auto's
// wait), chosen in that order.
void literalChooseTriggerOf(LiteralState &state, const Sweep &sweep);

// The receive procedure done literally, one byte at a time: the byte's text
// into the last-sample box, the solid style and the coordinate system set
// again, then its own clear, point or segment. The reference that the
// sweep and the trace painting must match exactly. With an edge trigger,
// a sweep waits at position 0: bytes that do not cross the level are shown
// in the box and nothing else, and the byte that finds a sweep full clears
// the plot and leaves the next sweep waiting; with auto, the byte after too
// long a wait starts it without a crossing. Returns the box's text
// (null when no byte came).
QString literalTakeSamples(LiteralState &state, PlotSurface &surface, QByteArrayView bytes,
                           const std::function<void(const QString &)> &showText = {});
// The same procedure for what it leaves in the state alone, with no plot.
void literalTakeSamples(LiteralState &state, QByteArrayView bytes);

// The same capture state: position and where the sweep started, spans,
// previous sample and byte, the trigger with what it has seen of the signal,
// and every stored value.
bool sameState(const LiteralState &literal, const Sweep &sweep);

#endif // LITERALINTAKE_H
