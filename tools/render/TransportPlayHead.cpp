/*
 * Answers a plug-in's position query from the last transport and sample rate the host stored, and
 * never reports recording or looping.
 */
#include "TransportPlayHead.h"

#include <cmath>

void TransportPlayHead::setTransport (const HostedPlugin::Transport& newTransport, double newSampleRate) noexcept
{
    transport = newTransport;
    sampleRate = newSampleRate;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> TransportPlayHead::getPosition() const
{
    PositionInfo info;
    info.setIsPlaying (transport.playing);
    info.setIsRecording (false);
    info.setIsLooping (false);
    info.setBpm (transport.bpm);
    info.setTimeSignature (TimeSignature { transport.numerator, transport.denominator });
    info.setTimeInSamples (transport.samplePosition);
    // A zero sample rate reports zero seconds instead of dividing by it.
    info.setTimeInSeconds (sampleRate > 0.0 ? (double) transport.samplePosition / sampleRate : 0.0);
    info.setPpqPosition (transport.ppqPosition);
    info.setPpqPositionOfLastBarStart (transport.ppqPositionOfLastBarStart);

    const auto barLength = transport.numerator * 4.0 / transport.denominator;
    if (barLength > 0.0)
        info.setBarCount ((juce::int64) std::llround (transport.ppqPositionOfLastBarStart / barLength));

    return info;
}
