// The sample intake against the byte-by-byte procedure it must equal, over
// any starting sweep, any span and any split of the received stream into
// notifications, with span changes, clears, connects and cursor redraws in
// between as the window may do them.
//
// Input: xSpan choice, ySpan choice, sweepPos (2 bytes), prevSample, a fill
// seed for the old trace, then operations: an operation byte followed by its
// arguments (a notification takes a 2-byte length and then its bytes).

#include "acquisition/intake.h"
#include "display/cursorreadout.h"
#include "display/picturebox.h"
#include "support/literalintake.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr qint16 XSpans[] = {50, 200, 400, 800, 1600, 3200};
constexpr qint16 YSpans[] = {150, 250, 300};

class Input
{
public:
    Input(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    bool atEnd() const { return m_pos >= m_size; }
    uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    int word() { return byte() | (byte() << 8); }
    QByteArrayView take(size_t n)
    {
        n = std::min(n, m_size - std::min(m_pos, m_size));
        const QByteArrayView view(reinterpret_cast<const char *>(m_data + m_pos), qsizetype(n));
        m_pos += n;
        return view;
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
};

[[noreturn]] void fail(const char *what, int step)
{
    std::fprintf(stderr, "fuzz_intake: %s (operation %d)\n", what, step);
    std::abort();
}

void checkInvariants(const ScopeState &s, int step)
{
    if (s.sweepPos < 0 || s.sweepPos > 3200 || s.sweepPos % 2 != 0)
        fail("sweepPos out of range or odd", step);
    for (qint16 v : s.samples)
        if (v < 0 || v > 255)
            fail("a stored sample outside 0..255", step);
    if (s.prevSample < 0 || s.prevSample > 255 || s.midSample < 0 || s.midSample > 255)
        fail("prevSample or midSample outside 0..255", step);
}

// Both sides get the same window action.
template <typename Action>
void onBoth(ScopeState &a, PictureBox &pa, ScopeState &b, PictureBox &pb, Action action)
{
    action(a, pa);
    action(b, pb);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input in(data, size);
    ScopeState fast;
    fast.xSpan = XSpans[in.byte() % 6];
    fast.ySpan = YSpans[in.byte() % 3];
    // Any even position up to 3200, also beyond xSpan, as after a narrower
    // time base was chosen mid-sweep.
    fast.sweepPos = qint16((in.word() % 1601) * 2);
    fast.prevSample = in.byte();
    if (uint32_t seed = in.byte()) {
        for (qint16 &v : fast.samples) {
            seed = seed * 1103515245u + 12345u;
            v = qint16((seed >> 16) & 0xFF);
        }
    }
    ScopeState literal = fast;
    PictureBox fastPicture;
    PictureBox literalPicture;
    onBoth(fast, fastPicture, literal, literalPicture, [](ScopeState &s, PictureBox &p) {
        p.scale(0, s.ySpan, s.xSpan, 0);
    });

    for (int step = 0; !in.atEnd() && step < 64; ++step) {
        const uint8_t op = in.byte();
        switch (op % 8) {
        default: {
            // A notification of up to 750 bytes; the literal procedure
            // takes them one at a time.
            const QByteArrayView bytes = in.take(size_t(in.word() % 751));
            const QString a = takeSamples(fast, fastPicture, bytes);
            const QString b = literalTakeSamples(literal, literalPicture, bytes);
            if (a != b)
                fail("last-sample texts differ", step);
            break;
        }
        case 5: {
            const qint16 span = XSpans[in.byte() % 6];
            onBoth(fast, fastPicture, literal, literalPicture, [span](ScopeState &s, PictureBox &p) {
                s.xSpan = span;
                p.scale(0, s.ySpan, s.xSpan, 0);
            });
            break;
        }
        case 6: {
            // The cursor moved: clear, cursor line, dashed redraw, which also
            // leaves pointIndex and the pen where the next bytes find them.
            const int v = in.word() % (fast.xSpan + 1);
            onBoth(fast, fastPicture, literal, literalPicture, [v](ScopeState &s, PictureBox &p) {
                p.setDrawStyle(PictureBox::Dash);
                p.cls();
                p.line(float(v), 0, float(v), 5000, 0xFFFFFF);
                redrawTrace(s, p);
            });
            if (cursorReadout(v, fast.samples[std::size_t(v)]).isEmpty())
                fail("empty cursor readout", step);
            break;
        }
        case 7: {
            const uint8_t what = in.byte();
            onBoth(fast, fastPicture, literal, literalPicture, [what](ScopeState &s, PictureBox &p) {
                if (what % 3 == 0) {
                    p.cls(); // Command4
                } else if (what % 3 == 1) {
                    s.sweepPos = 0; // a new connection
                } else {
                    s.ySpan = YSpans[(what / 3) % 3];
                    p.scale(0, s.ySpan, s.xSpan, 0);
                }
            });
            break;
        }
        }
        checkInvariants(fast, step);
        if (fast != literal)
            fail("capture states differ", step);
        if (fastPicture.image() != literalPicture.image())
            fail("pictures differ", step);
        if (fastPicture.pen() != literalPicture.pen())
            fail("pen positions differ", step);
    }
    return 0;
}
