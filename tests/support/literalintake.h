#ifndef LITERALINTAKE_H
#define LITERALINTAKE_H

#include "acquisition/sweep.h"
#include "common/tracerange.h"

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <array>
#include <functional>
#include <vector>

class PlotSurface;

// The capture state as the receive procedure describes it, kept apart from
// the program's own so that the two can be compared.
struct LiteralState
{
    int sweepPos = 0;
    // Where the sweep under way (or held) stores its first sample: 0, 2 for
    // a free-running sweep after a full one, or a trigger's point less the
    // bytes stored before it.
    int sweepStart = 0;
    int xSpan = 400;
    int ySpan = 250;
    std::array<quint8, 3201> samples{}; // 0 to 255
    // Whether each position holds a byte received (or a midpoint drawn
    // between two), as the procedure last wrote it.
    std::array<bool, 3201> received{};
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

    // Where a trigger's sweep stores the byte that starts it, and how many
    // bytes from the one that ends a sweep cannot start the next. Both are
    // read when they are next needed: the point at a start, the holdoff at
    // an end.
    SweepSettings::TriggerPosition position = SweepSettings::TriggerPosition::Left;
    int holdoff = 0;
    // The first position the sweep under way (or held) wrote: its start, or
    // 1 for a free-running sweep from 2, whose first sample also writes the
    // midpoint before it.
    int firstWritten = 0;
    // A trigger's full sweep stays on screen, ended, while the next one
    // waits; heldEnd is the position it had reached.
    bool held = false;
    int heldEnd = 0;
    // While a trigger waits: the number of the last byte since the sweep
    // before ended (the byte that ended it is 1) or since the sampling
    // started again, how many of the first ones may not start a sweep, and
    // the last of those bytes, as many as the widest trigger point can use.
    int sinceEnd = 0;
    int quiet = 0;
    std::vector<quint8> waitedBytes;
    // The next waiting byte starts a sweep whatever it is.
    bool forced = false;
};

// A new connection, or a new single sweep: position 0, no byte before the
// next one, nothing held and nothing forced.
void literalRestart(LiteralState &state);
// The sampling started again: what came before is not what leads up to the
// next byte, which is byte 1 of a wait with no holdoff. A held sweep stays.
void literalForgetWait(LiteralState &state);
// A trigger chosen as the window chooses it. What was seen of the signal
// before a new edge, level or band (or an edge after free running) is
// forgotten but the last byte; auto's count starts again with a new mode.
// A new mode drops a held sweep.
void literalChooseTrigger(LiteralState &state, Sweep::Trigger trigger, int level);
void literalChooseBand(LiteralState &state, int band);
// A new time base; it drops a held sweep.
void literalChooseXSpan(LiteralState &state, int xSpan);
void literalChoosePosition(LiteralState &state, SweepSettings::TriggerPosition position);
void literalChooseHoldoff(LiteralState &state, int bytes);
// The trigger the sweep has been given (mode, level, edge, band, auto's
// wait, position, holdoff), chosen in that order as one choice: a held
// sweep is dropped only if the mode is another in the end.
void literalChooseTriggerOf(LiteralState &state, const Sweep &sweep);
// 强制触发: the next byte waited through starts the sweep (not while free
// running).
void literalForceTrigger(LiteralState &state);
// 信息清除: the held sweep is no longer on screen, nor read.
void literalClear(LiteralState &state);

// Where a trigger's sweep stores the byte that starts it: 0, a quarter or
// half of the span rounded down to even; 0 when free running.
int literalTriggerPoint(const LiteralState &state);
// The positions the sweep on screen wrote, odd ones included, to the span's
// end at most: the held sweep's while one is held, the sweep under way's,
// or none.
TraceRange literalWrittenPositions(const LiteralState &state);
// What a redraw of the stored trace (the cursor's) draws: free running from
// 0 to the position, a trigger's sweep from its first written position to
// the position, a held sweep from its first to where it ended; nothing while
// a trigger waits with nothing held, or its sweep has stored nothing yet.
TraceRange literalRedrawn(const LiteralState &state);
// The next byte, sample, would start a sweep (an edge or auto waiting).
bool literalWouldStart(const LiteralState &state, int sample);

// The receive procedure done literally, one byte at a time: the byte's text
// into the last-sample box, the solid style and the coordinate system set
// again, then its own clear, point or segment. The reference that the
// sweep and the trace painting must match exactly. With an edge trigger,
// a sweep waits at position 0: bytes that do not start a sweep are shown in
// the box and nothing else. The byte that finds a sweep full only ends it,
// which stays on screen; the byte that starts the next one clears the plot,
// draws the bytes kept from before it up to the trigger point and itself
// there. With auto, the byte after too long a wait starts it without a
// crossing. Returns the box's text (null when no byte came).
QString literalTakeSamples(LiteralState &state, PlotSurface &surface, QByteArrayView bytes,
                           const std::function<void(const QString &)> &showText = {});
// The same procedure for what it leaves in the state alone, with no plot.
void literalTakeSamples(LiteralState &state, QByteArrayView bytes);

// The same capture state: position and where the sweep started, spans,
// previous sample and byte, the trigger with what it has seen of the signal,
// the held sweep and what is read of it, the wait (bytes since the end,
// force, and for every next byte whether it would start a sweep), and
// every stored value.
bool sameState(const LiteralState &literal, const Sweep &sweep);

#endif // LITERALINTAKE_H
