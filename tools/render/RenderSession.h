#pragma once

#include "HostedPlugin.h"
#include "MidiSchedule.h"
#include "TransportClock.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <vector>

/** How far a render that plays beside the editor has got, and where it ends when the host decides
    that only as it goes (an editor driven from outside). The audio thread moves the position after
    each block; the host's message thread may move the end. */
struct RenderProgress
{
    std::atomic<juce::int64> position { 0 };
    std::atomic<juce::int64> end { std::numeric_limits<juce::int64>::max() };

    /** A controller message that the message thread hands to the next block, as a MIDI device
        would play it while the editor shows: 0x1000000 | number << 8 | value, or 0 when none
        waits. The message thread stores one only while none waits. */
    std::atomic<std::uint32_t> liveController { 0 };
    /** Counts the handed-over controllers once the plug-in has processed their block. */
    std::atomic<int> liveControllersPlayed { 0 };

    static constexpr std::uint32_t packController (int number, int value) noexcept
    {
        return 0x1000000u | ((std::uint32_t) number & 0x7fu) << 8 | ((std::uint32_t) value & 0x7fu);
    }
};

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

    /** Where the render reports its position, and whose end, when it comes before the length
        render was given, ends it as complete. */
    void setProgress (RenderProgress* newProgress) noexcept { progress = newProgress; }

    /** The samples rendered by the last render call. */
    juce::int64 getRenderedSamples() const noexcept { return rendered; }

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
    RenderProgress* progress = nullptr;
    juce::int64 rendered = 0;
};
