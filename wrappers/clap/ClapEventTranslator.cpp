/*
 * Turns the CLAP input events of one block into short MIDI messages in a JUCE MidiBuffer and into
 * calls on a sink for chokes, parameter values and transport. A table of held notes, indexed by
 * channel and key, records the note id each note-on carried, so note-offs and chokes whose id,
 * channel or key may each be left open (negative) find the notes they match. translate walks the
 * list from a given index and stops early at a choke or transport event that falls after the
 * range's first sample, returning that index and time. prepare must reserve the buffer first,
 * because addShortMessage drops any event that would grow it past that reservation; reset forgets
 * every held note.
 */
#include "wrappers/clap/ClapEventTranslator.h"

namespace
{
// How JUCE's MidiBuffer stores one event: a sample position, a size, then the bytes.
constexpr int storedEventOverhead = (int) (sizeof (juce::int32) + sizeof (juce::uint16));
// Room for maximumEventsPerBlock events of at most three bytes each; with a 4-byte position and
// 2-byte size that is 9 bytes per event.
constexpr int reservedBytes = ClapEventTranslator::maximumEventsPerBlock * (storedEventOverhead + 3);

// A missing list or missing function pointer reads as an empty list rather than a crash.
const clapabi::EventHeader* eventAt (const clapabi::InputEvents* events, uint32_t index) noexcept
{
    if (events == nullptr || events->get == nullptr)
        return nullptr;

    return events->get (events, index);
}

uint32_t eventCount (const clapabi::InputEvents* events) noexcept
{
    if (events == nullptr || events->size == nullptr)
        return 0;

    return events->size (events);
}

// A CLAP note-on with velocity 0 is still a note-on; MIDI would read it as a note-off.
uint8_t noteOnVelocity (double velocity) noexcept
{
    if (! std::isfinite (velocity))
        return 127;

    // Scaled to 0..127 and then clamped up to 1, so 0.001 (rounding to 0) still sends velocity 1;
    // a non-finite value sends full velocity.
    return (uint8_t) juce::jlimit (1, 127, juce::roundToInt (velocity * 127.0));
}

uint8_t noteOffVelocity (double velocity) noexcept
{
    if (! std::isfinite (velocity))
        return 0;

    return (uint8_t) juce::jlimit (0, 127, juce::roundToInt (velocity * 127.0));
}

int midiMessageLength (uint8_t status) noexcept
{
    // The length follows the status nibble; 0 makes addShortMessage drop the event.
    switch (status & 0xf0)
    {
        case 0x80: case 0x90: case 0xa0: case 0xb0: case 0xe0: return 3;
        case 0xc0: case 0xd0: return 2;
        default: return 0;  // data bytes, sysex and system messages are not passed on
    }
}
} // namespace

ClapEventTranslator::ClapEventTranslator() noexcept
{
    reset();
}

void ClapEventTranslator::reset() noexcept
{
    heldNotes.fill (notHeld);
}

void ClapEventTranslator::prepare (juce::MidiBuffer& midi)
{
    midi.ensureSize ((size_t) reservedBytes);
}

void ClapEventTranslator::addShortMessage (juce::MidiBuffer& midi, int position, uint8_t status, uint8_t data1, uint8_t data2) noexcept
{
    const auto length = midiMessageLength (status);
    // Events that would not fit in the bytes prepare reserved are dropped rather than letting the
    // buffer grow.
    if (length == 0 || midi.data.size() + storedEventOverhead + length > reservedBytes)
        return;

    // Data bytes are masked to 7 bits so a stray high bit cannot turn one into a status byte.
    const uint8_t bytes[3] = { status, (uint8_t) (data1 & 0x7f), (uint8_t) (data2 & 0x7f) };
    midi.addEvent (bytes, length, position);
}

void ClapEventTranslator::addNoteOff (juce::MidiBuffer& midi, int position, int channel, int key) noexcept
{
    addShortMessage (midi, position, (uint8_t) (0x80 | (channel & 0x0f)), (uint8_t) key, 0);
}

