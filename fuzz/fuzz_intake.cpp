// The sweep and its live drawing against the byte-by-byte procedure they
// must equal, over any starting sweep, any span and any split of the
// received stream into blocks and frames, with span changes, clears,
// connects and cursor redraws in between as the window does them. What a
// view repainting only the changed rectangles shows must be the procedure's
// picture too; with an edge trigger the procedure waits for each crossing
// as well, counting only crossings from beyond the hysteresis band, holds
// each full sweep until the next starts, stores the crossing at the trigger
// point with the bytes before it, lets no crossing start a sweep within the
// holdoff, and starts at once when forced; with auto it starts a sweep
// anyway after too long a wait. With a single sweep, where the procedure
// has no say, and in every case, a block taken whole must equal the same
// block taken in two.
//
// Input: xSpan choice, ySpan choice, starting position (2 bytes), a fill
// seed for the old trace, the mode (trigger, hold, auto's edge, band, auto's
// wait), the level, the trigger point (position and holdoff), then
// operations: an operation byte followed by its arguments (a block takes a
// 2-byte length, a split point and then its bytes; a new trigger its mode
// and level; the rest one byte: a new span, the cursor's position (2
// bytes), or one of a clear, a connect, a new vertical span, a forced
// start, the sampling started again, or a new trigger point).

#include "fuzzinput.h"
#include "acquisition/sweep.h"
#include "display/cursorreadout.h"
#include "display/graticule.h"
#include "display/numbertext.h"
#include "display/plotsurface.h"
#include "display/tracepainter.h"
#include "support/literalintake.h"
#include "window/pendingdrawing.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int XSpans[] = {50, 200, 400, 800, 1600, 3200};
constexpr int YSpans[] = {150, 250, 300};
constexpr Sweep::Trigger Triggers[] = {Sweep::Trigger::Free, Sweep::Trigger::Rising, Sweep::Trigger::Falling,
                                       Sweep::Trigger::Auto};
// Bands of none, the least, the window's default and wide; auto's waits of
// none (a sweep's worth), short, long and the window's 100 ms.
constexpr int Bands[] = {0, 1, 4, 12};
constexpr int AutoWaits[] = {0, 30, 300, 1250};
constexpr SweepSettings::TriggerPosition Positions[] = {
        SweepSettings::TriggerPosition::Left, SweepSettings::TriggerPosition::Quarter,
        SweepSettings::TriggerPosition::Centre};
// Holdoffs of none, a byte, less than the shortest sweep, about one, a
// long one, 100 ms and the window's longest, 1000 ms, at 0.08 ms a sample.
constexpr int Holdoffs[] = {0, 1, 6, 25, 200, 1250, 5000, 12500};

using Input = FuzzInput;

[[noreturn]] void fail(const char *what, int step)
{
    std::fprintf(stderr, "fuzz_intake: %s (operation %d)\n", what, step);
    std::abort();
}

// The harness's own loops over pixels and bytes carry no coverage
// (FUZZ_UNGUIDED): their edges and comparisons say nothing about the code
// under test, and reporting them cost a call per row or byte.

// Pictures of one size, 32 bits a pixel, worked on one row at a time: each
// row's pieces are still in the first-level cache from one use to the next,
// where whole-region passes would fetch them again (three pictures do not
// fit in the second-level cache).
template <typename Byte>
class Rows
{
public:
    Rows(Byte *bits, qsizetype stride) : m_bits(bits), m_stride(stride) {}
    FUZZ_UNGUIDED Byte *at(int x, int y) const { return m_bits + y * m_stride + qsizetype(x) * 4; }

private:
    Byte *m_bits;
    qsizetype m_stride;
};

FUZZ_UNGUIDED Rows<const uchar> rowsOf(const QImage &image)
{
    return {image.constBits(), image.bytesPerLine()};
}

// Columns left..right of row y equal in both (true when none).
FUZZ_UNGUIDED bool samePiece(const Rows<const uchar> &a, const Rows<const uchar> &b, int y, int left, int right)
{
    return left > right || std::memcmp(a.at(left, y), b.at(left, y), std::size_t(right - left + 1) * 4) == 0;
}

struct FrameCheck
{
    bool picturesSame = true;
    bool viewSame = true;
    QRect repainted; // the view set from the fast picture
    QRect compared;  // the fast picture compared with the procedure's
};

