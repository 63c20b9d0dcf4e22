#pragma once

#include "wrappers/clap/ClapAbi.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

/** Receives the parameter value events of a block, in time order. */
class ClapParamEventSink
{
public:
    virtual ~ClapParamEventSink() = default;
    virtual void applyParamValue (const clapabi::EventParamValue& event) noexcept = 0;
};

/**
    Turns the host's CLAP input events into the MIDI that a JUCE processor reads, at the same sample
    offsets, and hands everything MIDI cannot carry to a sink: parameter values, chokes and
    transport changes.

    Notes arrive in either dialect (CLAP note events or raw MIDI), whatever the host was offered.
    Events of other event spaces, note expressions, modulation, sysex and MIDI 2 are skipped, and so
    is anything malformed (short sizes, invalid keys or status bytes).

    Note-offs and chokes are addressed as CLAP addresses them: by note id when one is given, and by
    port, channel and key, each -1 meaning "any". To find the notes a note id or a wildcard means,
    the translator keeps the notes the host holds (one per channel and key: a new note on the same
    key replaces the old one, which the synthesiser has released already). A note-off becomes MIDI
    note-offs for exactly the matching notes; a choke goes to the sink with the channel and key it
    cuts (-1 for "any"). Nothing the host sends as a note ever becomes a controller message.

    Chokes and transport changes must take effect at their sample, so they end a range: translate
    stops before such an event inside the range and says where; the next range starts with it.

    A block may also be split into ranges when the host's block is larger than the processor was
    prepared for: each call consumes the events before the range's end and places them relative to
    its start. Events timed at or after the block's end land on its last sample.

    Threads: the audio thread (process) or the thread that runs params.flush; never allocates once
    the buffer has been prepared: an event beyond the prepared storage is dropped. reset runs on the
    audio thread or while the plug-in is inactive.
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

    /** What a call consumed: the first event left for a later range, and where this range ended
        (before the range's end when a choke or transport change comes first). */
    struct Consumed
    {
        uint32_t nextEvent = 0;
        uint32_t endSample = 0;
    };

    /** Receives what MIDI cannot carry. */
    class Sink : public ClapParamEventSink
    {
    public:
        /** Cut the matching voices at once (channel 0..15, key 0..127, either -1 for "any"). */
        virtual void chokeNotes (int channel, int key) noexcept = 0;
        /** The host's transport from the range's first sample on. */
        virtual void transportChanged (const clapabi::EventTransport& transport) noexcept = 0;
    };

    ClapEventTranslator() noexcept;

    /** Consumes the events from index `firstEvent` that fall into the range, up to the first choke
        or transport change after the range's first sample. */
    Consumed translate (const clapabi::InputEvents* events, uint32_t firstEvent, Range range,
                        juce::MidiBuffer& midi, Sink& sink) noexcept;

    /** Forgets every held note (the processor's voices were cut). */
    void reset() noexcept;

    /** Applies every parameter value event of the list and ignores the rest (params.flush). */
    static void applyParamValues (const clapabi::InputEvents* events, ClapParamEventSink& params) noexcept;

    /** How many short events a block can carry; further ones are dropped rather than allocated for. */
    static constexpr int maximumEventsPerBlock = 4096;

    /** Reserves a MIDI buffer's storage for a block's worth of events (call outside the audio thread). */
    static void prepare (juce::MidiBuffer& midi);

    /** Adds a note-off (channel 0..15) within the prepared storage; dropped when it is full. */
    static void addNoteOff (juce::MidiBuffer& midi, int position, int channel, int key) noexcept;

private:
    static constexpr int numChannels = 16;
    static constexpr int numKeys = 128;
    static constexpr int32_t notHeld = INT32_MIN;

    struct Address
    {
        int32_t noteId;
        int port, channel, key;     // -1 for "any"
    };

    int32_t& held (int channel, int key) noexcept { return heldNotes[(size_t) (channel * numKeys + key)]; }

    /** Calls release (channel, key) for every held note the address matches, and forgets it. */
    template <typename Release>
    void forEachMatch (const Address& address, Release&& release) noexcept;

    void addNote (const clapabi::EventNote& note, int position, juce::MidiBuffer& midi, Sink& sink) noexcept;
    void addMidi (const clapabi::EventMidi& event, int position, juce::MidiBuffer& midi) noexcept;
    static void addShortMessage (juce::MidiBuffer& midi, int position, uint8_t status, uint8_t data1, uint8_t data2) noexcept;

    // The note id of the note held on each channel and key, -1 for a note without one.
    std::array<int32_t, (size_t) (numChannels * numKeys)> heldNotes;
};
