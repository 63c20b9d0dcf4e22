#include <gtest/gtest.h>

#include "ClapEventLists.h"
#include "wrappers/clap/ClapEventTranslator.h"

namespace
{
struct RecordingSink final : ClapParamEventSink
{
    void applyParamValue (const clapabi::EventParamValue& event) noexcept override { values.emplace_back (event.paramId, event.value); }
    std::vector<std::pair<clapabi::ClapId, double>> values;
};

struct Translated
{
    std::vector<std::pair<int, juce::MidiMessage>> events;
    uint32_t nextEvent = 0;
};

Translated translate (const ClapInputEventList& list, ClapEventTranslator::Range range, RecordingSink& sink, uint32_t firstEvent = 0)
{
    juce::MidiBuffer midi;
    ClapEventTranslator::prepare (midi);

    Translated result;
    result.nextEvent = ClapEventTranslator::translate (list.get(), firstEvent, range, midi, sink);

    for (const auto metadata : midi)
        result.events.emplace_back (metadata.samplePosition, metadata.getMessage());

    return result;
}

Translated translateBlock (const ClapInputEventList& list, uint32_t frames)
{
    RecordingSink sink;
    return translate (list, { 0, frames, true }, sink);
}
} // namespace

TEST (ClapEventTranslator, NoteOnInEitherDialectLandsAtItsSampleOffset)
{
    for (const uint32_t offset : { 0u, 1u, 37u, 255u })
    {
        ClapInputEventList clapNotes;
        clapNotes.addNote (clapabi::eventNoteOn, offset, 60, 1.0, 0);

        ClapInputEventList midiNotes;
        midiNotes.addMidi (offset, 0x90, 60, 127);

        for (const auto* list : { &clapNotes, &midiNotes })
        {
            const auto result = translateBlock (*list, 256);
            ASSERT_EQ (result.events.size(), 1u) << offset;
            EXPECT_EQ (result.events[0].first, (int) offset);
            EXPECT_TRUE (result.events[0].second.isNoteOn());
            EXPECT_EQ (result.events[0].second.getNoteNumber(), 60);
            EXPECT_EQ (result.events[0].second.getVelocity(), 127);
        }
    }
}

TEST (ClapEventTranslator, NoteMessagesKeepChannelKeyAndVelocity)
{
    struct Case { uint16_t type; int key; int channel; double velocity; uint8_t status; int data2; };
    const Case cases[] = {
        { clapabi::eventNoteOn, 36, 0, 0.5, 0x90, 64 },
        { clapabi::eventNoteOn, 38, 9, 0.0, 0x99, 1 },      // a CLAP note-on of velocity 0 stays a note-on
        { clapabi::eventNoteOff, 36, 0, 0.0, 0x80, 0 },
        { clapabi::eventNoteOff, 127, 15, 1.0, 0x8f, 127 },
        { clapabi::eventNoteChoke, 40, 2, 0.3, 0x82, 38 },
    };

    for (const auto& c : cases)
    {
        ClapInputEventList list;
        list.addNote (c.type, 3, c.key, c.velocity, c.channel);
        const auto result = translateBlock (list, 16);
        ASSERT_EQ (result.events.size(), 1u) << c.key;
        const auto* raw = result.events[0].second.getRawData();
        EXPECT_EQ (raw[0], c.status) << c.key;
        EXPECT_EQ (raw[1], c.key);
        EXPECT_EQ (raw[2], c.data2) << c.key;
    }
}

TEST (ClapEventTranslator, WildcardNoteOffsBecomeChannelMessages)
{
    ClapInputEventList anyKey;
    anyKey.addNote (clapabi::eventNoteOff, 0, -1, 0.0, 4);
    auto result = translateBlock (anyKey, 8);
    ASSERT_EQ (result.events.size(), 1u);
    EXPECT_TRUE (result.events[0].second.isAllNotesOff());
    EXPECT_EQ (result.events[0].second.getChannel(), 5);

    ClapInputEventList chokeAll;
    chokeAll.addNote (clapabi::eventNoteChoke, 0, -1, 0.0, -1);
    result = translateBlock (chokeAll, 8);
    ASSERT_EQ (result.events.size(), 16u);
    for (const auto& e : result.events)
        EXPECT_TRUE (e.second.isAllSoundOff());

    ClapInputEventList anyChannel;
    anyChannel.addNote (clapabi::eventNoteOff, 0, 50, 0.0, -1);
    result = translateBlock (anyChannel, 8);
    ASSERT_EQ (result.events.size(), 16u);
    for (const auto& e : result.events)
        EXPECT_TRUE (e.second.isNoteOff() && e.second.getNoteNumber() == 50);
}

