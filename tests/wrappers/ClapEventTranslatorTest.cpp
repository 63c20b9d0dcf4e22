/*
 * Drives ClapEventTranslator with CLAP input event lists and checks both the JUCE MIDI it writes
 * and the calls it makes on a Sink. Each test fills a ClapInputEventList and passes it with a
 * Range to translate. It then reads back the MIDI buffer, the sink's recorded calls, and the
 * returned next-event index and end sample. A translator object keeps held notes between calls, so
 * the release and range-splitting tests reuse one. The next-event index returned for one range is
 * passed as the first event of the following call.
 */
#include <gtest/gtest.h>

#include "ClapEventLists.h"
#include "wrappers/clap/ClapEventTranslator.h"

#include <algorithm>

namespace
{
// Records every sink callback in arrival order, so tests can compare the parameters, chokes and
// tempos the translator reported apart from its MIDI output.
struct RecordingSink final : ClapEventTranslator::Sink
{
    void applyParamValue (const clapabi::EventParamValue& event) noexcept override { values.emplace_back (event.paramId, event.value); }
    void chokeNotes (int channel, int key) noexcept override { chokes.emplace_back (channel, key); }
    void transportChanged (const clapabi::EventTransport& event) noexcept override { tempos.push_back (event.tempo); }

    std::vector<std::pair<clapabi::ClapId, double>> values;
    std::vector<std::pair<int, int>> chokes;    // channel, key
    std::vector<double> tempos;
};

// Flattened result of one translate call: MIDI as (sample position, message) pairs in buffer
// order, plus the index of the first unconsumed event and the sample where the range stopped.
struct Translated
{
    std::vector<std::pair<int, juce::MidiMessage>> events;
    uint32_t nextEvent = 0;
    uint32_t endSample = 0;
};

// Takes the translator by reference so held-note state carries across calls. The buffer is
// prepared first because translate only fills the room that prepare reserves, as the overflow test
// shows.
Translated translate (ClapEventTranslator& translator, const ClapInputEventList& list, ClapEventTranslator::Range range,
                      RecordingSink& sink, uint32_t firstEvent = 0)
{
    juce::MidiBuffer midi;
    ClapEventTranslator::prepare (midi);

    Translated result;
    const auto consumed = translator.translate (list.get(), firstEvent, range, midi, sink);
    result.nextEvent = consumed.nextEvent;
    result.endSample = consumed.endSample;

    for (const auto metadata : midi)
        result.events.emplace_back (metadata.samplePosition, metadata.getMessage());

    return result;
}

// Uses a fresh translator, for tests that need no state kept between calls.
Translated translate (const ClapInputEventList& list, ClapEventTranslator::Range range, RecordingSink& sink, uint32_t firstEvent = 0)
{
    ClapEventTranslator translator;
    return translate (translator, list, range, sink, firstEvent);
}

// Treats the whole block as one range from sample 0 with the third flag set, and discards whatever
// the sink recorded.
Translated translateBlock (const ClapInputEventList& list, uint32_t frames)
{
    RecordingSink sink;
    return translate (list, { 0, frames, true }, sink);
}

// Builds the note event by hand so note id and port can be -1 wildcards, which the list's addNote
// helper does not take; velocity is fixed at full.
void addNoteEvent (ClapInputEventList& list, uint16_t type, uint32_t time, int32_t noteId, int port, int channel, int key)
{
    clapabi::EventNote note {};
    // Header order is size, time, space id, type, flags; the size must cover the whole struct, or
    // the event counts as too short (see the malformed-event test).
    note.header = { (uint32_t) sizeof (note), time, clapabi::coreEventSpaceId, type, 0 };
    note.noteId = noteId;
    note.portIndex = (int16_t) port;
    note.channel = (int16_t) channel;
    note.key = (int16_t) key;
    note.velocity = 1.0;
    list.add (note.header);
}

// Transport event whose flags claim only a tempo, which is the value the sink's transportChanged
// records.
clapabi::EventTransport transportEvent (uint32_t time, double tempo)
{
    clapabi::EventTransport t {};
    t.header = { (uint32_t) sizeof (t), time, clapabi::coreEventSpaceId, clapabi::eventTransport, 0 };
    t.flags = clapabi::transportHasTempo;
    t.tempo = tempo;
    return t;
}
} // namespace

