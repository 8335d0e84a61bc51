#include "acquisition/intake.h"

#include "display/numbertext.h"
#include "display/picturebox.h"

#include <array>

namespace {

constexpr quint32 TraceColour = 255; // red

// The last-sample box shows one of only 256 texts.
const QString &sampleText(quint8 value)
{
    static const std::array<QString, 256> texts = [] {
        std::array<QString, 256> t;
        for (int v = 0; v < 256; ++v)
            t[std::size_t(v)] = numberText(v);
        return t;
    }();
    return texts[value];
}

// Index of the last byte whose turn clears the plot, or -1 when none does.
qsizetype lastClearingByte(qint16 sweepPos, qint16 xSpan, QByteArrayView bytes)
{
    qsizetype last = -1;
    int pos = sweepPos;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (pos >= xSpan || pos == 0) {
            last = i;
            pos = 2;
        } else {
            pos += 2;
        }
    }
    return last;
}

} // namespace

QString takeSamples(ScopeState &state, PictureBox &picture, QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return {};

    // Every byte would set the solid style and the same coordinate system,
    // and nothing is painted until the notification is over, so drawing that
    // a later clear in this notification wipes out is skipped.
    picture.setDrawStyle(PictureBox::Solid);
    picture.scale(0, state.ySpan, state.xSpan, 0);
    const qsizetype firstDrawn = std::max<qsizetype>(0, lastClearingByte(state.sweepPos, state.xSpan, bytes));

    // The segments of the drawn bytes go to the surface as one trace (in
    // pieces of a fixed size, so that no byte allocates).
    std::array<QPoint, 256> trace;
    std::size_t traced = 0;
    const auto drawTrace = [&] {
        picture.polyline(trace.data(), qsizetype(traced), TraceColour);
        traced = 0;
    };

    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const bool drawn = i >= firstDrawn;
        state.sample = qint16(quint8(bytes[i]));
        if (state.sweepPos >= state.xSpan) {
            // The sweep is full: this byte only ends it.
            state.sweepPos = 0;
            if (drawn) {
                drawTrace();
                picture.cls();
            }
        } else if (state.sweepPos == 0) {
            if (drawn) {
                drawTrace();
                picture.cls();
                picture.pSet(0, state.sample);
            }
            state.samples[0] = state.sample;
            state.prevSample = state.sample;
        } else {
            state.midSample = midpointTiesToEven(state.sample, state.prevSample);
            state.samples[std::size_t(state.sweepPos - 1)] = state.midSample;
            state.samples[std::size_t(state.sweepPos)] = state.sample;
            if (drawn) {
                trace[traced++] = QPoint(state.sweepPos, state.sample);
                if (traced == trace.size())
                    drawTrace();
            }
            state.prevSample = state.sample;
        }
        state.sweepPos = qint16(state.sweepPos + 2);
    }
    drawTrace();
    state.pointIndex = qint16(bytes.size());
    return sampleText(quint8(bytes.back()));
}
