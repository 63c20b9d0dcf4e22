/*
 * Synthesises one bass drum hit sample by sample from a TakeVariation. A sine body, with a skin
 * partial at 1.62 times its pitch, glides from an impact pitch down to a resting pitch. The two
 * are mixed and softly saturated. A band-passed noise click and a short knock tone are added on
 * top. All transcendental math goes through the deterministic helpers.
 */
#include "BassDrumModel.h"

#include "Biquad.h"
#include "DeterministicMath.h"

namespace tumbalo::takes
{
std::vector<double> BassDrumModel::render (const TakeVariation& v, SeedRandom& noise,
                                           int numSamples, double sampleRate) const
{
    const double restHz = 50.0 * (1.0 + 0.035 * v.pitch);
    // A harder hit stretches the head more, so the pitch starts higher.
    const double impactHz = restHz * (2.2 + 0.9 * v.level);
    const double pitchDropSeconds = 0.018 + 0.016 * (1.0 - v.strike);
    const double bodySeconds = 0.12 + 0.05 * (1.0 - v.strike);
    const double skinAmount = 0.08 + 0.12 * v.brightness;
    const double clickAmount = (0.8 + 1.4 * v.brightness) * (0.6 + 0.4 * v.level);
    const double knockHz = 700.0 + 300.0 * v.strike;
    const double knockAmount = 0.10 + 0.08 * v.level;
    const double drive = 1.4 + 0.6 * v.level;

    auto clickFilter = Biquad::bandPass (sampleRate, 2600.0 + 1800.0 * v.brightness, 0.9);

    std::vector<double> out ((std::size_t) numSamples);
    double bodyPhase = 0.0;
    double skinPhase = 0.0;
    // One noise value is drawn per sample, so the output depends on the SeedRandom state it is
    // given.
    for (int i = 0; i < numSamples; ++i)
    {
        const double t = (double) i / sampleRate;
        const double hz = restHz + (impactHz - restHz) * detExp (-t / pitchDropSeconds);
        // The phase sums the changing frequency in cycles; using hz * t would give the wrong pitch
        // while it glides.
        bodyPhase += hz / sampleRate;
        skinPhase += 1.62 * hz / sampleRate;

        // A 0.6 ms rise avoids a step at t = 0, where both the tone and the knock start from zero.
        const double onset = 1.0 - detExp (-t / 0.0006);
        const double body = sinCycles (bodyPhase) * detExp (-t / bodySeconds);
        const double skin = skinAmount * sinCycles (skinPhase) * detExp (-t / 0.035);
        // Gentle saturation gives the body the weight of a real head instead of a test tone.
        const double tone = detTanh (drive * onset * (body + skin)) / detTanh (drive);

        const double click = clickAmount * clickFilter.process (noise.bipolar()) * detExp (-t / 0.0018);
        // The knock's pitch is fixed, so hz * t is enough here.
        const double knock = knockAmount * onset * sinCycles (knockHz * t) * detExp (-t / 0.004);

        out[(std::size_t) i] = tone + click + knock;
    }
    return out;
}
} // namespace tumbalo::takes
