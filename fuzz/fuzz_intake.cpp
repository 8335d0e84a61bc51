// The sweep and its live drawing against the byte-by-byte procedure they
// must equal, over any starting sweep, any span and any split of the
// received stream into blocks and frames, with span changes, clears,
// connects and cursor redraws in between as the window does them. What a
// view repainting only the changed rectangles shows must be the procedure's
// picture too. With an edge trigger or a single sweep, where the procedure
// has no say, a block taken whole must equal the same block taken in two.
//
// Input: xSpan choice, ySpan choice, starting position (2 bytes), a fill
// seed for the old trace, the mode (trigger, level, hold), then operations:
// an operation byte followed by its arguments (a block takes a 2-byte length,
// a split point and then its bytes).

#include "fuzzinput.h"
#include "acquisition/sweep.h"
#include "display/cursorreadout.h"
#include "display/graticule.h"
#include "display/numbertext.h"
#include "display/plotsurface.h"
#include "display/tracepainter.h"
#include "support/literalintake.h"
#include "window/liveframe.h"

#include <QRegion>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int XSpans[] = {50, 200, 400, 800, 1600, 3200};
constexpr int YSpans[] = {150, 250, 300};

using Input = FuzzInput;

[[noreturn]] void fail(const char *what, int step)
{
    std::fprintf(stderr, "fuzz_intake: %s (operation %d)\n", what, step);
    std::abort();
}

// The bytes of a region's rows in two images of one size: one run when it
// spans whole rows of images stored without padding, so that it is one
// library call, not one per row.
template <typename Rows>
void forEachRowRun(const QImage &a, const QImage &b, const QRect &region, Rows rows)
{
    const QRect r = region & a.rect();
    if (r.isEmpty())
        return;
    const qsizetype rowBytes = qsizetype(r.width()) * 4;
    if (r.width() == a.width() && a.bytesPerLine() == rowBytes && b.bytesPerLine() == rowBytes) {
        rows(r.top(), 0, rowBytes * r.height());
        return;
    }
    for (int y = r.top(); y <= r.bottom(); ++y)
        rows(y, r.left() * 4, rowBytes);
}

bool sameRegion(const QImage &a, const QImage &b, const QRect &region)
{
    bool same = true;
    forEachRowRun(a, b, region, [&](int y, qsizetype offset, qsizetype bytes) {
        same = same && std::memcmp(a.constScanLine(y) + offset, b.constScanLine(y) + offset, std::size_t(bytes)) == 0;
    });
    return same;
}

// What a view that repaints only the changed rectangle puts on the screen.
void repaint(QImage &shown, const QImage &image, const QRect &changed)
{
    forEachRowRun(shown, image, changed, [&](int y, qsizetype offset, qsizetype bytes) {
        std::memcpy(shown.scanLine(y) + offset, image.constScanLine(y) + offset, std::size_t(bytes));
    });
}

bool sameChange(const Sweep::Change &a, const Sweep::Change &b)
{
    return a.cleared == b.cleared && a.firstPoint == b.firstPoint && a.lastSample == b.lastSample
            && a.started == b.started && a.completed == b.completed
            && (a.drawsSegments() ? b.drawsSegments() && a.drawFrom == b.drawFrom && a.drawTo == b.drawTo
                                  : !b.drawsSegments());
}

void checkInvariants(const Sweep &s, int step)
{
    if (s.position() < 0 || s.position() > 3200 || s.position() % 2 != 0)
        fail("position out of range or odd", step);
    if (s.waitingForTrigger() && s.position() != 0)
        fail("waiting for the trigger away from the start", step);
}

// Kept from one input to the next: a clear restores only what was drawn, so
// setting them up again costs what the last input drew.
struct Surfaces
{
    PlotSurface fast;
    PlotSurface literal;
    QImage shown;

