#include "wrappers/clap/ClapEventTranslator.h"

namespace
{
// How JUCE's MidiBuffer stores one event: a sample position, a size, then the bytes.
constexpr int storedEventOverhead = (int) (sizeof (juce::int32) + sizeof (juce::uint16));
constexpr int reservedBytes = ClapEventTranslator::maximumEventsPerBlock * (storedEventOverhead + 3);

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
    switch (status & 0xf0)
    {
        case 0x80: case 0x90: case 0xa0: case 0xb0: case 0xe0: return 3;
        case 0xc0: case 0xd0: return 2;
        default: return 0;  // data bytes, sysex and system messages are not passed on
    }
}
} // namespace

void ClapEventTranslator::prepare (juce::MidiBuffer& midi)
{
    midi.ensureSize ((size_t) reservedBytes);
}

void ClapEventTranslator::addShortMessage (juce::MidiBuffer& midi, int position, uint8_t status, uint8_t data1, uint8_t data2) noexcept
{
    const auto length = midiMessageLength (status);
    if (length == 0 || midi.data.size() + storedEventOverhead + length > reservedBytes)
        return;

    const uint8_t bytes[3] = { status, (uint8_t) (data1 & 0x7f), (uint8_t) (data2 & 0x7f) };
    midi.addEvent (bytes, length, position);
}

void ClapEventTranslator::addNote (const clapabi::EventNote& note, int position, juce::MidiBuffer& midi) noexcept
{
    const auto type = note.header.type;
    const bool anyChannel = note.channel < 0;
    const bool anyKey = note.key < 0;

    if (note.channel > 15 || note.key > 127)
        return;

    if (type == clapabi::eventNoteOn)
    {
        // A note-on must name its key; a host that leaves the channel open means the first one.
        if (anyKey)
            return;

        const auto channel = (uint8_t) (anyChannel ? 0 : note.channel);
        addShortMessage (midi, position, (uint8_t) (0x90 | channel), (uint8_t) note.key, noteOnVelocity (note.velocity));
        return;
    }

    const int firstChannel = anyChannel ? 0 : note.channel;
    const int lastChannel = anyChannel ? 15 : note.channel;

    for (int channel = firstChannel; channel <= lastChannel; ++channel)
    {
        if (anyKey)
        {
            // All notes off lets voices ring out; a choke cuts them.
            const uint8_t controller = type == clapabi::eventNoteChoke ? 120 : 123;
            addShortMessage (midi, position, (uint8_t) (0xb0 | channel), controller, 0);
        }
        else
        {
            addShortMessage (midi, position, (uint8_t) (0x80 | channel), (uint8_t) note.key, noteOffVelocity (note.velocity));
        }
    }
}

void ClapEventTranslator::addMidi (const clapabi::EventMidi& event, int position, juce::MidiBuffer& midi) noexcept
{
    const auto status = event.data[0];
    if (status < 0x80 || (event.data[1] & 0x80) != 0 || (event.data[2] & 0x80) != 0)
        return;

    addShortMessage (midi, position, status, event.data[1], event.data[2]);
}

uint32_t ClapEventTranslator::translate (const clapabi::InputEvents* events, uint32_t firstEvent, Range range,
                                         juce::MidiBuffer& midi, ClapParamEventSink& params) noexcept
{
    const auto count = eventCount (events);
    const auto length = range.endSample > range.startSample ? range.endSample - range.startSample : 0u;
    auto index = firstEvent;

    for (; index < count; ++index)
    {
        const auto* header = eventAt (events, index);
        if (header == nullptr)
            continue;

        if (! range.isLast && header->time >= range.endSample)
            break;

        if (header->spaceId != clapabi::coreEventSpaceId)
            continue;

        // Late events land on the last sample; events before the range (out of order) on its first.
        const auto offset = header->time > range.startSample ? header->time - range.startSample : 0u;
        const auto position = length == 0 ? 0 : (int) juce::jmin (offset, length - 1);

        switch (header->type)
        {
            case clapabi::eventNoteOn:
            case clapabi::eventNoteOff:
            case clapabi::eventNoteChoke:
                if (header->size >= sizeof (clapabi::EventNote))
                    addNote (*reinterpret_cast<const clapabi::EventNote*> (header), position, midi);
                break;

            case clapabi::eventMidi:
                if (header->size >= sizeof (clapabi::EventMidi))
                    addMidi (*reinterpret_cast<const clapabi::EventMidi*> (header), position, midi);
                break;

            case clapabi::eventParamValue:
                if (header->size >= sizeof (clapabi::EventParamValue))
                    params.applyParamValue (*reinterpret_cast<const clapabi::EventParamValue*> (header));
                break;

            default:
                break;
        }
    }

    return index;
}

void ClapEventTranslator::applyParamValues (const clapabi::InputEvents* events, ClapParamEventSink& params) noexcept
{
    const auto count = eventCount (events);

    for (uint32_t index = 0; index < count; ++index)
    {
        const auto* header = eventAt (events, index);

        if (header != nullptr && header->spaceId == clapabi::coreEventSpaceId
            && header->type == clapabi::eventParamValue && header->size >= sizeof (clapabi::EventParamValue))
            params.applyParamValue (*reinterpret_cast<const clapabi::EventParamValue*> (header));
    }
}
