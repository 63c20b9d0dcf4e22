#pragma once

#include "SeedRandom.h"

#include <string>
#include <vector>

namespace tumbalo::takes
{
/** What makes one take of an instrument differ from its other nine. Every field lies in 0..1
    except pitch, which lies in -1..1; each model decides how far the field moves its sound. */
struct TakeVariation
{
    double level = 1.0;      // how hard the hit is
    double pitch = 0.0;      // small detuning
    double strike = 0.5;     // where the hand, stick or beater lands (0 centre, 1 edge)
    double brightness = 0.5; // how much attack noise and upper partials
    double length = 0.5;     // where the take's length lies in the instrument's range
};

/** One instrument's synthesis model. */
class InstrumentModel
{
public:
    virtual ~InstrumentModel() = default;

    /** The word in the take's file name ("bassdrum", ...). */
    virtual std::string word() const = 0;

    virtual double shortestSeconds() const = 0;
    virtual double longestSeconds() const = 0;

    /** The raw hit; the finisher sets its level, fades its tail and removes DC. */
    virtual std::vector<double> render (const TakeVariation& variation, SeedRandom& noise,
                                        int numSamples, double sampleRate) const = 0;
};
} // namespace tumbalo::takes