// What a view that repaints only the changed rectangle puts on the screen:
// `shown` repainted from `fast` inside fastChanged. With the procedure's
// picture, also: where either side changed, the fast picture against it;
// where only the procedure's side changed, the view against it (inside
// fastChanged the view was just repainted from the fast picture compared on
// the same row, so only the rest can show something stale).
FUZZ_UNGUIDED FrameCheck repaintAndCompare(QImage &shown, const QImage &fast, const QImage *literal,
                                           const QRect &fastChanged, const QRect &literalChanged)
{
    FrameCheck check;
    const QRect inFast = fastChanged & fast.rect();
    const QRect either = literal ? (fastChanged | literalChanged) & fast.rect() : inFast;
    if (either.isEmpty())
        return check;
    check.repainted = inFast;
    if (literal)
        check.compared = either;
    const Rows<uchar> view(shown.bits(), shown.bytesPerLine());
    const Rows<const uchar> viewRead = rowsOf(shown);
    const Rows<const uchar> fastRows = rowsOf(fast);
    const Rows<const uchar> literalRows = literal ? rowsOf(*literal) : fastRows;
    for (int y = either.top(); y <= either.bottom(); ++y) {
        const bool repainted = y >= inFast.top() && y <= inFast.bottom();
        const int left = repainted ? inFast.left() : either.right() + 1;
        const int right = repainted ? inFast.right() : either.right();
        if (literal) {
            if (!samePiece(fastRows, literalRows, y, either.left(), either.right())) {
                check.picturesSame = false;
                return check; // the fault reported first
            }
            check.viewSame = check.viewSame && samePiece(viewRead, literalRows, y, either.left(), left - 1)
                    && samePiece(viewRead, literalRows, y, right + 1, either.right());
        }
        if (left <= right)
            std::memcpy(view.at(left, y), fastRows.at(left, y), std::size_t(right - left + 1) * 4);
    }
    return check;
}

// Row y equal in both outside the rectangle `known` (already known equal).
FUZZ_UNGUIDED bool sameRowOutside(const Rows<const uchar> &a, const Rows<const uchar> &b, int width, int y,
                                  const QRect &known)
{
    if (y < known.top() || y > known.bottom())
        return samePiece(a, b, y, 0, width - 1);
    return samePiece(a, b, y, 0, known.left() - 1) && samePiece(a, b, y, known.right() + 1, width - 1);
}

// The whole pictures, row by row: the view against the fast side and, with
// the procedure's picture, the fast side against that. Right after the last
// frame nothing has drawn since it, so where that frame repainted the view
// from the fast picture the two are equal, and where it compared the fast
// picture with the procedure's they are equal too: those rectangles are
// left out (`repainted`, `compared`, inside the pictures).
FUZZ_UNGUIDED FrameCheck compareWhole(const QImage &shown, const QImage &fast, const QImage *literal,
                                      const QRect &repainted, const QRect &compared)
{
    FrameCheck check;
    const Rows<const uchar> viewRows = rowsOf(shown);
    const Rows<const uchar> fastRows = rowsOf(fast);
    const Rows<const uchar> literalRows = literal ? rowsOf(*literal) : fastRows;
    const int width = fast.width();
    for (int y = 0; y < fast.height(); ++y) {
        if (!sameRowOutside(viewRows, fastRows, width, y, repainted)) {
            check.viewSame = false;
            return check; // the fault reported first
        }
        check.picturesSame = check.picturesSame
                && (!literal || sameRowOutside(fastRows, literalRows, width, y, compared));
    }
    return check;
}

// n bytes of a linear congruential sequence from the seed.
FUZZ_UNGUIDED QByteArray seededBytes(int n, uint32_t seed)
{
    QByteArray bytes(n, Qt::Uninitialized);
    for (char &b : bytes) {
        seed = seed * 1103515245u + 12345u;
        b = char((seed >> 16) & 0xFF);
    }
    return bytes;
}

bool sameChange(const Sweep::Change &a, const Sweep::Change &b)
{
    return a.cleared == b.cleared && a.firstPoint == b.firstPoint && a.lastSample == b.lastSample
            && a.started == b.started && a.completed == b.completed && (!a.firstPoint || a.pointAt == b.pointAt)
            && (a.drawsSegments() ? b.drawsSegments() && a.drawFrom == b.drawFrom && a.drawTo == b.drawTo
                                  : !b.drawsSegments());
}