TEST (ClapEventTranslator, NoteOnInEitherDialectLandsAtItsSampleOffset)
{
    // Offsets run up to 255, the last sample of the 256-frame block, so no clamping comes into
    // play.
    for (const uint32_t offset : { 0u, 1u, 37u, 255u })
    {
        ClapInputEventList clapNotes;
        clapNotes.addNote (clapabi::eventNoteOn, offset, 60, 1.0, 0);

        ClapInputEventList midiNotes;
        midiNotes.addMidi (offset, 0x90, 60, 127);

        // A CLAP note-on at velocity 1.0 and a raw MIDI note-on at 127 must yield the same JUCE
        // message at the same position.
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
    // Velocity maps onto 0-127: 0.5 gives 64 (63.5 rounded), 1.0 gives 127. The status byte
    // carries the 0-based channel, so a channel 9 note-on is 0x99 and a channel 15 note-off is
    // 0x8f.
    const Case cases[] = {
        { clapabi::eventNoteOn, 36, 0, 0.5, 0x90, 64 },
        { clapabi::eventNoteOn, 38, 9, 0.0, 0x99, 1 },      // a CLAP note-on of velocity 0 stays a note-on
        { clapabi::eventNoteOff, 36, 0, 0.0, 0x80, 0 },
        { clapabi::eventNoteOff, 127, 15, 1.0, 0x8f, 127 },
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

// Four notes held: ids 1 and 2 on channel 0 (keys 36 and 38), id 3 on channel 4 (key 36), and one
// without an id on channel 4 (key 40). Each address must release exactly the notes it names.
TEST (ClapEventTranslator, NoteOffsReleaseExactlyTheNotesTheirAddressNames)
{
    struct Case { const char* name; int32_t noteId; int port; int channel; int key; std::vector<std::pair<int, int>> released; };
    const Case cases[] = {
        { "note id alone", 2, -1, -1, -1, { { 1, 38 } } },
        { "note id and its own key", 1, 0, 0, 36, { { 1, 36 } } },
        { "note id with another key", 1, -1, -1, 38, {} },
        { "unknown note id", 9, -1, -1, -1, {} },
        { "everything", -1, -1, -1, -1, { { 1, 36 }, { 1, 38 }, { 5, 36 }, { 5, 40 } } },
        { "one channel", -1, -1, 4, -1, { { 5, 36 }, { 5, 40 } } },
        { "one key on any channel", -1, -1, -1, 36, { { 1, 36 }, { 5, 36 } } },
        { "another port", -1, 1, -1, -1, {} },
        { "channel and key", -1, 0, 4, 40, { { 5, 40 } } },
    };

    for (const auto& c : cases)
    {
        ClapEventTranslator translator;
        RecordingSink sink;

        ClapInputEventList notesOn;
        addNoteEvent (notesOn, clapabi::eventNoteOn, 0, 1, 0, 0, 36);
        addNoteEvent (notesOn, clapabi::eventNoteOn, 0, 2, 0, 0, 38);
        addNoteEvent (notesOn, clapabi::eventNoteOn, 0, 3, 0, 4, 36);
        notesOn.addMidi (0, 0x94, 40, 100);
        // Three CLAP note-ons and one MIDI note-on on channel 4; all four must come through so the
        // translator is holding them before the note-off.
        ASSERT_EQ (translate (translator, notesOn, { 0, 16, true }, sink).events.size(), 4u);

        ClapInputEventList noteOff;
        addNoteEvent (noteOff, clapabi::eventNoteOff, 5, c.noteId, c.port, c.channel, c.key);
        const auto result = translate (translator, noteOff, { 0, 16, true }, sink);

        // JUCE channels are 1-based, so held channel 0 is reported as 1 and channel 4 as 5.
        // Sorting makes the comparison independent of release order.
        std::vector<std::pair<int, int>> released;
        for (const auto& [position, message] : result.events)
        {
            EXPECT_TRUE (message.isNoteOff()) << c.name;
            EXPECT_EQ (position, 5) << c.name;
            released.emplace_back (message.getChannel(), message.getNoteNumber());
        }

        std::sort (released.begin(), released.end());
        EXPECT_EQ (released, c.released) << c.name;
        // Note-offs never reach the choke path. In the repeat check below, only a note-off with no
        // id but a concrete channel and key, like the channel 4 key 40 case, still yields one MIDI
        // note-off after its note was released.
        EXPECT_TRUE (sink.chokes.empty()) << c.name;

        // A released note is forgotten: the same note-off again releases nothing more.
        EXPECT_EQ (translate (translator, noteOff, { 0, 16, true }, sink).events.size(), c.noteId < 0 && c.channel >= 0 && c.key >= 0 ? 1u : 0u) << c.name;
    }
}

TEST (ClapEventTranslator, ChokesReachTheSinkAndNeverBecomeMidi)
{
    struct Case { const char* name; int32_t noteId; int channel; int key; std::vector<std::pair<int, int>> choked; };
    // The held note has id 7 on channel 2, key 38. A choke by id is reported with that note's
    // 0-based channel and key. Wildcard chokes reach the sink with their -1 fields unchanged, and
    // an unknown id reports nothing.
    const Case cases[] = {
        { "everything", -1, -1, -1, { { -1, -1 } } },
        { "one channel", -1, 3, -1, { { 3, -1 } } },
        { "one key", -1, -1, 38, { { -1, 38 } } },
        { "note id", 7, -1, -1, { { 2, 38 } } },
        { "unknown note id", 8, -1, -1, {} },
    };

    for (const auto& c : cases)
    {
        ClapEventTranslator translator;
        RecordingSink sink;
        ClapInputEventList list;
        addNoteEvent (list, clapabi::eventNoteOn, 0, 7, 0, 2, 38);
        addNoteEvent (list, clapabi::eventNoteChoke, 0, c.noteId, -1, c.channel, c.key);

        const auto result = translate (translator, list, { 0, 16, true }, sink);
        // Only the note-on becomes MIDI; the choke in the same list yields no MIDI message at all.
        ASSERT_EQ (result.events.size(), 1u) << c.name;
        EXPECT_TRUE (result.events[0].second.isNoteOn()) << c.name;
        EXPECT_EQ (sink.chokes, c.choked) << c.name;
    }
}

// A held note without an id is followed by note-offs and chokes over every mix of wildcard and
// concrete channel and key; none of them may come out as a controller message.
TEST (ClapEventTranslator, NoHostNoteEventBecomesAController)
{
    ClapEventTranslator translator;
    RecordingSink sink;
    ClapInputEventList list;
    addNoteEvent (list, clapabi::eventNoteOn, 0, -1, 0, 0, 60);
    for (const auto type : { clapabi::eventNoteOff, clapabi::eventNoteChoke })
        for (const int channel : { -1, 0, 9 })
            for (const int key : { -1, 60 })
                addNoteEvent (list, type, 0, -1, -1, channel, key);

    for (const auto& [position, message] : translate (translator, list, { 0, 8, true }, sink).events)
        EXPECT_FALSE (message.isController()) << message.getDescription();
}

// Each call starts at the previous end sample and next-event index. The choke at 40 and the tempo
// change at 70 end the range just before themselves and are delivered at the start of the next
// call. The choke at 500 is clamped to sample 127, so the third range ends there and the final
// one-sample range delivers only that choke.
TEST (ClapEventTranslator, ChokesAndTransportChangesEndARangeAtTheirSample)
{
    ClapInputEventList list;
    list.addNote (clapabi::eventNoteOn, 10, 60, 1.0);
    addNoteEvent (list, clapabi::eventNoteChoke, 40, -1, -1, -1, -1);
    list.addNote (clapabi::eventNoteOn, 40, 62, 1.0);
    const auto tempoChange = transportEvent (70, 90.0);
    list.add (tempoChange.header);
    list.addNote (clapabi::eventNoteOn, 80, 64, 1.0);
    addNoteEvent (list, clapabi::eventNoteChoke, 500, -1, -1, -1, -1);   // late: lands on the last sample

    ClapEventTranslator translator;
    RecordingSink sink;

    struct Expected { uint32_t start, end; size_t notes; size_t chokes; size_t tempos; };
    // Choke and tempo counts are cumulative because one sink serves every call.
    const Expected ranges[] = { { 0, 40, 1, 0, 0 }, { 40, 70, 1, 1, 0 }, { 70, 127, 1, 1, 1 }, { 127, 128, 0, 2, 1 } };

    uint32_t next = 0;
    for (const auto& r : ranges)
    {
        const auto result = translate (translator, list, { r.start, 128, true }, sink, next);
        EXPECT_EQ (result.endSample, r.end) << r.start;
        EXPECT_EQ (result.events.size(), r.notes) << r.start;
        EXPECT_EQ (sink.chokes.size(), r.chokes) << r.start;
        EXPECT_EQ (sink.tempos.size(), r.tempos) << r.start;

        if (! result.events.empty())
        {
            // Positions are relative to the range start: the note at 10 stays 10, the note at 40
            // in the range from 40 lands at 0, and the note at 80 in the range from 70 lands at
            // 10.
            EXPECT_EQ (result.events[0].first, r.start == 0 ? 10 : (r.start == 70 ? 10 : 0)) << r.start;
        }

        next = result.nextEvent;
    }

    // After the fourth range every event has been consumed, including the clamped late choke.
    EXPECT_EQ (next, list.size());
    ASSERT_EQ (sink.tempos.size(), 1u);
    EXPECT_EQ (sink.tempos[0], 90.0);
}

// Every event here must be dropped: CLAP notes whose key or channel falls outside the MIDI range,
// MIDI bytes that are not a usable channel message, a note header declaring only 20 bytes, and a
// note outside the core event space.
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
    // A declared size of 20 is too small to hold a whole note event, even though the key is valid.
    shortNote.header = { 20, 0, clapabi::coreEventSpaceId, clapabi::eventNoteOn, 0 };
    shortNote.key = 60;
    list.add (shortNote.header);

    clapabi::EventNote otherSpace {};
    // Space id 7 is not the core event space, so the note is skipped even though its fields are
    // valid.
    otherSpace.header = { (uint32_t) sizeof (otherSpace), 0, 7, clapabi::eventNoteOn, 0 };
    otherSpace.key = 60;
    otherSpace.velocity = 1.0;
    list.add (otherSpace.header);

    EXPECT_TRUE (translateBlock (list, 32).events.empty());
}

// Controller, program change and pitch wheel are copied through at their offsets. The program
// change keeps its two-byte length, so the trailing zero byte given to addMidi is not emitted.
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

// A time past the block (500 in 64 frames) is clamped to sample 63 instead of being dropped.
TEST (ClapEventTranslator, LateEventsLandOnTheLastSample)
{
    ClapInputEventList list;
    list.addNote (clapabi::eventNoteOn, 500, 60, 1.0);
    const auto result = translateBlock (list, 64);
    ASSERT_EQ (result.events.size(), 1u);
    EXPECT_EQ (result.events[0].first, 63);
}

// With the third flag false, the range 0-100 stops before the parameter value and note at sample
// 100 and returns next event 1, so the second call resumes there. Offsets in the second range are
// relative to 100, so 150 lands at 50, and a next event of 4 means the whole list was consumed.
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
    // The parameter at sample 100 belongs to the next range, so nothing has reached the sink yet.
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

// applyParamValues picks only the parameter values out of the list and hands them to the sink in
// list order. A null list leaves the sink untouched.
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

// Puts 100 more note-ons than maximumEventsPerBlock into one prepared buffer; translate stops
// adding at the cap.
TEST (ClapEventTranslator, EventsBeyondThePreparedRoomAreDroppedNotAllocated)
{
    ClapInputEventList list;
    for (int i = 0; i < ClapEventTranslator::maximumEventsPerBlock + 100; ++i)
        list.addMidi (0, 0x90, 60, 100);

    juce::MidiBuffer midi;
    ClapEventTranslator::prepare (midi);
    RecordingSink sink;
    ClapEventTranslator translator;
    translator.translate (list.get(), 0, { 0, 16, true }, midi, sink);
    EXPECT_EQ (midi.getNumEvents(), ClapEventTranslator::maximumEventsPerBlock);
}
