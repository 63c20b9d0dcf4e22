/*
 * Tests that the processor's pattern export writes a standard MIDI file whose division, tempo,
 * time signature, notes and length match the sequencer, and that failed writes are reported. Most
 * tests build a processor, set its pattern, rate, triplet flag and host time signature, then call
 * exportPatternToMidiFile. They read the resulting file back through an external Python mido
 * script that prints JSON, or through its raw bytes. Other tests call PatternMidiFile::timingFor
 * directly, where the step always spans a multiple of 96 ticks and the ticks per quarter note
 * vary. The last test drives the editor's drag source over a read-only earlier export.
 */
#include <gtest/gtest.h>

#include "EditorTestSupport.h"
#include "FileConditions.h"
#include "SequencerTestSupport.h"
#include "TestPaths.h"
#include "TestSupport.h"
#include "processor/PatternMidiFile.h"

#include <sys/stat.h>
#include "processor/TumbaloAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
/** The file as an independent standard-MIDI-file reader (Python's mido) sees it. */
juce::var readWithMido (const juce::File& file)
{
    juce::ChildProcess python;
    // Runs the read_midi.py script from the test files folder with the file path as its argument;
    // if the process cannot start, the empty var returned makes every later isObject assertion
    // fail.
    const juce::StringArray command { "/usr/bin/python3", juce::String (TUMBALO_EDITOR_TEST_FILES) + "/read_midi.py",
                                      file.getFullPathName() };
    if (! python.start (command))
        return {};

    // All output is read before waiting, and the wait is bounded at ten seconds; output that is
    // not JSON parses to a non-object var.
    const auto output = python.readAllProcessOutput();
    python.waitForProcessToFinish (10000);
    return juce::JSON::parse (output);
}

// One note_on or note_off as the script reports it; ticks are compared as absolute positions, as
// the expected lists show (step 4's note_on at 3 * T, not a delta).
struct NoteEvent
{
    int tick;
    juce::String type;
    int note;
    int velocity;
    bool operator== (const NoteEvent& o) const { return tick == o.tick && type == o.type && note == o.note && velocity == o.velocity; }
};

// Lets gtest print readable NoteEvent values when the vectors differ.
std::ostream& operator<< (std::ostream& os, const NoteEvent& e)
{
    return os << e.type << " " << e.note << "/" << e.velocity << " @" << e.tick;
}

// Keeps only note_on and note_off events, in file order, so tempo, signature and end-of-track
// events do not disturb the comparison.
std::vector<NoteEvent> notesOf (const juce::var& track)
{
    std::vector<NoteEvent> notes;
    for (const auto& event : *track.getArray())
    {
        const auto type = event["type"].toString();
        if (type == "note_on" || type == "note_off")
            notes.push_back ({ (int) event["tick"], type, (int) event["note"], (int) event["velocity"] });
    }
    return notes;
}

// Returns the first event of the given type, or an empty var when the track has none.
juce::var findEvent (const juce::var& track, const juce::String& type)
{
    for (const auto& event : *track.getArray())
        if (event["type"].toString() == type)
            return event;
    return {};
}

/** Steps 1 and 4 of an eight-step pattern, and a step past the count that must not appear. */
void setUpPattern (TumbaloAudioProcessor& processor)
{
    // Every step of every track is cleared first, so only the steps set below can sound.
    for (auto& track : processor.arpeggiator.steps)
        for (auto& step : track)
            step = 0;

    for (int t : { 0, 2, 4, 5 })
        processor.arpeggiator.steps[(size_t) t][0] = 1;
    processor.arpeggiator.steps[0][3] = 1;
    // Step 11 lies past the eight-step count, so it must not appear in the export.
    processor.arpeggiator.steps[1][10] = 1;
    processor.arpeggiator.numSteps = 8;
    processor.sequencerSteps = 8;
}

/** The plug-in window open on a data folder of its own. */
class PatternMidiExportFromTheWindow : public tumbalo::editortest::EditorFixture
{
protected:
    void SetUp() override
    {
        tumbalo::test::useFreshDataFolder();
        EditorFixture::SetUp();
    }
};
} // namespace

using tumbalo::editortest::pumpMessagesUntil;

