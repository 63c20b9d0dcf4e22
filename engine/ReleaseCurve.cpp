#include "engine/ReleaseCurve.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <functional>

namespace OrlindeCorvel
{
ReleaseCurve::ReleaseCurve (const AdsrEnvelope& settings, float floorLevel)
    : coefficient (settings.releaseCoefficient),
      base (settings.releaseBase)
{
    AdsrEnvelope envelope = settings;
    envelope.currentLevel = 1.0f;
    envelope.stage = AdsrEnvelope::release;

    levels.reserve ((size_t) settings.releaseSamples + 1);

    for (float e = envelope.nextLevel(); e > floorLevel; e = envelope.nextLevel())
        levels.push_back (e);
}

const float* ReleaseCurve::levelsAfter (float currentLevel, float releaseCoefficient, float releaseBase,
                                         int& count, size_t& hint) const noexcept
{
    if (releaseCoefficient != coefficient || releaseBase != base || levels.empty())
        return nullptr;

    size_t next;

    if (currentLevel == 1.0f)
    {
        next = 0;
    }
    else if (hint > 0 && hint <= levels.size() && levels[hint - 1] == currentLevel)
    {
        // The levels fall strictly, so this is the one match the search would find.
        next = hint;
    }
    else
    {
        // The levels fall strictly, so an exact match is found by bisection.
        const auto found = std::lower_bound (levels.begin(), levels.end(), currentLevel, std::greater<float>());

        if (found == levels.end() || *found != currentLevel)
            return nullptr;

        next = (size_t) (found - levels.begin()) + 1;
    }

    count = (int) juce::jmin ((size_t) count, levels.size() - next);
    hint = next + (size_t) count;
    return levels.data() + next;
}
} // namespace OrlindeCorvel