TEST (ClapEventTranslator, MalformedAndForeignEventsAreSkipped)
{
    ClapInputEventList list;
    list.addNote (clapabi::eventNoteOn, 0, -1, 1.0);       // note-on without a key
    list.addNote (clapabi::eventNoteOn, 0, 200, 1.0);      // key out of range
    list.addNote (clapabi::eventNoteOn, 0, 60, 1.0, 16);   // channel out of range
    list.addMidi (0, 0x3c, 60, 100);                        // no status byte
    list.addMidi (0, 0x90, 0x80, 100);                      // data byte with the top bit set
    list.addMidi (0, 0xf8, 0, 0);                           // system real-time

    clapabi::EventNote shortNote {};
    shortNote.header = { 20, 0, clapabi::coreEventSpaceId, clapabi::eventNoteOn, 0 };
    shortNote.key = 60;
    list.add (shortNote.header);

    clapabi::EventNote otherSpace {};
    otherSpace.header = { (uint32_t) sizeof (otherSpace), 0, 7, clapabi::eventNoteOn, 0 };
    otherSpace.key = 60;
    otherSpace.velocity = 1.0;
    list.add (otherSpace.header);

    EXPECT_TRUE (translateBlock (list, 32).events.empty());
}

TEST (ClapEventTranslator, ControllersAndOtherChannelMessagesPassThrough)
{
    ClapInputEventList list;
    list.addMidi (2, 0xb3, 7, 100);
    list.addMidi (4, 0xc1, 5, 0);
    list.addMidi (6, 0xe0, 0, 64);

    const auto result = translateBlock (list, 8);
    ASSERT_EQ (result.events.size(), 3u);
    EXPECT_TRUE (result.events[0].second.isControllerOfType (7));
    EXPECT_EQ (result.events[0].first, 2);
    EXPECT_TRUE (result.events[1].second.isProgramChange());
    EXPECT_EQ (result.events[1].second.getRawDataSize(), 2);
    EXPECT_TRUE (result.events[2].second.isPitchWheel());
}

TEST (ClapEventTranslator, LateEventsLandOnTheLastSample)
{
    ClapInputEventList list;
    list.addNote (clapabi::eventNoteOn, 500, 60, 1.0);
    const auto result = translateBlock (list, 64);
    ASSERT_EQ (result.events.size(), 1u);
    EXPECT_EQ (result.events[0].first, 63);
}

TEST (ClapEventTranslator, RangesSplitABlockAndPlaceEventsRelativeToTheirRange)
{
    ClapInputEventList list;
    list.addNote (clapabi::eventNoteOn, 10, 60, 1.0);
    list.addParamValue (100, 48, 0.25);
    list.addNote (clapabi::eventNoteOn, 100, 62, 1.0);
    list.addNote (clapabi::eventNoteOn, 150, 64, 1.0);

    RecordingSink sink;
    const auto first = translate (list, { 0, 100, false }, sink);
    ASSERT_EQ (first.events.size(), 1u);
    EXPECT_EQ (first.events[0].first, 10);
    EXPECT_TRUE (sink.values.empty());
    EXPECT_EQ (first.nextEvent, 1u);

    const auto second = translate (list, { 100, 160, true }, sink, first.nextEvent);
    ASSERT_EQ (second.events.size(), 2u);
    EXPECT_EQ (second.events[0].first, 0);
    EXPECT_EQ (second.events[1].first, 50);
    ASSERT_EQ (sink.values.size(), 1u);
    EXPECT_EQ (sink.values[0].first, 48u);
    EXPECT_EQ (sink.values[0].second, 0.25);
    EXPECT_EQ (second.nextEvent, 4u);
}

TEST (ClapEventTranslator, ParameterOnlyPassIgnoresNotes)
{
    ClapInputEventList list;
    list.addNote (clapabi::eventNoteOn, 0, 60, 1.0);
    list.addParamValue (0, 49, 0.75);
    list.addParamValue (5, 50, 0.5);

    RecordingSink sink;
    ClapEventTranslator::applyParamValues (list.get(), sink);
    ASSERT_EQ (sink.values.size(), 2u);
    EXPECT_EQ (sink.values[0].first, 49u);
    EXPECT_EQ (sink.values[1].second, 0.5);

    ClapEventTranslator::applyParamValues (nullptr, sink);
    EXPECT_EQ (sink.values.size(), 2u);
}

TEST (ClapEventTranslator, EventsBeyondThePreparedRoomAreDroppedNotAllocated)
{
    ClapInputEventList list;
    for (int i = 0; i < ClapEventTranslator::maximumEventsPerBlock + 100; ++i)
        list.addMidi (0, 0x90, 60, 100);

    juce::MidiBuffer midi;
    ClapEventTranslator::prepare (midi);
    RecordingSink sink;
    ClapEventTranslator::translate (list.get(), 0, { 0, 16, true }, midi, sink);
    EXPECT_EQ (midi.getNumEvents(), ClapEventTranslator::maximumEventsPerBlock);
}
