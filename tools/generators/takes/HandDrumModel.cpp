#include "HandDrumModel.h"

#include "Biquad.h"
#include "DeterministicMath.h"

#include <array>

namespace tumbalo::takes
{
namespace
{
    struct Mode
    {
        double ratio;
        double centreAmount; // excitation when struck near the centre
        double edgeAmount;   // excitation when struck near the rim (the open tone's spot)
        double decayDivisor;
    };

    // The lowest entry is the head moving as a whole: short-lived, it gives the thump under the
    // tone. The rest are the head's modes that carry the drum's pitch; the body's air pulls them
    // close to, but not onto, a harmonic series, which is what keeps a drum from sounding like a
    // tuned bell.
    constexpr std::array<Mode, 7> modes { {
        { 0.66, 0.40, 0.12, 3.0 },
        { 1.00, 1.00, 1.00, 1.0 },
        { 1.56, 0.28, 0.50, 1.6 },
        { 2.09, 0.15, 0.35, 2.1 },
        { 2.58, 0.07, 0.22, 2.8 },
        { 3.07, 0.04, 0.15, 3.4 },
        { 3.58, 0.02, 0.10, 4.0 },
    } };
} // namespace

const HandDrumModel::Tuning HandDrumModel::congaLow { "congalow", 196.0, 0.14, 1500.0, 0.007, 0.78, 0.92 };
const HandDrumModel::Tuning HandDrumModel::congaHigh { "congahigh", 287.0, 0.12, 1900.0, 0.006, 0.66, 0.80 };
const HandDrumModel::Tuning HandDrumModel::bongo { "bongo", 470.0, 0.085, 2600.0, 0.0045, 0.48, 0.60 };

std::vector<double> HandDrumModel::render (const TakeVariation& v, SeedRandom& noise,
                                           int numSamples, double sampleRate) const
{
    const double baseHz = tuning.fundamentalHz * (1.0 + 0.015 * v.pitch);
    const double glide = 0.025 + 0.045 * v.level;
    const double glideSeconds = 0.020 + 0.015 * v.level;
    const double toneSeconds = tuning.toneSeconds * (0.9 + 0.2 * v.strike);

    std::array<double, modes.size()> amount {};
    std::array<double, modes.size()> decay {};
    std::array<double, modes.size()> phase {};
    for (std::size_t m = 0; m < modes.size(); ++m)
    {
        const auto& mode = modes[m];
        amount[m] = mode.centreAmount + (mode.edgeAmount - mode.centreAmount) * v.strike;
        if (mode.ratio > 1.2)
            amount[m] *= 0.7 + 0.6 * v.brightness;
        decay[m] = toneSeconds / mode.decayDivisor;
        phase[m] = 0.0;
    }

    const double slapAmount = (0.9 + 1.8 * v.brightness) * (0.7 + 0.3 * v.level);
    auto slapFilter = Biquad::bandPass (sampleRate, tuning.slapHz * (0.85 + 0.3 * v.brightness), 1.1);
    auto contactFilter = Biquad::highPass (sampleRate, 3000.0, 0.7071);

    std::vector<double> out ((std::size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        const double t = (double) i / sampleRate;
        const double hz = baseHz * (1.0 + glide * detExp (-t / glideSeconds));
        const double onset = 1.0 - detExp (-t / 0.0004);

        double tone = 0.0;
        for (std::size_t m = 0; m < modes.size(); ++m)
        {
            phase[m] += modes[m].ratio * hz / sampleRate;
            tone += amount[m] * sinCycles (phase[m]) * detExp (-t / decay[m]);
        }

        const double hiss = noise.bipolar();
        const double slap = slapAmount * slapFilter.process (hiss) * detExp (-t / tuning.slapSeconds);
        const double contact = 0.35 * v.brightness * contactFilter.process (hiss) * detExp (-t / 0.0008);

        out[(std::size_t) i] = 0.6 * onset * tone + (slap + contact) * onset;
    }
    return out;
}
} // namespace tumbalo::takes
