#include "engine/AdsrEnvelope.h"

#include <cmath>

namespace
{
constexpr float smallestOvershoot = 1.0e-9f;
}

AdsrEnvelope::AdsrEnvelope() noexcept
{
    setAttackSamples (attackSamples);
    setDecaySamples (decaySamples);
    setReleaseSamples (releaseSamples);
}

float AdsrEnvelope::coefficientFor (float numSamples, float ratio) noexcept
{
    // With a length of 0 the quotient is minus infinity and expf gives exactly 0.
    return std::exp (-std::log ((1.0f + ratio) / ratio) / numSamples);
}

void AdsrEnvelope::setAttackSamples (float numSamples) noexcept
{
    attackSamples = numSamples;
    attackCoefficient = coefficientFor (numSamples, attackOvershoot);
    attackBase = (1.0f + attackOvershoot) * (1.0f - attackCoefficient);
}

void AdsrEnvelope::setDecaySamples (float numSamples) noexcept
{
    decaySamples = numSamples;
    decayCoefficient = coefficientFor (numSamples, decayOvershoot);
    decayBase = (sustainLevel - decayOvershoot) * (1.0f - decayCoefficient);
}

void AdsrEnvelope::setReleaseSamples (float numSamples) noexcept
{
    releaseSamples = numSamples;
    releaseCoefficient = coefficientFor (numSamples, decayOvershoot);
    releaseBase = -decayOvershoot * (1.0f - releaseCoefficient);
}

void AdsrEnvelope::setSustainLevel (float level) noexcept
{
    sustainLevel = level;
    decayBase = (level - decayOvershoot) * (1.0f - decayCoefficient);
}

void AdsrEnvelope::setAttackOvershoot (float ratio) noexcept
{
    if (ratio < smallestOvershoot)
        ratio = smallestOvershoot;

    attackOvershoot = ratio;
    attackBase = (1.0f - attackCoefficient) * (1.0f + ratio);
}

void AdsrEnvelope::setDecayOvershoot (float ratio) noexcept
{
    if (ratio < smallestOvershoot)
        ratio = smallestOvershoot;

    decayOvershoot = ratio;
    decayBase = (sustainLevel - ratio) * (1.0f - decayCoefficient);
    releaseBase = -ratio * (1.0f - releaseCoefficient);
}
