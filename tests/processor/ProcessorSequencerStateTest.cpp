#include <gtest/gtest.h>

#include "MessageLoopStep.h"
#include "SequencerTestSupport.h"
#include "TestSupport.h"

using namespace tumbalo::test;

namespace
{
struct EditorChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++calls; }
    int calls = 0;
};

/** Deletes the MIDI-learn file before and after a test, so no test sees another's mapping. */
struct LearnFileGuard
{
    explicit LearnFileGuard (const juce::File& f) : file (f) { file.deleteFile(); }
    ~LearnFileGuard() { file.deleteFile(); }
    juce::File file;
};

juce::MidiBuffer controller (int number, int value, int position = 0)
{
    return midiOf ({ { juce::MidiMessage::controllerEvent (3, number, value), position } });
}

/** A prepared processor whose learn file is removed before and after, with a learn armed for
    parameter 24 ("Drive") and a stopped host. */
struct ArmedLearn
{
    ArmedLearn()
    {
        ensureParameters (processor);
        processor.prepareToPlay (44100.0, 256);
        processor.midiLearn.learningIndex = 24;
    }

    TumbaloAudioProcessor processor;
    LearnFileGuard guard { processor.midiLearnFile() };
    FakePlayHead head;
    BlockRunner runner { processor, head };
};
} // namespace

TEST (ProcessorSequencerState, ConstructionGivesTheDefaults)
{
    TumbaloAudioProcessor processor;
    // The default note map, stated in figures here alone: the other tests take it from NoteMap.
    const int notes[] = { 60, 62, 64, 65, 67, 69 };
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ (processor.instrumentNote[i].load(), notes[i]);
        EXPECT_EQ (processor.arpeggiator.trackNote[i].load(), notes[i]);
        EXPECT_FALSE (processor.instrumentMuted[i].load());
        EXPECT_FALSE (processor.arpeggiator.randomTrack[i].load());
    }
    EXPECT_EQ (processor.startNote.load(), 72);
    EXPECT_EQ (processor.stopNote.load(), 74);
    EXPECT_TRUE (processor.arpReset.load());
    EXPECT_FALSE (processor.startWithKey.load());
    EXPECT_FALSE (processor.detectNoteOff.load());
    EXPECT_EQ (processor.currentRate.load(), 3);
    EXPECT_EQ (processor.stepLength.load(), 0.25);
    EXPECT_FALSE (processor.stepperTriplet.load());
    EXPECT_TRUE (processor.sequencerPower.load());
    EXPECT_FALSE (processor.sequencerRunning.load());
    EXPECT_FALSE (processor.freeRunning.load());
    EXPECT_FALSE (processor.startedByKey.load());
    EXPECT_EQ (processor.sequencerSteps.load(), 32);
    EXPECT_EQ ((int) processor.arpeggiator.numSteps, 32);
    EXPECT_FALSE (processor.patternChanged.load());
    EXPECT_EQ (processor.midiLearn.getNumParameters(), processor.getParameters().size());

    const std::vector<std::vector<int>> pattern {
        { 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30 },
        { 4, 12, 20, 28 },
        { 0, 8, 11, 16, 24, 27 },
        {},
        { 0, 3, 6, 10, 12, 16, 19, 22, 26, 28 },
        { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31 },
    };
    for (size_t t = 0; t < 6; ++t)
    {
        std::vector<int> on;
        for (int s = 0; s < 32; ++s)
            if (processor.arpeggiator.steps[t][(size_t) s].load() != 0)
                on.push_back (s);
        EXPECT_EQ (on, pattern[t]) << "track " << t;
    }
}

TEST (ProcessorSequencerState, ReRolledPatternsReachTheEditorThroughTheMessageThread)
{
    TumbaloAudioProcessor processor;
    EditorChangeCounter editor;
    processor.addChangeListener (&editor);

    // Another broadcaster is ignored.
    juce::ChangeBroadcaster other;
    processor.changeListenerCallback (&other);
    EXPECT_FALSE (processor.patternChanged.load());

    // A wrap with a random track: the audio thread only raises a flag.
    processor.arpeggiator.randomTrack[5] = true;
    processor.arpeggiator.numSteps = 1;
    processor.currentRate = 5;
    processor.prepareToPlay (44100.0, 4096);
    FakePlayHead head;
    head.playing = false;
    processor.sequencerRunning = true;
    processor.freeRunning = true;
    BlockRunner runner (processor, head);
    runner.run (4096, 4096);
    EXPECT_TRUE (processor.arpeggiator.isChangePending());
    EXPECT_FALSE (processor.patternChanged.load());

    processor.handleAudioThreadRequests();
    EXPECT_FALSE (processor.arpeggiator.isChangePending());
    EXPECT_TRUE (processor.patternChanged.load());

    // The processor's own message to the editor is asynchronous.
    EXPECT_EQ (editor.calls, 0);
    processor.dispatchPendingMessages();
    EXPECT_EQ (editor.calls, 1);
    processor.removeChangeListener (&editor);
}

