#pragma once

#include "InstrumentModel.h"

namespace tumbalo::takes
{
/** A shake of seeds in a gourd: a swell of grain collisions with a couple of smaller shakes after
    it, each grain ringing the shell's bright resonances. */
class MaracasModel : public InstrumentModel
{
public:
    std::string word() const override { return "maracas"; }
    double shortestSeconds() const override { return 0.40; }
    double longestSeconds() const override { return 0.52; }

    std::vector<double> render (const TakeVariation& variation, SeedRandom& noise,
                                int numSamples, double sampleRate) const override;
};
} // namespace tumbalo::takes