TEST (PatternMidiExport, EveryRateReadsBackWithTheStepLengthTheSequencerPlays)
{
    TumbaloAudioProcessor processor;
    setUpPattern (processor);
    processor.bpm = 100.0;
    // The numerator sits in the upper 16 bits and the denominator in the lower 16, so this is 3/4.
    processor.hostTimeSignature = (3u << 16) | 4u;

    // quartersPerStep is the expected step length; rate 0 is a whole bar of 3/4, three quarters,
    // with or without the triplet flag.
    struct Case { int rate; bool triplet; double quartersPerStep; };
    const Case cases[] = {
        { 0, false, 3.0 },      { 0, true, 3.0 }, // a bar of the host's 3/4, with or without the flag
        { 1, false, 2.0 },      { 1, true, 4.0 / 3.0 },
        { 2, false, 1.0 },      { 2, true, 2.0 / 3.0 },
        { 3, false, 0.5 },      { 3, true, 1.0 / 3.0 },
        { 4, false, 0.25 },     { 4, true, 1.0 / 6.0 },
        { 5, false, 0.125 },    { 5, true, 1.0 / 12.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("rate " + std::to_string (c.rate) + (c.triplet ? " triplet" : " straight"));
        processor.currentRate = c.rate;
        processor.stepperTriplet = c.triplet;
        processor.sequencerPower = true;

        ASSERT_TRUE (processor.exportPatternToMidiFile().wasOk());
        // A successful export turns the sequencer off.
        EXPECT_FALSE (processor.sequencerPower.load()) << "the host plays the exported notes instead";

        const auto midi = readWithMido (processor.getMidiExportFile());
        ASSERT_TRUE (midi.isObject());
        EXPECT_EQ ((int) midi["type"], 1);
        ASSERT_EQ (midi["tracks"].size(), 1);

        const int division = midi["ticksPerBeat"];
        const auto track = midi["tracks"][0];
        // In 3/4 the division is 96 divided by the step's length in quarters, for example 96 /
        // (2/3) = 144 for a triplet at rate 2, and 96 / 3 = 32 for a bar.
        const auto timing = PatternMidiFile::timingFor (c.rate, c.triplet, 3, 4);
        const int T = timing.ticksPerStep;
        EXPECT_EQ (division, timing.ticksPerQuarterNote);
        EXPECT_EQ (T, 96) << "every rate keeps 96 ticks per step";
        EXPECT_NEAR ((double) T / division, c.quartersPerStep, 1.0e-12);

        const auto tempo = findEvent (track, "set_tempo");
        EXPECT_EQ ((int) tempo["tick"], 0);
        // 60,000,000 microseconds per minute divided by 100 bpm gives 600000 per quarter.
        EXPECT_EQ ((int) tempo["tempo"], 600000);
        const auto signature = findEvent (track, "time_signature");
        EXPECT_EQ ((int) signature["tick"], 0);
        EXPECT_EQ ((int) signature["numerator"], 3);
        EXPECT_EQ ((int) signature["denominator"], 4);

        // Each hit lasts exactly one step: a note_on at velocity 127 at the step's start and a
        // note_off at velocity 0 one step later. Step 1 sounds on four tracks; step 4 sounds only
        // on track 0, from 3T to 4T.
        const std::vector<NoteEvent> expected {
            { 0, "note_on", 60, 127 },    { 0, "note_on", 64, 127 },    { 0, "note_on", 67, 127 },    { 0, "note_on", 69, 127 },
            { T, "note_off", 60, 0 },     { T, "note_off", 64, 0 },     { T, "note_off", 67, 0 },     { T, "note_off", 69, 0 },
            { 3 * T, "note_on", 60, 127 }, { 4 * T, "note_off", 60, 0 },
        };
        EXPECT_EQ (notesOf (track), expected);

        const auto end = findEvent (track, "end_of_track");
        // The end-of-track marker sits at 8 * T even though the last note ends at 4 * T.
        EXPECT_EQ ((int) end["tick"], 8 * T) << "the clip lasts the whole eight-step cycle";
    }
}

TEST (PatternMidiExport, TheTimeSignatureStatesTwentyFourClocksPerClickAndEightThirtySecondsPerQuarter)
{
    TumbaloAudioProcessor processor;
    setUpPattern (processor);
    processor.bpm = 120.0;
    processor.currentRate = 4;

    struct Case { std::uint32_t numerator, denominator; int statedNumerator, statedDenominator, powerOfTwo; };
    // powerOfTwo is the denominator's exponent as the signature meta event stores it, 8 giving 3.
    // The 3/5 case, whose denominator is not a power of two, is stated as 4/4.
    const Case cases[] = { { 4, 4, 4, 4, 2 }, { 3, 4, 3, 4, 2 }, { 6, 8, 6, 8, 3 }, { 7, 8, 7, 8, 3 },
                           { 5, 4, 5, 4, 2 }, { 2, 2, 2, 2, 1 }, { 11, 16, 11, 16, 4 }, { 3, 5, 4, 4, 2 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.numerator) + "/" + std::to_string (c.denominator));
        processor.hostTimeSignature = (c.numerator << 16) | c.denominator;
        ASSERT_TRUE (processor.exportPatternToMidiFile().wasOk());

        const auto midi = readWithMido (processor.getMidiExportFile());
        ASSERT_TRUE (midi.isObject());
        const auto signature = findEvent (midi["tracks"][0], "time_signature");
        EXPECT_EQ ((int) signature["tick"], 0);
        EXPECT_EQ ((int) signature["numerator"], c.statedNumerator);
        EXPECT_EQ ((int) signature["denominator"], c.statedDenominator);
        EXPECT_EQ ((int) signature["clocksPerClick"], 24);
        EXPECT_EQ ((int) signature["thirtySecondsPerQuarter"], 8);

        // The track opens with the tempo and then the signature, both at delta 0, byte for byte.
        juce::MemoryBlock bytes;
        ASSERT_TRUE (processor.getMidiExportFile().loadFileAsData (bytes));
        const auto* data = static_cast<const juce::uint8*> (bytes.getData());
        // A 14-byte header chunk and the 8-byte track chunk header put the first track event at
        // offset 22. The 16 bytes compared are the tempo event, the signature event and the next
        // delta.
        ASSERT_GT (bytes.getSize(), (size_t) 22 + 8 + 8);
        const std::vector<int> trackStart (data + 22, data + 22 + 16);
        // 0x07a120 is 500000 microseconds per quarter, which is 120 bpm.
        const std::vector<int> expected { 0x00, 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20,
                                          0x00, 0xff, 0x58, 0x04, c.statedNumerator, c.powerOfTwo, 24, 8,
                                          0x00 };
        EXPECT_EQ (trackStart, expected);
    }
}

