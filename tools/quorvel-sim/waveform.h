#ifndef WAVEFORM_H
#define WAVEFORM_H

#include <cstdint>
#include <optional>
#include <random>
#include <string_view>
#include <vector>

// The signal the simulated device "measures". Voltages are in the device's
// 0..5 V input range; a sample is round(volts * 255 / 5), clipped to 0..255.
enum class Wave { Sine, Square, Triangle, Saw, Noise };

std::optional<Wave> waveFromName(std::string_view name);
const char *waveName(Wave wave);

// Normalised shape of the periodic waves at sample n, in -1..+1. A cycle of
// `period` samples starts with the sine's rising zero crossing, the square's
// high half and the lowest point of triangle and saw; saw (and triangle, for
// an even period) reach both extremes exactly.
double waveShape(Wave wave, std::uint64_t n, int period);

// Sample value of a shape in -1..+1 around offset with peak-to-peak vpp.
std::uint8_t sampleValue(double shape, double vpp, double offset);

struct WaveSettings
{
    Wave wave = Wave::Sine;
    int period = 50;
    double vpp = 4.0;
    double offset = 2.5;
    std::uint32_t seed = 1;
    // Noise added to every sample, uniform in -noise..+noise counts.
    int noise = 0;
};

// Produces the sample stream; reset() starts a capture again at phase 0
// (and, for noise, at the start of the seeded sequence).
class WaveGenerator
{
public:
    explicit WaveGenerator(const WaveSettings &settings);

    void reset();
    std::uint8_t next();
    void append(std::vector<std::uint8_t> &out, std::size_t count);

private:
    WaveSettings m_settings;
    std::uint64_t m_index = 0;
    std::mt19937 m_random;
    std::uniform_real_distribution<double> m_uniform{-1.0, 1.0};
    // Its own sequence, so a noise wave's samples stay what they were.
    std::mt19937 m_addedRandom;
    std::uniform_int_distribution<int> m_added;
};

#endif // WAVEFORM_H
