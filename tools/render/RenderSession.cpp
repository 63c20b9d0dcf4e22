/*
 * Renders a plug-in block by block into an optional writer. It paces to the wall clock when asked,
 * and reads a shared RenderProgress for a moving end and for live controller messages. Each block
 * reuses one preallocated buffer through a view cut to the block's length and takes its MIDI from
 * the schedule. The main plug-in runs first, then every other instance on the same MIDI, and only
 * the main output is written. Non-finite samples are counted across the whole render and fail it
 * only at the end, while a stop flag or a failed write fails it at once.
 */
#include "RenderSession.h"

#include <cmath>

namespace
{
// Counts NaN and infinite samples over every channel; e.g. one NaN in each of two channels gives
// 2.
juce::int64 countNonFinite (const juce::AudioBuffer<float>& block)
{
    juce::int64 count = 0;
    for (int channel = 0; channel < block.getNumChannels(); ++channel)
    {
        const auto* samples = block.getReadPointer (channel);
        for (int i = 0; i < block.getNumSamples(); ++i)
            if (! std::isfinite (samples[i]))
                ++count;
    }
    return count;
}
} // namespace

RenderSession::RenderSession (HostedPlugin& hostedPlugin, const MidiSchedule& midiSchedule, const TransportClock& transportClock,
                              int maximumBlockSize, int numChannels)
    : plugin (hostedPlugin), schedule (midiSchedule), clock (transportClock),
      blockSize (maximumBlockSize), buffer (numChannels, maximumBlockSize)
{
    jassert (blockSize > 0 && numChannels > 0);
    blockMidi.ensureSize (4096);
}

void RenderSession::setOtherInstances (std::vector<HostedPlugin*> others)
{
    otherInstances = std::move (others);
    // Sized like the main buffer, so each other instance gets the same channel count and room for
    // a full block.
    otherBuffer.setSize (buffer.getNumChannels(), blockSize);
}

juce::Result RenderSession::render (juce::int64 totalSamples, juce::AudioFormatWriter* writer)
{
    juce::int64 nonFinite = 0;
    const auto sampleRate = clock.getSampleRate();
    const auto startMs = juce::Time::getMillisecondCounterHiRes();

    // Reset here so that getRenderedSamples reports this call, even when it returns early.
    rendered = 0;

    for (juce::int64 position = 0;;)
    {
        // Read again for every block because the message thread may move the end; an end at or
        // behind the position finishes the render as complete, not failed.
        const auto end = progress != nullptr ? juce::jmin (totalSamples, progress->end.load()) : totalSamples;
        if (position >= end)
            break;

        if (stopFlag != nullptr && stopFlag->load())
            return juce::Result::fail ("The render was stopped after " + juce::String (position) + " samples");

        if (realTime)
        {
            // E.g. at 48 kHz the block at position 48000 is due 1000 ms after the render began;
            // waits of a millisecond or less are skipped.
            const auto dueMs = startMs + 1000.0 * (double) position / sampleRate;
            const auto waitMs = dueMs - juce::Time::getMillisecondCounterHiRes();
            if (waitMs > 1.0)
                juce::Thread::sleep ((int) waitMs);
        }

        // E.g. with 512-sample blocks and 300 samples left, the last block has 300.
        const auto numSamples = (int) juce::jmin ((juce::int64) blockSize, end - position);

        // A view of the first numSamples of the block buffer: a short last block costs no allocation.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), numSamples);
        block.clear();
        schedule.fillBlock (position, numSamples, blockMidi);

        // Played at the block's start, after whatever the schedule put there.
        const auto live = progress != nullptr ? progress->liveController.exchange (0) : 0u;
        if (live != 0)
        {
            // Unpacks the packController value into a control change on the first MIDI channel;
            // the 0x7f masks drop the 0x1000000 flag.
            const juce::uint8 controller[3] { 0xb0, (juce::uint8) ((live >> 8) & 0x7f), (juce::uint8) (live & 0x7f) };
            blockMidi.addEvent (controller, 3, 0);
        }

        plugin.process (block, blockMidi, clock.at (position));
        nonFinite += countNonFinite (block);

        for (auto* other : otherInstances)
        {
            juce::AudioBuffer<float> otherBlock (otherBuffer.getArrayOfWritePointers(), otherBuffer.getNumChannels(), numSamples);
            otherBlock.clear();
            other->process (otherBlock, blockMidi, clock.at (position));
            nonFinite += countNonFinite (otherBlock);
        }

        if (writer != nullptr && ! writer->writeFromAudioSampleBuffer (block, 0, numSamples))
            return juce::Result::fail ("Writing the audio failed after " + juce::String (position) + " samples");

        // Counted only after the block was both processed and written, so a failed write leaves
        // the controller uncounted.
        if (live != 0)
            ++progress->liveControllersPlayed;

        position += numSamples;
        rendered = position;
        if (progress != nullptr)
            progress->position = position;
    }

    // Checked only after the whole length, so the written file is complete and the message gives
    // the total count.
    if (nonFinite > 0)
        return juce::Result::fail ("The plug-in produced " + juce::String (nonFinite) + " samples that are not finite numbers");

    return juce::Result::ok();
}