    Surfaces()
    {
        const QImage background = makeGraticule();
        fast.setBackground(background);
        literal.setBackground(background);
        shown = literal.image().copy();
        fast.takeChangedRect();
        literal.takeChangedRect();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Surfaces surfaces;
    PlotSurface &fastSurface = surfaces.fast;
    PlotSurface &literalSurface = surfaces.literal;
    QImage &shown = surfaces.shown;

    Input in(data, size);
    const int xSpan = XSpans[in.byte() % 6];
    const int ySpan = YSpans[in.byte() % 3];
    const int start = in.word() % 1601;
    const uint32_t fillSeed = in.byte();
    const uint8_t mode = in.byte();
    const Sweep::Trigger trigger = mode % 4 == 1 ? Sweep::Trigger::Rising
            : mode % 4 == 2                      ? Sweep::Trigger::Falling
                                                 : Sweep::Trigger::Free;
    const bool hold = (mode & 4) != 0;
    const int level = in.byte();
    const bool literalApplies = trigger == Sweep::Trigger::Free && !hold;

    // Any starting sweep: the trace filled from the seed up to any even
    // position, also beyond xSpan, as after a narrower time base was chosen
    // mid-sweep. Nothing of it is drawn.
    Sweep sweep;
    sweep.setXSpan(3200);
    sweep.setYSpan(ySpan);
    if (start > 0) {
        QByteArray fill(start, Qt::Uninitialized);
        uint32_t seed = fillSeed;
        for (char &b : fill) {
            seed = seed * 1103515245u + 12345u;
            b = char((seed >> 16) & 0xFF);
        }
        sweep.take(fill);
    }
    sweep.setXSpan(xSpan);
    sweep.setTrigger(trigger, level);
    sweep.setHoldWhenFull(hold);
    Sweep split = sweep;

    LiteralState literal;
    literal.sweepPos = sweep.position();
    literal.xSpan = xSpan;
    literal.ySpan = ySpan;
    literal.prevSample = sweep.previousSample();
    literal.samples = sweep.trace();

    for (PlotSurface *surface : {&fastSurface, &literalSurface}) {
        surface->setSpans(xSpan, ySpan);
        surface->setStyle(PlotSurface::Style::Solid);
        surface->clear();
    }
    repaint(shown, fastSurface.image(), fastSurface.takeChangedRect());
    literalSurface.takeChangedRect();

    LiveFrame frame;
    bool cursorMoved = false;
    QString fastText;
    QString literalText;
    // Shows what waits, as the window does once per frame and before every
    // clear, cursor move or change of span; the picture is compared where
    // either side changed it, before a later clear can hide a difference.
    const auto publish = [&](int step) {
        if (frame.isPending())
            fastText = numberText(frame.lastSample());
        frame.paint(fastSurface, sweep);
        const QRect fastChanged = fastSurface.takeChangedRect();
        const QRect literalChanged = literalSurface.takeChangedRect();
        repaint(shown, fastSurface.image(), fastChanged);
        if (!literalApplies)
            return;
        // A difference in the trace stays until both sides overwrite it alike.
        if (!sameState(literal, sweep))
            fail("capture states differ", step);
        const QRect either = fastChanged | literalChanged;
        if (!sameRegion(fastSurface.image(), literalSurface.image(), either))
            fail("pictures differ", step);
        // Inside the fast side's rectangle the view was just repainted from
        // the image compared above; only the rest can show something stale.
        for (const QRect &r : QRegion(either).subtracted(fastChanged)) {
            if (!sameRegion(shown, literalSurface.image(), r))
                fail("the changed rectangle missed a changed pixel", step);
        }
        if (fastSurface.pen() != literalSurface.pen())
            fail("pen positions differ", step);
        if (fastText != literalText)
            fail("last-sample texts differ", step);
    };

    for (int step = 0; !in.atEnd() && step < 64; ++step) {
        const uint8_t op = in.byte();
        switch (op % 8) {
        default: {
            // A block of up to 750 bytes; the literal procedure takes them
            // one at a time, the split sweep in two parts.
            const QByteArrayView bytes = in.take(size_t(in.word() % 751));
            const qsizetype at = bytes.isEmpty() ? 0 : in.byte() % (bytes.size() + 1);
            const int before = sweep.position();
            const bool held = sweep.holdWhenFull() && sweep.isFull();
            const Sweep::Change change = sweep.take(bytes);
            frame.add(change);
            if (held && (change.taken != 0 || sweep.position() != before || (!bytes.isEmpty() && !change.completed)))
                fail("a full held sweep took bytes", step);
            if (sweep.holdWhenFull() && before <= sweep.xSpan() && sweep.position() > sweep.xSpan())
                fail("a held sweep went past its span", step);
            Sweep::Change parts = split.take(bytes.first(at));
            const Sweep::Change second = split.take(bytes.sliced(at));
            if (parts.lastSample < 0)
                parts = second;
            else
                parts.append(second);
            if (!(split == sweep))
                fail("a block taken in two parts leaves another sweep", step);
            if (!sameChange(change, parts))
                fail("a block taken in two parts changes another drawing", step);
            if (literalApplies) {
                const QString text = literalTakeSamples(literal, literalSurface, bytes);
                if (!text.isNull())
                    literalText = text;
            }
            if (op & 8)
                publish(step); // else the frame gathers the next block too
            break;
        }
        case 5: {
            publish(step);
            const int span = XSpans[in.byte() % 6];
            sweep.setXSpan(span);
            split.setXSpan(span);
            literal.xSpan = span;
            fastSurface.setSpans(span, sweep.ySpan());
            literalSurface.setSpans(span, literal.ySpan);
            break;
        }
        case 6: {
            // The cursor moved: clear, cursor line, dashed redraw of the
            // whole trace. One per input shows how the next bytes go on from
            // it; more only slow the fuzzer down.
            publish(step);
            if (cursorMoved)
                break;
            cursorMoved = true;
            const int v = in.word() % (sweep.xSpan() + 1);
            tracepainter::paintCursor(fastSurface, v, sweep.trace().data(), sweep.position());
            tracepainter::paintCursor(literalSurface, v, literal.samples.data(), literal.sweepPos);
            if (cursorReadout(v, sweep.valueAt(v)).isEmpty())
                fail("empty cursor readout", step);
            publish(step);
            break;
        }
        case 7: {
            const uint8_t what = in.byte();
            if (what % 3 == 0) {
                publish(step);
                fastSurface.clear(); // Command4
                literalSurface.clear();
                publish(step);
            } else if (what % 3 == 1) {
                sweep.restart(); // a new connection; nothing drawn
                split.restart();
                literal.sweepPos = 0;
            } else {
                publish(step);
                const int span = YSpans[(what / 3) % 3];
                sweep.setYSpan(span);
                split.setYSpan(span);
                literal.ySpan = span;
                fastSurface.setSpans(sweep.xSpan(), span);
                literalSurface.setSpans(literal.xSpan, span);
            }
            break;
        }
        }
        checkInvariants(sweep, step);
    }
    publish(64);
    // Whole pictures once per input: what the regions could not see, and the
    // same start for the next input.
    if (!sameRegion(shown, fastSurface.image(), shown.rect()))
        fail("the changed rectangles missed a changed pixel", 64);
    if (literalApplies && !sameRegion(fastSurface.image(), literalSurface.image(), shown.rect()))
        fail("pictures differ at the end", 64);
    return 0;
}
