#pragma once

#include "wrappers/clap/ClapAbi.h"

#include <juce_audio_basics/juce_audio_basics.h>

/**
    The processor's play head in the CLAP build: the host's transport at the first sample of the
    block (or of a part of it), as JUCE's position info.

    Only what the transport's flags vouch for is passed on: tempo, the beats timeline (song position,
    bar start, bar number, loop points), the seconds timeline, the time signature and the playing,
    recording and looping flags. A host without a transport gives no position at all.

    Threads: update and getPosition both run on the audio thread, in that order, within one block;
    prepare runs on the main thread while the plug-in is inactive. No allocation.
*/
class ClapTransport final : public juce::AudioPlayHead
{
public:
    void prepare (double sampleRate) noexcept;

    /** Takes the transport of the block, advanced by offsetSamples when it is playing. */
    void update (const clapabi::EventTransport* transport, uint32_t offsetSamples) noexcept;

    juce::Optional<PositionInfo> getPosition() const override;

private:
    double sampleRate = 44100.0;
    bool hasPosition = false;
    PositionInfo position;
};
