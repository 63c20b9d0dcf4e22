#include "ClavesModel.h"

#include "Biquad.h"
#include "DeterministicMath.h"

namespace tumbalo::takes
{
std::vector<double> ClavesModel::render (const TakeVariation& v, SeedRandom& noise,
                                         int numSamples, double sampleRate) const
{
    const double barHz = 2300.0 * (1.0 + 0.025 * v.pitch);
    // Striking away from the bar's nodes lets it ring longer; the holding hand damps the rest.
    const double ringSeconds = 0.045 + 0.025 * v.strike;
    // A free bar's bending modes lie at 2.76 and 5.40 times the first; wood damps them fast.
    const double secondAmount = 0.08 + 0.14 * v.brightness;
    const double thirdAmount = 0.03 + 0.07 * v.brightness;
    const double clickAmount = 0.35 + 0.6 * v.brightness * v.level;

    auto clickFilter = Biquad::bandPass (sampleRate, 4500.0, 0.8);

    std::vector<double> out ((std::size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        const double t = (double) i / sampleRate;
        const double onset = 1.0 - detExp (-t / 0.00015);
        const double bar = sinCycles (barHz * t) * detExp (-t / ringSeconds)
                         + secondAmount * sinCycles (2.76 * barHz * t + 0.13) * detExp (-t / (ringSeconds / 5.0))
                         + thirdAmount * sinCycles (5.40 * barHz * t + 0.31) * detExp (-t / (ringSeconds / 12.0));
        const double click = clickAmount * clickFilter.process (noise.bipolar()) * detExp (-t / 0.0005);
        out[(std::size_t) i] = onset * bar + click;
    }
    return out;
}
} // namespace tumbalo::takes