TEST (PatternMidiExport, DivisionFollowsTheStepLengthInFourFour)
{
    struct Case { int rate; bool triplet; int division; };
    // In 4/4 the division is 96 / quartersPerStep: a bar (4 quarters) gives 24, and a triplet at
    // rate 5 (1/12 quarter) gives 1152. Out-of-range rates 9 and -1 give 96, the same as a
    // straight quarter.
    const Case cases[] = { { 0, false, 24 }, { 0, true, 24 }, { 1, false, 48 }, { 1, true, 72 }, { 2, false, 96 },
                           { 2, true, 144 }, { 3, false, 192 }, { 3, true, 288 }, { 4, false, 384 }, { 4, true, 576 },
                           { 5, false, 768 }, { 5, true, 1152 }, { 9, false, 96 }, { -1, true, 96 } };
    for (const auto& c : cases)
    {
        const auto timing = PatternMidiFile::timingFor (c.rate, c.triplet, 4, 4);
        EXPECT_EQ (timing.ticksPerQuarterNote, c.division) << c.rate << (c.triplet ? "T" : "");
        EXPECT_EQ (timing.ticksPerStep, 96);
    }
}

TEST (PatternMidiExport, BarsWithOddLengthsKeepAnExactWholeNumberDivision)
{
    struct Case { int numerator, denominator; double quartersPerBar; };
    // A bar of 7/8 is 3.5 quarters and 11/16 is 2.75. Signatures with a zero or non-power-of-two
    // part fall back to four quarters.
    const Case cases[] = { { 4, 4, 4.0 }, { 3, 4, 3.0 }, { 6, 8, 3.0 }, { 5, 4, 5.0 }, { 7, 8, 3.5 }, { 11, 16, 2.75 },
                           { 2, 2, 4.0 }, { 0, 4, 4.0 }, { 3, 5, 4.0 }, { 4, 0, 4.0 } };
    for (const auto& c : cases)
    {
        const auto timing = PatternMidiFile::timingFor (0, false, c.numerator, c.denominator);
        EXPECT_GT (timing.ticksPerQuarterNote, 0);
        // The division has to fit in 15 bits and stay whole. When 96 ticks cannot give a whole
        // division, the step grows to a larger multiple of 96.
        EXPECT_LE (timing.ticksPerQuarterNote, 0x7fff);
        EXPECT_EQ (timing.ticksPerStep % 96, 0);
        EXPECT_NEAR ((double) timing.ticksPerStep / timing.ticksPerQuarterNote, c.quartersPerBar, 1.0e-12)
            << c.numerator << "/" << c.denominator;
    }
}

