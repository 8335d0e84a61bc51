#include "support/literalintake.h"

#include "display/numbertext.h"
#include "display/picturebox.h"

#include <cmath>
#include <functional>

QString literalTakeSamples(ScopeState &state, PictureBox &picture, QByteArrayView bytes,
                           const std::function<void(const QString &)> &showText)
{
    QString text;
    if (bytes.isEmpty())
        return text;
    for (state.pointIndex = 0; state.pointIndex < bytes.size(); ++state.pointIndex) {
        state.sample = qint16(quint8(bytes[state.pointIndex]));
        text = numberText(state.sample);
        if (showText)
            showText(text);
        picture.setDrawStyle(0);
        picture.scale(0, state.ySpan, state.xSpan, 0);
        if (state.sweepPos >= state.xSpan) {
            state.sweepPos = 0;
            picture.cls();
        } else if (state.sweepPos == 0) {
            picture.cls();
            picture.pSet(0, state.sample);
            state.samples[0] = state.sample;
            state.prevSample = state.sample;
        } else {
            // Written independently of the intake: the library rounding mode
            // is round-half-to-even.
            state.midSample = qint16(std::nearbyint((state.sample + state.prevSample) / 2.0));
            state.samples[std::size_t(state.sweepPos - 1)] = state.midSample;
            state.samples[std::size_t(state.sweepPos)] = state.sample;
            picture.line(state.sweepPos, state.samples[std::size_t(state.sweepPos)], 255);
            state.prevSample = state.sample;
        }
        state.sweepPos = qint16(state.sweepPos + 2);
    }
    return text;
}