template <typename Release>
void ClapEventTranslator::forEachMatch (const Address& address, Release&& release) noexcept
{
    // Our one note port is port 0.
    if (address.port > 0)
        return;

    // A negative field matches all: channel -1 with key 60 scans key 60 on channels 0 to 15.
    const int firstChannel = address.channel < 0 ? 0 : address.channel;
    const int lastChannel = address.channel < 0 ? numChannels - 1 : address.channel;
    const int firstKey = address.key < 0 ? 0 : address.key;
    const int lastKey = address.key < 0 ? numKeys - 1 : address.key;

    for (int channel = firstChannel; channel <= lastChannel; ++channel)
    {
        for (int key = firstKey; key <= lastKey; ++key)
        {
            auto& id = held (channel, key);

            // Entries of notes started without an id hold -1 and so match only a release whose id
            // is also open.
            if (id == notHeld || (address.noteId >= 0 && id != address.noteId))
                continue;

            // The entry is cleared before the callback, so each held note is released once.
            id = notHeld;
            release (channel, key);
        }
    }
}

void ClapEventTranslator::addNote (const clapabi::EventNote& note, int position, juce::MidiBuffer& midi, Sink& sink) noexcept
{
    const auto type = note.header.type;

    // Channels above 15, keys above 127 and any port but 0 are ignored; negative values stay
    // wildcards below.
    if (note.channel > 15 || note.key > 127 || note.portIndex > 0)
        return;

    const Address address { note.noteId < 0 ? -1 : note.noteId, note.portIndex < 0 ? -1 : (int) note.portIndex,
                            note.channel < 0 ? -1 : (int) note.channel, note.key < 0 ? -1 : (int) note.key };

    if (type == clapabi::eventNoteOn)
    {
        // A note-on must name its key; a host that leaves the channel open means the first one.
        if (address.key < 0)
            return;

        const auto channel = juce::jmax (0, address.channel);
        // Records the host's note id, or -1 when it gave none, so later id-addressed releases can
        // find it.
        held (channel, address.key) = address.noteId;
        addShortMessage (midi, position, (uint8_t) (0x90 | channel), (uint8_t) address.key, noteOnVelocity (note.velocity));
        return;
    }

    if (type == clapabi::eventNoteChoke)
    {
        // With no id the held entries are just forgotten, and the sink gets the host's channel and
        // key, wildcards included, in one call.
        if (address.noteId < 0)
        {
            // Voices the host never started (the sequencer's) are cut as well.
            forEachMatch (address, [] (int, int) {});
            sink.chokeNotes (address.channel, address.key);
        }
        else
        {
            // With an id only the held notes carrying it are choked, one sink call per channel and
            // key.
            forEachMatch (address, [&sink] (int channel, int key) { sink.chokeNotes (channel, key); });
        }

        return;
    }

    // Every remaining type reaching here is treated as a note-off.
    const auto velocity = noteOffVelocity (note.velocity);
    const auto releaseNote = [&] (int channel, int key)
    {
        addShortMessage (midi, position, (uint8_t) (0x80 | channel), (uint8_t) key, velocity);
    };

    // A fully addressed note-off is passed on even for a note we did not see start.
    if (address.noteId < 0 && address.channel >= 0 && address.key >= 0)
    {
        held (address.channel, address.key) = notHeld;
        releaseNote (address.channel, address.key);
        return;
    }

    // Otherwise each held note that matches gets its own note-off at this position.
    forEachMatch (address, releaseNote);
}

