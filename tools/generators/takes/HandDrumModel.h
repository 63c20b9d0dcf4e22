#pragma once

#include "InstrumentModel.h"

namespace tumbalo::takes
{
/** A hand drum's open tone: the tuned modes of a struck head, a small pitch glide while the head
    settles, and the slap of the hand's contact. The congas and the bongo share it with their own
    tuning. */
class HandDrumModel : public InstrumentModel
{
public:
    struct Tuning
    {
        const char* word;
        double fundamentalHz;
        double toneSeconds; // decay of the fundamental; upper modes die faster
        double slapHz;      // centre of the hand's contact noise
        double slapSeconds;
        double shortestSeconds;
        double longestSeconds;
    };

    static const Tuning congaLow;
    static const Tuning congaHigh;
    static const Tuning bongo;

    explicit HandDrumModel (const Tuning& drumTuning) : tuning (drumTuning) {}

    std::string word() const override { return tuning.word; }
    double shortestSeconds() const override { return tuning.shortestSeconds; }
    double longestSeconds() const override { return tuning.longestSeconds; }

    std::vector<double> render (const TakeVariation& variation, SeedRandom& noise,
                                int numSamples, double sampleRate) const override;

private:
    Tuning tuning;
};
} // namespace tumbalo::takes