void checkInvariants(const Sweep &s, int step)
{
    if (s.position() < 0 || s.position() > 3200 || s.position() % 2 != 0)
        fail("position out of range or odd", step);
    if (s.waitingForTrigger() && s.position() != 0)
        fail("waiting for the trigger away from the start", step);
    if (s.bytesWaited() != 0 && (s.trigger() != Sweep::Trigger::Auto || !s.waitingForTrigger()))
        fail("bytes counted but for auto's wait", step);
    if (s.isHeld() && !s.waitingForTrigger())
        fail("a sweep held but not waiting", step);
    const TraceRange written = s.writtenPositions();
    if (!written.isEmpty() && (written.first < 0 || written.last > s.xSpan()))
        fail("written positions beyond the span", step);
}

// One setting changed as the window changes it, through the settings value.
template <typename Change>
void applyTo(Sweep &sweep, const Change &change)
{
    SweepSettings settings = sweep.settings();
    change(settings);
    sweep.apply(settings);
}

// A trigger as the plot menu sets it: the mode (auto after the edge it
// looks for) and the level, then the band from the level dialog.
void chooseTrigger(Sweep &sweep, uint8_t mode, int level)
{
    const Sweep::Trigger trigger = Triggers[mode % 4];
    const auto choose = [&](Sweep::Trigger chosen) {
        applyTo(sweep, [&](SweepSettings &s) {
            s.trigger = chosen;
            if (chosen == Sweep::Trigger::Rising || chosen == Sweep::Trigger::Falling)
                s.edge = chosen;
            s.level = level;
        });
    };
    if (trigger == Sweep::Trigger::Auto)
        choose((mode & 8) ? Sweep::Trigger::Falling : Sweep::Trigger::Rising);
    choose(trigger);
    applyTo(sweep, [&](SweepSettings &s) { s.band = Bands[(mode >> 4) % 4]; });
}

