#pragma once

#include "HostedPlugin.h"
#include "MidiSchedule.h"
#include "TransportClock.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <vector>

/**
    Drives a prepared plug-in block by block the way a host's audio callback does: each block gets
    the transport at its first sample and its share of the MIDI schedule, and the transport moves on
    by the block's length. The last block is shorter when the length is not a whole number of
    blocks, as hosts do at the end of a render.

    Threads: construct and call render on one thread (the tool's main thread, standing in for the
    audio thread). The plug-in must have been prepared for this block size and channel count.
*/
class RenderSession
{
public:
    RenderSession (HostedPlugin& plugin, const MidiSchedule& schedule, const TransportClock& clock,
                   int blockSize, int numChannels);

    /** Renders totalSamples and writes them to writer (if not null). Fails if writing fails or if
        the plug-in produced a sample that is not finite (counted over the whole render). */
    juce::Result render (juce::int64 totalSamples, juce::AudioFormatWriter* writer);

    /** Paces the render to the wall clock, as a host's audio callback is paced by its device: each
        block starts no earlier than its time since the render began. */
    void playInRealTime (bool shouldPace) noexcept { realTime = shouldPace; }

    /** The render ends early (and fails) once this is set; any thread. */
    void setStopFlag (const std::atomic<bool>* flag) noexcept { stopFlag = flag; }

    /** The render ends early, complete and successful, once this is set (at the next block); any
        thread. */
    void setEndFlag (const std::atomic<bool>* flag) noexcept { endFlag = flag; }

    /** The samples the last render played. */
    juce::int64 getSamplesRendered() const noexcept { return samplesRendered; }

    /** Further prepared instances that play every block after the first, each into a buffer of its
        own, as the other tracks of a host do; their audio is checked but not written. */
    void setOtherInstances (std::vector<HostedPlugin*> others);

private:
    HostedPlugin& plugin;
    const MidiSchedule& schedule;
    TransportClock clock;
    int blockSize;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer blockMidi;
    std::vector<HostedPlugin*> otherInstances;
    juce::AudioBuffer<float> otherBuffer;
    bool realTime = false;
    const std::atomic<bool>* stopFlag = nullptr;
    const std::atomic<bool>* endFlag = nullptr;
    juce::int64 samplesRendered = 0;
};
