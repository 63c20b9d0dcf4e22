#pragma once

#include "wrappers/clap/ClapAbi.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** Receives the parameter value events of a block, in time order. */
class ClapParamEventSink
{
public:
    virtual ~ClapParamEventSink() = default;
    virtual void applyParamValue (const clapabi::EventParamValue& event) noexcept = 0;
};

/**
    Turns the host's CLAP input events into the MIDI that a JUCE processor reads, at the same sample
    offsets, and hands parameter value events to a sink.

    Notes arrive in either dialect (CLAP note events or raw MIDI), whatever the host was offered.
    Events of other event spaces, note expressions, modulation, sysex and MIDI 2 are skipped, and so
    is anything malformed (short sizes, invalid keys or status bytes). Wildcard note-offs become
    "all notes off" (or note-offs on every channel); chokes become "all sound off" for wildcards.

    A block may be split into ranges when the host's block is larger than the processor was
    prepared for: each call consumes the events before endSample and places them relative to
    startSample. Events timed at or after the block's end land on its last sample.

    Threads: the audio thread (process) or the thread that runs params.flush; never allocates once
    the buffer has been prepared: an event beyond the prepared storage is dropped.
*/
class ClapEventTranslator
{
public:
    struct Range
    {
        uint32_t startSample = 0;
        uint32_t endSample = 0;     // exclusive; equal to startSample for an empty block
        bool isLast = true;         // the last range takes every remaining event
    };

    /** Consumes the events from index `firstEvent` that fall into the range and returns the index
        of the first event left for a later range. */
    static uint32_t translate (const clapabi::InputEvents* events, uint32_t firstEvent, Range range,
                               juce::MidiBuffer& midi, ClapParamEventSink& params) noexcept;

    /** Applies every parameter value event of the list and ignores the rest (params.flush). */
    static void applyParamValues (const clapabi::InputEvents* events, ClapParamEventSink& params) noexcept;

    /** How many short events a block can carry; further ones are dropped rather than allocated for. */
    static constexpr int maximumEventsPerBlock = 4096;

    /** Reserves a MIDI buffer's storage for a block's worth of events (call outside the audio thread). */
    static void prepare (juce::MidiBuffer& midi);

private:
    static void addNote (const clapabi::EventNote& note, int position, juce::MidiBuffer& midi) noexcept;
    static void addMidi (const clapabi::EventMidi& event, int position, juce::MidiBuffer& midi) noexcept;
    static void addShortMessage (juce::MidiBuffer& midi, int position, uint8_t status, uint8_t data1, uint8_t data2) noexcept;
};