TEST (PatternMidiExport, MappedNotesEmptyPatternsAndSharedNotesReadBack)
{
    TumbaloAudioProcessor processor;
    for (auto& track : processor.arpeggiator.steps)
        for (auto& step : track)
            step = 0;
    processor.arpeggiator.numSteps = 4;
    processor.currentRate = 4;
    processor.stepperTriplet = false;

    ASSERT_TRUE (processor.exportPatternToMidiFile().wasOk());
    auto midi = readWithMido (processor.getMidiExportFile());
    EXPECT_TRUE (notesOf (midi["tracks"][0]).empty()) << "an empty pattern is a valid file without notes";
    // An empty pattern still lasts numSteps steps: 4 * 96 ticks at rate 4.
    EXPECT_EQ ((int) findEvent (midi["tracks"][0], "end_of_track")["tick"], 4 * 96);

    // Tracks 1 and 3 are mapped to the same note and both hit step 3, at tick 2 * 96 = 192. The
    // expected list keeps both pairs instead of merging them.
    processor.instrumentNote[1] = 36;
    processor.instrumentNote[3] = 36;
    processor.arpeggiator.steps[1][2] = 1;
    processor.arpeggiator.steps[3][2] = 1;

    ASSERT_TRUE (processor.exportPatternToMidiFile().wasOk());
    midi = readWithMido (processor.getMidiExportFile());
    const std::vector<NoteEvent> expected { { 192, "note_on", 36, 127 }, { 192, "note_on", 36, 127 },
                                            { 288, "note_off", 36, 0 }, { 288, "note_off", 36, 0 } };
    EXPECT_EQ (notesOf (midi["tracks"][0]), expected);
}

TEST (PatternMidiExport, AFailedWriteIsReportedAndLeavesNoFileToDrag)
{
    TumbaloAudioProcessor processor;
    ASSERT_TRUE (processor.exportPatternToMidiFile().wasOk());
    const auto exported = processor.getMidiExportFile();
    ASSERT_TRUE (exported.existsAsFile());

    // Only a folder that cannot hold the file makes a write fail for root: the temp folder becomes
    // a plain file.
    const auto temp = exported.getParentDirectory();
    // Swapping the export's folder for a plain file makes the next write fail.
    ASSERT_TRUE (temp.deleteRecursively());
    ASSERT_TRUE (temp.replaceWithText ("in the way"));

    const auto result = processor.exportPatternToMidiFile();
    EXPECT_TRUE (result.failed());
    // The error names the file, and no partial file is left behind for a drag to pick up.
    EXPECT_TRUE (result.getErrorMessage().contains ("Tumbalo.mid"));
    EXPECT_FALSE (processor.getMidiExportFile().existsAsFile());

    ASSERT_TRUE (temp.deleteFile());
}

// Dragging the pattern out over an earlier export that the user made read-only: the drag does not
// start, the window says why with the system's cause, and the file stays as the user left it.
TEST_F (PatternMidiExportFromTheWindow, AReadOnlyEarlierFileStopsTheDragSaysWhyAndIsKept)
{
    auto& source = window().dragDropMidi;
    juce::StringArray errors, dragged;
    // The reporter and drag starter record calls instead of showing dialogs or starting a system
    // drag.
    source.setErrorReporter ([&errors] (const juce::String& title, const juce::String& text) { errors.add (title + ": " + text); });
    source.setDragStarter ([&dragged] (const juce::StringArray& files, juce::Component&, std::function<void()>)
    {
        dragged.addArray (files);
        return true;
    });

    const juce::File file (source.midiFilePath);
    ASSERT_EQ (file, processor.getMidiExportFile());
    ASSERT_TRUE (file.replaceWithText ("the export the user keeps"));
    // Mode 0444 makes the earlier export read-only.
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0444), 0);

    {
        // Root would pass the file's bits: the export runs as the user's would.
        tumbalo::test::WithoutPermissionOverride asAUser;
        source.mouseDown (tumbalo::test::mouseAt (source, { 10, 10 }, { 10, 10 }));
        // The export runs on the press; the test waits until the error is reported before it
        // drags.
        ASSERT_TRUE (pumpMessagesUntil ([&errors] { return ! errors.isEmpty(); })) << "the press was never answered";
    }
    // These drags and the release follow the failed press; the drag starter must never be called.
    for (int i = 1; i <= 4; ++i)
        source.mouseDrag (tumbalo::test::mouseAt (source, { 10 + 5 * i, 10 }, { 10, 10 }));
    source.mouseUp (tumbalo::test::mouseAt (source, { 30, 10 }, { 10, 10 }));

    EXPECT_TRUE (dragged.isEmpty()) << dragged.joinIntoString (";");
    ASSERT_EQ (errors.size(), 1);
    EXPECT_TRUE (errors[0].startsWith (DragDropMidi::exportErrorTitle)) << errors[0];
    EXPECT_TRUE (errors[0].contains ("Permission denied")) << errors[0];
    EXPECT_TRUE (errors[0].contains ("read-only")) << errors[0];
    ASSERT_TRUE (file.existsAsFile()) << "the read-only file was removed";
    EXPECT_EQ (file.loadFileAsString(), "the export the user keeps");
    ::chmod (file.getFullPathName().toRawUTF8(), 0644);
}
