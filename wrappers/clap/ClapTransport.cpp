/*
 * Turns a CLAP transport event into JUCE position info for the first sample of a part. update
 * clears the position, then fills in only the fields whose flags are set, advancing a playing
 * transport by the given sample offset. getPosition returns the result, or nothing when no
 * transport was given. prepare fixes the sample rate used to turn offsets into seconds and
 * samples, and forgets any position.
 */
#include "wrappers/clap/ClapTransport.h"

namespace
{
// CLAP times are fixed-point integers, and dividing by the factor gives beats or seconds as
// doubles.
double beatsOf (clapabi::BeatTime t) noexcept { return (double) t / (double) clapabi::beatTimeFactor; }
double secondsOf (clapabi::SecTime t) noexcept { return (double) t / (double) clapabi::secTimeFactor; }
} // namespace

void ClapTransport::prepare (double newSampleRate) noexcept
{
    // A zero or negative rate falls back so the divisions in update stay finite.
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    hasPosition = false;
}

void ClapTransport::update (const clapabi::EventTransport* transport, uint32_t offsetSamples) noexcept
{
    hasPosition = transport != nullptr;
    // Reset on each call, so fields from an earlier transport never linger once their flags drop.
    position = {};

    if (transport == nullptr)
        return;

    const auto flags = transport->flags;
    const bool playing = (flags & clapabi::transportIsPlaying) != 0;
    // A tempo flag whose value is non-finite or not positive counts as no tempo.
    const bool hasTempo = (flags & clapabi::transportHasTempo) != 0 && std::isfinite (transport->tempo) && transport->tempo > 0.0;
    const bool hasBeats = (flags & clapabi::transportHasBeatsTimeline) != 0;
    const bool hasSeconds = (flags & clapabi::transportHasSecondsTimeline) != 0;

    // A stopped transport stays where it is; a playing one has moved on by the offset.
    const auto advanceSeconds = playing ? (double) offsetSamples / sampleRate : 0.0;

    position.setIsPlaying (playing);
    position.setIsRecording ((flags & clapabi::transportIsRecording) != 0);
    position.setIsLooping ((flags & clapabi::transportIsLoopActive) != 0);

    if (hasTempo)
        position.setBpm (transport->tempo);

    if (hasBeats)
    {
        // Beats advance only with a known tempo: at 120 BPM and 48000 Hz, an offset of 24000
        // samples is 0.5 s, or 1 beat.
        const auto advanceBeats = hasTempo ? advanceSeconds * transport->tempo / 60.0 : 0.0;
        position.setPpqPosition (beatsOf (transport->songPosBeats) + advanceBeats);
        // Bar start and bar number stay as given, without the advance.
        position.setPpqPositionOfLastBarStart (beatsOf (transport->barStart));
        position.setBarCount (transport->barNumber);

        if ((flags & clapabi::transportIsLoopActive) != 0)
            position.setLoopPoints (LoopPoints { beatsOf (transport->loopStartBeats), beatsOf (transport->loopEndBeats) });
    }

    if (hasSeconds)
    {
        const auto seconds = secondsOf (transport->songPosSeconds) + advanceSeconds;
        position.setTimeInSeconds (seconds);
        // Rounded to the nearest sample at the prepared rate.
        position.setTimeInSamples ((int64_t) std::llround (seconds * sampleRate));
    }
    else if (hasBeats && hasTempo)
    {
        // Without a seconds timeline, seconds come from beats at the current tempo: 8 beats at 120
        // BPM give 4 s, plus the advance.
        const auto seconds = beatsOf (transport->songPosBeats) * 60.0 / transport->tempo + advanceSeconds;
        position.setTimeInSeconds (seconds);
        position.setTimeInSamples ((int64_t) std::llround (seconds * sampleRate));
    }

    // Both parts must be positive, so a zero denominator sets no signature.
    if ((flags & clapabi::transportHasTimeSignature) != 0 && transport->timeSigNumerator > 0 && transport->timeSigDenominator > 0)
        position.setTimeSignature (TimeSignature { (int) transport->timeSigNumerator, (int) transport->timeSigDenominator });
}

juce::Optional<juce::AudioPlayHead::PositionInfo> ClapTransport::getPosition() const
{
    // An empty Optional tells the processor there is no position for this part.
    if (! hasPosition)
        return {};

    return position;
}
