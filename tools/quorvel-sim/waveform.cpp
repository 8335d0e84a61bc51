/*
 * Turns wave settings into a repeatable stream of 8-bit samples. A shape in -1..+1, computed from
 * the sample index or drawn at random for noise, is scaled to volts, then to counts, and added
 * noise goes on last. Index and random engines carry over between calls, so several short appends
 * give the same stream as one long one.
 */
#include "waveform.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double Pi = 3.14159265358979323846;
}

std::optional<Wave> waveFromName(std::string_view name)
{
    for (Wave wave : {Wave::Sine, Wave::Square, Wave::Triangle, Wave::Saw, Wave::Noise}) {
        if (name == waveName(wave))
            return wave;
    }
    return std::nullopt;
}

const char *waveName(Wave wave)
{
    switch (wave) {
    case Wave::Sine: return "sine";
    case Wave::Square: return "square";
    case Wave::Triangle: return "triangle";
    case Wave::Saw: return "saw";
    case Wave::Noise: return "noise";
    }
    return "?";
}

double waveShape(Wave wave, std::uint64_t n, int period)
{
    // The integer remainder keeps the phase exact however large n grows; period must not be 0.
    const auto k = double(n % std::uint64_t(period));
    const double phase = k / period;
    switch (wave) {
    case Wave::Sine:
        return std::sin(2.0 * Pi * phase);
    case Wave::Square:
        return phase < 0.5 ? 1.0 : -1.0;
    case Wave::Triangle:
        return 1.0 - 4.0 * std::abs(phase - 0.5);
    case Wave::Saw:
        // Over the whole cycle, so the last sample sits on the top.
        return -1.0 + 2.0 * k / (period - 1);
    case Wave::Noise:
        break;
    }
    return 0.0;
}

std::uint8_t sampleValue(double shape, double vpp, double offset)
{
    const double volts = offset + vpp / 2.0 * shape;
    // With vpp 4 and offset 2.5, shape 1 gives 4.5 V, 229.5, so 230. Clamping comes before the
    // cast because converting an out-of-range double is undefined.
    return std::uint8_t(std::clamp(std::round(volts * 255.0 / 5.0), 0.0, 255.0));
}

WaveGenerator::WaveGenerator(const WaveSettings &settings)
    : m_settings(settings), m_added(-settings.noise, settings.noise)
{
    reset();
}

void WaveGenerator::reset()
{
    m_index = 0;
    m_random.seed(m_settings.seed);
    m_uniform.reset();
    m_addedRandom.seed(m_settings.seed);
    m_added.reset();
}

std::uint8_t WaveGenerator::next()
{
    const double shape = m_settings.wave == Wave::Noise
            ? m_uniform(m_random)
            : waveShape(m_settings.wave, m_index, m_settings.period);
    ++m_index;
    const std::uint8_t clean = sampleValue(shape, m_settings.vpp, m_settings.offset);
    if (m_settings.noise == 0)
        return clean;
    // The sum is an int, so 250 + 10 clips to 255 instead of wrapping to 4.
    return std::uint8_t(std::clamp(clean + m_added(m_addedRandom), 0, 255));
}

void WaveGenerator::append(std::vector<std::uint8_t> &out, std::size_t count)
{
    out.reserve(out.size() + count);
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(next());
}
