/*
 * Tests MidiSchedule, which stores note and MIDI-file events at absolute sample positions and
 * copies into a buffer the events of one block, rebased to the block's start. eventsOf flattens a
 * buffer into position, on/off and note for easy comparison. makeMidiFile writes a one-track file
 * at 120 bpm in memory for addMidiFile to read. Each test builds its own schedule and walks it
 * with fillBlock.
 */
#include <gtest/gtest.h>

#include "tools/render/MidiSchedule.h"

namespace
{
// One delivered event; position is the offset inside the block.
struct Event
{
    int position;
    bool isNoteOn;
    int note;
};

std::vector<Event> eventsOf (const juce::MidiBuffer& buffer)
{
    std::vector<Event> events;
    for (const auto metadata : buffer)
    {
        const auto message = metadata.getMessage();
        events.push_back ({ metadata.samplePosition, message.isNoteOn(), message.getNoteNumber() });
    }
    return events;
}

// The tempo event is 500000 µs per quarter note; timestamps are given in ticks, and
// updateMatchedPairs links each note-on to its note-off before writing.
juce::MemoryBlock makeMidiFile (int ticksPerQuarter, std::initializer_list<std::pair<int, juce::MidiMessage>> timedMessages)
{
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent (500000)); // 120 bpm
    for (const auto& [ticks, message] : timedMessages)
    {
        auto timed = message;
        timed.setTimeStamp (ticks);
        track.addEvent (timed);
    }
    track.updateMatchedPairs();

    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarter);
    file.addTrack (track);

    juce::MemoryOutputStream out;
    // A failed write is recorded as a test failure, but the helper still returns whatever bytes
    // were produced.
    EXPECT_TRUE (file.writeTo (out));
    return out.getMemoryBlock();
}
} // namespace

TEST (MidiSchedule, NotesLandInTheirBlocksAtOffsetsFromTheBlockStart)
{
    MidiSchedule schedule;
    schedule.addNote (0, 60, 100);
    schedule.addNote (255, 62, 1);
    schedule.addNote (256, 64, 300);
    // addNote (position, note, length) adds a note-on at position and a note-off at position +
    // length, so three notes make six events.
    EXPECT_EQ (schedule.getNumEvents(), 6);

    juce::MidiBuffer block;
    // The block covers samples 0 to 255: note 60 on at 0 and off at 100, then note 62 on at 255;
    // 62's note-off at 256 belongs to the next block.
    schedule.fillBlock (0, 256, block);
    auto events = eventsOf (block);
    ASSERT_EQ (events.size(), 3u);
    EXPECT_EQ (events[0].position, 0);
    EXPECT_TRUE (events[0].isNoteOn);
    EXPECT_EQ (events[1].position, 100);
    EXPECT_FALSE (events[1].isNoteOn);
    EXPECT_EQ (events[2].position, 255);
    EXPECT_EQ (events[2].note, 62);

    // The reused buffer holds only this block's two events afterwards, so fillBlock replaces its
    // contents instead of appending.
    schedule.fillBlock (256, 256, block);
    events = eventsOf (block);
    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[0].position, 0);   // 62's note-off at 256
    EXPECT_FALSE (events[0].isNoteOn);
    EXPECT_EQ (events[1].position, 0);   // 64's note-on at 256
    EXPECT_TRUE (events[1].isNoteOn);

    schedule.fillBlock (512, 1, block);
    EXPECT_TRUE (eventsOf (block).empty());

    // Note 64's note-off lies at 256 + 300 = 556, the very start of this block, giving offset 0.
    schedule.fillBlock (556, 17, block);
    events = eventsOf (block);
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0].position, 0);
    EXPECT_EQ (events[0].note, 64);
}

TEST (MidiSchedule, EveryEventIsDeliveredOnceWhateverTheBlockSize)
{
    MidiSchedule schedule;
    // The last note starts at 49 × 37 = 1813 and ends at 1813 + 54 = 1867, so all 100 events lie
    // well before sample 10000 for every block size.
    for (int i = 0; i < 50; ++i)
        schedule.addNote (i * 37, 36 + i, 5 + i);

    for (int blockSize : { 1, 17, 256, 4096 })
    {
        int delivered = 0;
        juce::MidiBuffer block;
        for (juce::int64 start = 0; start < 10000; start += blockSize)
        {
            schedule.fillBlock (start, blockSize, block);
            for (const auto metadata : block)
            {
                EXPECT_TRUE (juce::isPositiveAndBelow (metadata.samplePosition, blockSize));
                ++delivered;
            }
        }
        EXPECT_EQ (delivered, 100) << blockSize;
    }
}

TEST (MidiSchedule, EventsBeyondTheLastPositionAreDropped)
{
    MidiSchedule schedule;
    // The note-off at maximumPosition + 8 lies past the last position and is dropped, leaving only
    // the note-on.
    schedule.addNote (MidiSchedule::maximumPosition - 2, 60, 10);
    EXPECT_EQ (schedule.getNumEvents(), 1);

    juce::MidiBuffer block;
    // The block spans maximumPosition - 16 onward for 64 samples, so the note-on lands at offset
    // 14.
    schedule.fillBlock (MidiSchedule::maximumPosition - 16, 64, block);
    EXPECT_EQ (block.getNumEvents(), 1);
    schedule.fillBlock (MidiSchedule::maximumPosition + 100, 64, block);
    EXPECT_EQ (block.getNumEvents(), 0);
}