void ClapEventTranslator::addMidi (const clapabi::EventMidi& event, int position, juce::MidiBuffer& midi) noexcept
{
    const auto status = event.data[0];
    // The first byte must be a status byte and both data bytes must be below 0x80, or the event is
    // dropped.
    if (status < 0x80 || (event.data[1] & 0x80) != 0 || (event.data[2] & 0x80) != 0)
        return;

    const int channel = status & 0x0f;
    const int key = event.data[1];

    switch (status & 0xf0)
    {
        // A note-on of velocity 0 is a MIDI note-off; otherwise the note is held with no id (-1).
        case 0x90: held (channel, key) = event.data[2] != 0 ? -1 : notHeld; break;
        case 0x80: held (channel, key) = notHeld; break;
        case 0xb0:
            // The host's own all-notes-off and all-sound-off end every note of the channel.
            if (key == 120 || key == 123)
                forEachMatch ({ -1, -1, channel, -1 }, [] (int, int) {});
            break;
        default: break;
    }

    // Passed on whatever its type; addShortMessage drops sysex and system messages.
    addShortMessage (midi, position, status, event.data[1], event.data[2]);
}

ClapEventTranslator::Consumed ClapEventTranslator::translate (const clapabi::InputEvents* events, uint32_t firstEvent, Range range,
                                                              juce::MidiBuffer& midi, Sink& sink) noexcept
{
    const auto count = eventCount (events);
    // A range whose end is not after its start has length 0, and all its events go to position 0.
    const auto length = range.endSample > range.startSample ? range.endSample - range.startSample : 0u;
    auto index = firstEvent;

    for (; index < count; ++index)
    {
        const auto* header = eventAt (events, index);
        if (header == nullptr)
            continue;

        // The last range takes every remaining event; others stop at the first event at or past
        // their end.
        if (! range.isLast && header->time >= range.endSample)
            break;

        if (header->spaceId != clapabi::coreEventSpaceId)
            continue;

        // Late events land on the last sample; events before the range (out of order) on its first.
        const auto time = length == 0 ? range.startSample : juce::jlimit (range.startSample, range.endSample - 1, header->time);
        // Position is relative to the range: range 256 to 512 and time 300 give 44.
        const auto position = (int) (time - range.startSample);

        switch (header->type)
        {
            case clapabi::eventNoteChoke:
            case clapabi::eventTransport:
                // A choke or transport later in the range ends it unconsumed, so it is handled
                // first at the start of the next range; at the start sample it is handled here.
                if (time > range.startSample)
                    return { index, time };
                break;

            default:
                break;
        }

        switch (header->type)
        {
            case clapabi::eventNoteOn:
            case clapabi::eventNoteOff:
            case clapabi::eventNoteChoke:
                // Each cast is made only when the header's size covers the whole event struct.
                if (header->size >= sizeof (clapabi::EventNote))
                    addNote (*reinterpret_cast<const clapabi::EventNote*> (header), position, midi, sink);
                break;

            case clapabi::eventMidi:
                if (header->size >= sizeof (clapabi::EventMidi))
                    addMidi (*reinterpret_cast<const clapabi::EventMidi*> (header), position, midi);
                break;

            case clapabi::eventParamValue:
                if (header->size >= sizeof (clapabi::EventParamValue))
                    sink.applyParamValue (*reinterpret_cast<const clapabi::EventParamValue*> (header));
                break;

            case clapabi::eventTransport:
                if (header->size >= sizeof (clapabi::EventTransport))
                    sink.transportChanged (*reinterpret_cast<const clapabi::EventTransport*> (header));
                break;

            default:
                break;
        }
    }

    // Every event up to count was consumed, or the loop stopped at the first one past the range's
    // end.
    return { index, range.endSample };
}
void ClapEventTranslator::applyParamValues (const clapabi::InputEvents* events, ClapParamEventSink& params) noexcept
{
    const auto count = eventCount (events);

    // Applies every parameter value event in the list, whatever its time, ignoring all other
    // types.
    for (uint32_t index = 0; index < count; ++index)
    {
        const auto* header = eventAt (events, index);

        if (header != nullptr && header->spaceId == clapabi::coreEventSpaceId
            && header->type == clapabi::eventParamValue && header->size >= sizeof (clapabi::EventParamValue))
            params.applyParamValue (*reinterpret_cast<const clapabi::EventParamValue*> (header));
    }
}
