#pragma once

#include "engine/AdsrEnvelope.h"

#include <cstddef>
#include <vector>

namespace OrlindeCorvel
{
/**
    The levels of a release from full level, step by step while above a floor, computed once with
    the envelope's own recursion; a release that is on this curve reads its levels from here, the
    same values the recursion would give, without its latency on every sample.

    Threads: built where the sample rate is set (it allocates); read-only after that, so the voices
    of any number of synthesisers read one curve on the audio thread at once.
*/
class ReleaseCurve
{
public:
    /** The release of an envelope with these settings, from level 1 down to the last level above
        floorLevel. */
    ReleaseCurve (const AdsrEnvelope& settings, float floorLevel);

    /** The levels that follow currentLevel, when the envelope is on this curve (same
        coefficient and base, and a level the curve holds); count is cut to what remains. hint
        is where the previous run ended: when currentLevel is the level before it, no search
        is needed; it is updated to where this run ends. */
    const float* levelsAfter (float currentLevel, float releaseCoefficient, float releaseBase, int& count,
                              size_t& hint) const noexcept;

    float coefficient, base;
    std::vector<float> levels;
};
} // namespace OrlindeCorvel