TEST (MidiSchedule, MidiFileEventsAreTimedByTheFileTempo)
{
    // At 96 ticks per quarter note, 48 ticks is half a quarter, or 12000 samples; 96 ticks is
    // 24000 samples and 192 ticks is 48000.
    const auto data = makeMidiFile (96, { { 0, juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100) },
                                          { 48, juce::MidiMessage::noteOff (1, 36) },
                                          { 96, juce::MidiMessage::controllerEvent (1, 7, 64) },
                                          { 192, juce::MidiMessage::noteOn (10, 42, (juce::uint8) 90) } });
    juce::MemoryInputStream input (data, false);

    MidiSchedule schedule;
    ASSERT_TRUE (schedule.addMidiFile (input, 48000.0).wasOk());

    juce::MidiBuffer block;
    // A single 96000-sample block holds all four events.
    schedule.fillBlock (0, 96000, block);
    std::vector<std::pair<int, juce::MidiMessage>> found;
    for (const auto metadata : block)
        found.emplace_back (metadata.samplePosition, metadata.getMessage());

    // 120 bpm: a quarter is 0.5 s, 24000 samples at 48 kHz; the tempo meta event is left out.
    ASSERT_EQ (found.size(), 4u);
    EXPECT_EQ (found[0].first, 0);
    EXPECT_TRUE (found[0].second.isNoteOn());
    EXPECT_EQ (found[1].first, 12000);
    EXPECT_TRUE (found[1].second.isNoteOff());
    EXPECT_EQ (found[2].first, 24000);
    EXPECT_TRUE (found[2].second.isController());
    EXPECT_EQ (found[3].first, 48000);
    EXPECT_EQ (found[3].second.getChannel(), 10);
}

TEST (MidiSchedule, DataThatIsNotAMidiFileIsRefused)
{
    auto valid = makeMidiFile (96, { { 0, juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100) } });

    // The fixed seed makes the noise identical on every run; the 20 blocks grow from 64 to 311
    // bytes.
    juce::Random random (7);
    std::vector<juce::MemoryBlock> bad;
    bad.emplace_back();                                      // empty
    bad.emplace_back ("RIFF....WAVEfmt ", 16);               // another format
    // Ten bytes end inside the 14-byte header chunk of a standard MIDI file.
    bad.emplace_back (valid.getData(), 10);                  // cut inside the header
    for (int i = 0; i < 20; ++i)
    {
        juce::MemoryBlock noise (64 + (size_t) i * 13);
        random.fillBitsRandomly (noise.getData(), noise.getSize());
        bad.push_back (noise);
    }

    for (const auto& data : bad)
    {
        juce::MemoryInputStream input (data, false);
        MidiSchedule schedule;
        EXPECT_TRUE (schedule.addMidiFile (input, 44100.0).failed()) << data.getSize() << " bytes";
    }
}

TEST (MidiSchedule, AMissingMidiFileIsNamedInTheError)
{
    MidiSchedule schedule;
    const auto result = schedule.addMidiFile (juce::File ("/nonexistent/pattern.mid"), 44100.0);
    ASSERT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("/nonexistent/pattern.mid"));
}

TEST (MidiSchedule, ATruncatedMidiFileNeverCrashes)
{
    const auto valid = makeMidiFile (96, { { 0, juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100) },
                                           { 48, juce::MidiMessage::noteOff (1, 36) },
                                           { 960, juce::MidiMessage::noteOn (1, 38, (juce::uint8) 100) } });

    // Any cut either fails cleanly or yields only well-formed events at valid positions.
    for (size_t size = 0; size < valid.getSize(); ++size)
    {
        // Tries every prefix length from empty up to one byte short of the whole file.
        juce::MemoryInputStream input (valid.getData(), size, false);
        MidiSchedule schedule;
        if (schedule.addMidiFile (input, 44100.0).wasOk())
        {
            juce::MidiBuffer block;
            // 1 << 20 is 1048576 samples, while the last event at 960 ticks is 10 quarter notes,
            // or 5 s, which is 220500 samples at 44.1 kHz, so every surviving event falls in this
            // block.
            schedule.fillBlock (0, 1 << 20, block);
            for (const auto metadata : block)
                EXPECT_GE (metadata.samplePosition, 0);
        }
    }
}

TEST (MidiSchedule, EventsAddedOutOfOrderPlayInTimeOrderAndTiesKeepTheOrderTheyCameIn)
{
    MidiSchedule schedule;
    schedule.addNote (500, 40, 100); // on 500, off 600
    schedule.addNote (100, 41, 400); // on 100, off 500: after note 40's note-on at 500
    schedule.addNote (500, 42, 1);   // on 500, off 501
    schedule.addNote (0, 43, 600);   // on 0, off 600: after note 40's note-off

    struct Expected { int position; bool isNoteOn; int note; };
    // Sorted by position; at 500, note 40's note-on was added first, then note 41's note-off, then
    // note 42's note-on, and at 600 note 40's note-off precedes note 43's.
    const Expected expected[] = { { 0, true, 43 }, { 100, true, 41 }, { 500, true, 40 }, { 500, false, 41 },
                                  { 500, true, 42 }, { 501, false, 42 }, { 600, false, 40 }, { 600, false, 43 } };

    juce::MidiBuffer block;
    schedule.fillBlock (0, 1000, block);
    const auto events = eventsOf (block);
    ASSERT_EQ (events.size(), std::size (expected));
    for (size_t i = 0; i < events.size(); ++i)
    {
        EXPECT_EQ (events[i].position, expected[i].position) << i;
        EXPECT_EQ (events[i].isNoteOn, expected[i].isNoteOn) << i;
        EXPECT_EQ (events[i].note, expected[i].note) << i;
    }
}