TEST (ProcessorSequencerState, LearnedControllersSetTheirParameter)
{
    TumbaloAudioProcessor processor;
    ensureParameters (processor);
    processor.prepareToPlay (44100.0, 256);
    FakePlayHead head;
    head.playing = false;
    BlockRunner runner (processor, head);

    processor.midiLearn.assign (26, 7);

    struct Case { int value; float expected; };
    for (const auto& c : { Case { 64, 64.0f / 127.0f }, Case { 127, 1.0f }, Case { 0, 0.0f } })
    {
        runner.block (256, controller (7, c.value, 17));
        EXPECT_FLOAT_EQ (processor.getParameters()[26]->getValue(), c.expected) << c.value;
    }

    // Unmapped controllers move nothing.
    const float before = processor.getParameters()[24]->getValue();
    runner.block (256, controller (8, 99));
    EXPECT_EQ (processor.getParameters()[24]->getValue(), before);
}

TEST (ProcessorSequencerState, ALearnIsCapturedOnTheAudioThreadAndWrittenOnTheMessageThread)
{
    ArmedLearn learn;
    auto& [processor, guard, head, runner] = learn;
    runner.block (256, controller (1, 127));

    EXPECT_EQ (processor.midiLearn.learningIndex.load(), -1);
    EXPECT_EQ (processor.midiLearn.parameterForController (1), 24);
    EXPECT_FLOAT_EQ (processor.getParameters()[24]->getValue(), 1.0f); // the same message already applies
    EXPECT_FALSE (guard.file.exists()) << "no file I/O inside processBlock";

    processor.handleAudioThreadRequests();
    ASSERT_TRUE (guard.file.existsAsFile());
    EXPECT_EQ (guard.file.loadFileAsString(),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Tumbalo_MidiLearn 24=\"1\"/>\r\n");

    // The next instance reads the mapping when it is made.
    TumbaloAudioProcessor next;
    ensureParameters (next);
    next.midiLearn.loadFromFile (next.midiLearnFile());
    EXPECT_EQ (next.midiLearn.parameterForController (1), 24);

    // A learn index beyond the parameters is dropped without a capture or a write.
    guard.file.deleteFile();
    processor.midiLearn.learningIndex = 500;
    runner.block (256, controller (2, 10));
    processor.handleAudioThreadRequests();
    EXPECT_EQ (processor.midiLearn.learningIndex.load(), -1);
    EXPECT_EQ (processor.midiLearn.parameterForController (2), -1);
    EXPECT_FALSE (guard.file.exists());
}

TEST (ProcessorSequencerState, LearnFileLivesInTheSettingsFolderOfTheDataHome)
{
    TumbaloAudioProcessor processor;
    const auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    EXPECT_EQ (processor.midiLearnFile().getFullPathName(), dataHome + "/Orlinde/Settings/Tumbalo.oml");
}

TEST (ProcessorSequencerState, AnIdleProcessorRunsNoTimer)
{
    // Every timer tick wakes JUCE's timer thread and the message thread; an instance nobody looks
    // at must not keep them busy. An open editor hands the flags on at its own refresh instead.
    TumbaloAudioProcessor processor;
    EXPECT_FALSE (processor.audioThreadRelay.isRunning());

    // An editor closing with nothing left to wait for starts nothing either.
    processor.continueWithoutEditor();
    EXPECT_FALSE (processor.audioThreadRelay.isRunning());
}

TEST (ProcessorSequencerState, ALearnLeftArmedByAClosedEditorIsWrittenAndThenTheTimerStops)
{
    ArmedLearn learn;
    auto& [processor, guard, head, runner] = learn;
    processor.continueWithoutEditor();
    ASSERT_TRUE (processor.audioThreadRelay.isRunning()) << "a learn is armed";

    runner.block (256, controller (5, 100));
    EXPECT_EQ (processor.midiLearn.parameterForController (5), 24);

    // The relay's next tick writes the file, finds nothing more to wait for and stops.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) tumbalo::test::giveUpMs (tumbalo::test::hangBoundMs);
    while (processor.audioThreadRelay.isRunning() && juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (5);

    EXPECT_FALSE (processor.audioThreadRelay.isRunning());
    EXPECT_TRUE (guard.file.existsAsFile());
}
