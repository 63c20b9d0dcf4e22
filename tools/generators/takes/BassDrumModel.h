#pragma once

#include "InstrumentModel.h"

namespace tumbalo::takes
{
/** A deep bass drum: a sine whose pitch falls quickly from the beater's impact to the head's
    resting pitch near 50 Hz, a short skin partial, and the beater's click. */
class BassDrumModel : public InstrumentModel
{
public:
    std::string word() const override { return "bassdrum"; }
    double shortestSeconds() const override { return 0.95; }
    double longestSeconds() const override { return 1.10; }

    std::vector<double> render (const TakeVariation& variation, SeedRandom& noise,
                                int numSamples, double sampleRate) const override;
};
} // namespace tumbalo::takes
