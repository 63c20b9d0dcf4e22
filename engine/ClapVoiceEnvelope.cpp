// The voice's fixed envelope, and the stored release curve that it reads at each sample rate.

#include "engine/ClapVoice.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace OrlindeCorvel
{
void ClapVoice::applyEnvelopeSettings (AdsrEnvelope& envelope, double sampleRate) noexcept
{
    // The lengths are 44100 Hz samples; 44100 itself keeps them exactly.
    const double rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    const auto scaled = [rate] (double samplesAt44100) { return (float) (samplesAt44100 * rate / 44100.0); };

    envelope.setAttackOvershoot (0.0001f);
    envelope.setDecayOvershoot (0.0001f);
    envelope.setAttackSamples (0.0f);
    envelope.setDecaySamples (scaled (1.0));
    envelope.setSustainLevel (1.0f);
    envelope.setReleaseSamples (scaled (220500.0));
}

std::shared_ptr<const ReleaseCurve> ClapVoice::releaseCurveForRate (double rate)
{
    // One curve per rate in use, shared by all voices (a few megabytes at the highest rates);
    // a rate no voice uses any more lets its curve go.
    static std::mutex cacheLock;
    static std::vector<std::pair<double, std::weak_ptr<const ReleaseCurve>>> cache;

    const std::lock_guard<std::mutex> guard (cacheLock);

    for (auto& [cachedRate, weak] : cache)
        if (cachedRate == rate)
            if (auto curve = weak.lock())
                return curve;

    AdsrEnvelope envelope;
    applyEnvelopeSettings (envelope, rate);
    auto curve = std::make_shared<const ReleaseCurve> (envelope, silentLevel);

    cache.erase (std::remove_if (cache.begin(), cache.end(), [rate] (const auto& entry)
                                 { return entry.first == rate || entry.second.expired(); }),
                 cache.end());
    cache.emplace_back (rate, curve);
    return curve;
}

void ClapVoice::setCurrentPlaybackSampleRate (double newRate)
{
    const double rate = newRate > 0.0 ? newRate : 44100.0;
    const int steps = LinearRamp::stepsForRate (rate);

    // The stored curve waits for a real rate: a synthesiser tells its voices 0 when they are added,
    // and a host gives the rate it plays at when it prepares. Until then the recursion gives the
    // same levels.
    if (rate != playbackSampleRate || (releaseCurve == nullptr && newRate > 0.0))
    {
        releaseCurve = newRate > 0.0 ? releaseCurveForRate (rate) : nullptr;
        releaseCurveHint = 0;
        applyEnvelopeSettings (ampEnvelope, rate);
        fadeLength = juce::jmax (1, (int) (fadeSeconds * rate));
    }

    gainRamp.applyRequestedTarget();
    gainRamp.reset (rate, steps);
    panRamp.applyRequestedTarget();
    panRamp.reset (rate, steps);
    playbackSampleRate = rate;
}
} // namespace OrlindeCorvel
