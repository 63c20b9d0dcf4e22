#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

/**
    Every MIDI event of a render at its absolute sample position: notes given on the command line
    and the channel events of a standard MIDI file. Each block takes its share with fillBlock.

    Positions are kept as int (what juce::MidiBuffer holds); events that would start at or beyond
    maximumPosition are dropped, which a render can never reach anyway. Events at one position keep
    the order in which they were added.

    The events are kept in a sorted array rather than one juce::MidiBuffer, which searches from its
    start on every insertion and every look-up: a dense hour-long file would cost quadratic time.

    Threads: filled on the message thread before rendering; fillBlock is const and is then called
    by the rendering thread only.
*/
class MidiSchedule
{
public:
    static constexpr juce::int64 maximumPosition = std::numeric_limits<int>::max();

    /** A note-on at startSample and its note-off lengthInSamples later, on MIDI channel 1. */
    void addNote (juce::int64 startSample, int noteNumber, juce::int64 lengthInSamples, juce::uint8 velocity = 127);

    /** Adds the channel events of every track of a standard MIDI file (meta and system exclusive
        events are left out), timed by the file's own tempo map at the given sample rate. */
    juce::Result addMidiFile (const juce::File& file, double sampleRate);
    juce::Result addMidiFile (juce::InputStream& input, double sampleRate);

    /** Replaces block's contents with the events in [blockStart, blockStart + numSamples), at
        positions relative to blockStart, in time order. */
    void fillBlock (juce::int64 blockStart, int numSamples, juce::MidiBuffer& block) const;

    int getNumEvents() const noexcept;

private:
    struct Event
    {
        int position;
        int numBytes;
        std::array<juce::uint8, 3> bytes; // channel events only: at most three bytes
    };

    void addEvent (const juce::MidiMessage& message, juce::int64 samplePosition);

    std::vector<Event> events;
};
