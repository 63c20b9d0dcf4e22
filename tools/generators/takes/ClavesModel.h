#pragma once

#include "InstrumentModel.h"

namespace tumbalo::takes
{
/** Two hardwood sticks: one short, bright resonance of the held bar near 2.3 kHz, its quickly
    damped upper bending modes, and the click of wood on wood. */
class ClavesModel : public InstrumentModel
{
public:
    std::string word() const override { return "claves"; }
    double shortestSeconds() const override { return 0.38; }
    double longestSeconds() const override { return 0.46; }

    std::vector<double> render (const TakeVariation& variation, SeedRandom& noise,
                                int numSamples, double sampleRate) const override;
};
} // namespace tumbalo::takes
