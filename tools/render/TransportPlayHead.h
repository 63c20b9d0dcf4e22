#pragma once

#include "HostedPlugin.h"

#include <juce_audio_basics/juce_audio_basics.h>

/**
    The play head a JUCE-hosted plug-in asks for the host's position: it reports one
    HostedPlugin::Transport, which the host sets before each block.

    Threads: the audio thread sets the transport right before it processes a block, and the plug-in
    reads it from inside that same block, so both happen on the audio thread and need no lock.
*/
class TransportPlayHead final : public juce::AudioPlayHead
{
public:
    void setTransport (const HostedPlugin::Transport& newTransport, double newSampleRate) noexcept;

    juce::Optional<PositionInfo> getPosition() const override;

private:
    HostedPlugin::Transport transport;
    double sampleRate = 44100.0;
};
