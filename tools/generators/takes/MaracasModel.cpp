#include "MaracasModel.h"

#include "Biquad.h"
#include "DeterministicMath.h"

#include <array>

namespace tumbalo::takes
{
namespace
{
    struct Shake
    {
        double start;
        double amount;
        double riseSeconds;
        double fallSeconds;
    };

    double envelope (const Shake& shake, double t)
    {
        if (t < shake.start)
            return 0.0;
        const double age = t - shake.start;
        return shake.amount * (1.0 - detExp (-age / shake.riseSeconds)) * detExp (-age / shake.fallSeconds);
    }
} // namespace

std::vector<double> MaracasModel::render (const TakeVariation& v, SeedRandom& noise,
                                          int numSamples, double sampleRate) const
{
    // The main throw of the seeds against the shell, then a couple of stragglers settling.
    const std::array<Shake, 3> shakes { {
        { 0.0, 1.0, 0.004 + 0.004 * (1.0 - v.level), 0.028 + 0.02 * v.strike },
        { noise.between (0.035, 0.070), noise.between (0.25, 0.45), 0.003, 0.018 },
        { noise.between (0.085, 0.140), noise.between (0.08, 0.20), 0.003, 0.014 },
    } };

    const double shellHz = 5200.0 * (1.0 + 0.06 * v.pitch);
    auto shell = Biquad::bandPass (sampleRate, shellHz, 2.5);
    auto sparkle = Biquad::bandPass (sampleRate, 8200.0 * (1.0 + 0.04 * v.pitch), 2.0);
    // A gourd neither booms nor hisses: nothing much below 2 kHz or above 12 kHz.
    auto lowCut = Biquad::highPass (sampleRate, 1800.0, 0.7071);
    auto highCut = Biquad::lowPass (sampleRate, 12000.0, 0.7071);

    // At full strength a few thousand seeds hit the shell each second.
    const double grainsPerSample = 0.12;
    const double sparkleAmount = 0.35 + 0.45 * v.brightness;

    std::vector<double> out ((std::size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        const double t = (double) i / sampleRate;
        double energy = 0.0;
        for (const auto& shake : shakes)
            energy += envelope (shake, t);

        double excitation = 0.25 * energy * noise.bipolar();
        if (noise.unit() < grainsPerSample * energy)
            excitation += energy * (0.5 + 0.5 * noise.unit()) * (noise.unit() < 0.5 ? -1.0 : 1.0) * 2.0;

        const double shaped = shell.process (excitation) + sparkleAmount * sparkle.process (excitation);
        out[(std::size_t) i] = highCut.process (lowCut.process (shaped));
    }
    return out;
}
} // namespace tumbalo::takes