// Where the crossing is stored and the holdoff, from one byte.
void chooseTriggerPoint(Sweep &sweep, LiteralState &literal, uint8_t point)
{
    const SweepSettings::TriggerPosition position = Positions[point % 3];
    const int holdoff = Holdoffs[(point / 3) % 8];
    applyTo(sweep, [&](SweepSettings &s) {
        s.position = position;
        s.holdoff = holdoff;
    });
    literalChoosePosition(literal, position);
    literalChooseHoldoff(literal, holdoff);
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
    const bool hold = (mode & 4) != 0;
    const int level = in.byte();
    const uint8_t point = in.byte();
    // The per-byte procedure knows the edge trigger, not the single sweep.
    const bool literalApplies = !hold;

    // Any starting sweep: the trace filled from the seed up to any even
    // position, also beyond xSpan, as after a narrower time base was chosen
    // mid-sweep. Nothing of it is drawn.
    Sweep sweep;
    sweep.setXSpan(3200);
    sweep.setYSpan(ySpan);
    if (start > 0) {
        sweep.take(seededBytes(start, fillSeed));
    }
    sweep.setXSpan(xSpan);
    chooseTrigger(sweep, mode, level);
    sweep.setAutoWait(AutoWaits[mode >> 6]);
    sweep.setHoldWhenFull(hold);

    LiteralState literal;
    literal.sweepPos = sweep.position();
    literal.xSpan = xSpan;
    literal.ySpan = ySpan;
    literal.prevSample = sweep.previousSample();
    literal.prevByte = sweep.previousByte();
    literal.samples = sweep.trace();
    literalChooseTriggerOf(literal, sweep);
    chooseTriggerPoint(sweep, literal, point);
    Sweep split = sweep;

    // With a single sweep the procedure takes no bytes and its picture is
    // never compared, so nothing is drawn on it: it would only show a trace
    // it never took.
    for (PlotSurface *surface : {&fastSurface, &literalSurface}) {
        surface->setSpans(xSpan, ySpan);
        surface->setStyle(PlotSurface::Style::Solid);
        if (surface == &fastSurface || literalApplies)
            surface->clear();
    }
    repaintAndCompare(shown, fastSurface.image(), nullptr, fastSurface.takeChangedRect(), QRect());
    literalSurface.takeChangedRect();

    PendingDrawing frame;
    bool cursorMoved = false;
    QString fastText;
    QString literalText;
    FrameCheck lastFrame;
    // Shows what waits, as the window does once per frame and before every
    // clear, cursor move or change of span; the picture is compared where
    // either side changed it, before a later clear can hide a difference.
    const auto publish = [&](int step) {
        if (frame.isPending())
            fastText = numberText(frame.lastSample());
        frame.paint(fastSurface, sweep);
        const QRect fastChanged = fastSurface.takeChangedRect();
        const QRect literalChanged = literalSurface.takeChangedRect();
        if (!literalApplies) {
            lastFrame = repaintAndCompare(shown, fastSurface.image(), nullptr, fastChanged, literalChanged);
            return;
        }
        // A difference in the trace stays until both sides overwrite it alike.
        if (!sameState(literal, sweep))
            fail("capture states differ", step);
        lastFrame =
                repaintAndCompare(shown, fastSurface.image(), &literalSurface.image(), fastChanged, literalChanged);
        if (!lastFrame.picturesSame)
            fail("pictures differ", step);
        if (!lastFrame.viewSame)
            fail("the changed rectangle missed a changed pixel", step);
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
        case 4: {
            // Another trigger chosen, between two blocks.
            const uint8_t newMode = in.byte();
            const int newLevel = in.byte();
            chooseTrigger(sweep, newMode, newLevel);
            chooseTrigger(split, newMode, newLevel);
            const Sweep::Trigger trigger = Triggers[newMode % 4];
            if (trigger == Sweep::Trigger::Auto)
                literalChooseTrigger(literal, (newMode & 8) ? Sweep::Trigger::Falling : Sweep::Trigger::Rising,
                                     newLevel);
            literalChooseTrigger(literal, trigger, newLevel);
            literalChooseBand(literal, Bands[(newMode >> 4) % 4]);
            break;
        }
        case 5: {
            publish(step);
            const int span = XSpans[in.byte() % 6];
            applyTo(sweep, [&](SweepSettings &s) { s.xSpan = span; });
            applyTo(split, [&](SweepSettings &s) { s.xSpan = span; });
            literalChooseXSpan(literal, span);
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
            tracepainter::paintCursor(fastSurface, v, sweep.trace().data(), sweep.redrawFrom(), sweep.redrawTo());
            if (literalApplies) {
                const TraceRange redrawn = literalRedrawn(literal);
                tracepainter::paintCursor(literalSurface, v, literal.samples.data(), redrawn.first, redrawn.last);
            }
            if (cursorReadout(v, sweep.valueAt(v)).isEmpty())
                fail("empty cursor readout", step);
            publish(step);
            break;
        }
        case 7: {
            const uint8_t what = in.byte();
            switch (what % 6) {
            case 0:
                publish(step);
                fastSurface.clear(); // Command4, which drops a held sweep
                sweep.dropHeld();
                split.dropHeld();
                literalClear(literal);
                if (literalApplies)
                    literalSurface.clear();
                publish(step);
                break;
            case 1:
                sweep.restart(); // a new connection; nothing drawn
                split.restart();
                literalRestart(literal);
                break;
            case 2: {
                publish(step);
                const int span = YSpans[(what / 6) % 3];
                applyTo(sweep, [&](SweepSettings &s) { s.ySpan = span; });
                applyTo(split, [&](SweepSettings &s) { s.ySpan = span; });
                literal.ySpan = span;
                fastSurface.setSpans(sweep.xSpan(), span);
                literalSurface.setSpans(literal.xSpan, span);
                break;
            }
            case 3:
                sweep.forceTrigger(); // 强制触发
                split.forceTrigger();
                literalForceTrigger(literal);
                break;
            case 4:
                sweep.forgetWait(); // the sampling stopped and started again
                split.forgetWait();
                literalForgetWait(literal);
                break;
            default: {
                const uint8_t newPoint = in.byte();
                LiteralState unused;
                chooseTriggerPoint(sweep, literal, newPoint);
                chooseTriggerPoint(split, unused, newPoint);
                break;
            }
            }
            break;
        }
        }
        checkInvariants(sweep, step);
    }
    publish(64);
    // Whole pictures once per input: what the regions could not see, and the
    // same start for the next input.
    const QImage *literalImage = literalApplies ? &literalSurface.image() : nullptr;
    const FrameCheck whole =
            compareWhole(shown, fastSurface.image(), literalImage, lastFrame.repainted, lastFrame.compared);
    if (!whole.viewSame)
        fail("the changed rectangles missed a changed pixel", 64);
    if (!whole.picturesSame)
        fail("pictures differ at the end", 64);
    return 0;
}
