#include <gtest/gtest.h>

#include "SequencerTestSupport.h"

using namespace tumbalo::test;

namespace
{
constexpr int kickNote = 60;
constexpr int startKey = 72;
constexpr int stopKey = 74;

juce::MidiMessage on (int note, float velocity = 1.0f) { return juce::MidiMessage::noteOn (1, note, velocity); }
juce::MidiMessage off (int note) { return juce::MidiMessage::noteOff (1, note, 0.0f); }

std::vector<juce::MidiMessage> messagesOf (const juce::MidiBuffer& buffer)
{
    std::vector<juce::MidiMessage> result;
    for (const auto meta : buffer)
        result.push_back (meta.getMessage());
    return result;
}
} // namespace

TEST (ProcessorTransport, StartKeyStartsAtItsOwnSample)
{
    struct Case { const char* name; bool hostPlaying; std::vector<juce::int64> onsets; bool freeRunning; };
    const Case cases[] = {
        { "host stopped: free run from the key", false, { 100, 100 + 5513 }, true },
        { "host playing: follows the host grid", true, { 100, 5513 }, false },
    };

    for (const auto& c : cases)
    {
        SequencerFixture f (c.hostPlaying);
        f.processor.startWithKey = true;
        f.runner.block (256, midiOf ({ { on (startKey), 100 } }));
        f.runner.run (5700, 256);

        EXPECT_EQ (f.runner.onsets (kickNote), c.onsets) << c.name;
        EXPECT_TRUE (f.processor.sequencerRunning.load()) << c.name;
        EXPECT_TRUE (f.processor.startedByKey.load()) << c.name;
        EXPECT_EQ (f.processor.freeRunning.load(), c.freeRunning) << c.name;
    }
}

TEST (ProcessorTransport, WithoutTheStartKeyAPlayingHostDoesNotStartTheSequencer)
{
    SequencerFixture f (true);
    f.processor.startWithKey = true;
    f.runner.run (20000, 256);
    EXPECT_FALSE (f.processor.sequencerRunning.load());
    EXPECT_TRUE (f.runner.events.empty());
}

TEST (ProcessorTransport, StopsFlushSoundingNotesAtTheirSample)
{
    struct Case
    {
        const char* name;
        bool detectNoteOff;
        int stopNote;
        juce::MidiMessage stopEvent;
        int stopAt;
        bool stops;
    };

    const Case cases[] = {
        { "stop key", false, stopKey, on (stopKey), 1000, true },
        { "start key released, note-off detected", true, stopKey, off (startKey), 1500, true },
        { "start key at velocity 0, note-off detected", true, stopKey, on (startKey, 0.0f), 1200, true },
        { "start key released, note-off not detected", false, stopKey, off (startKey), 1500, false },
    };

    for (const auto& c : cases)
    {
        SequencerFixture f (false, 4096);
        f.processor.startWithKey = true;
        f.processor.detectNoteOff = c.detectNoteOff;
        f.processor.stopNote = c.stopNote;

        f.runner.block (4096, midiOf ({ { on (startKey), 0 }, { c.stopEvent, c.stopAt } }));
        f.runner.run (4096 * 3, 4096);

        EXPECT_EQ (f.runner.onsets (kickNote).front(), 0) << c.name;
        EXPECT_EQ (f.processor.sequencerRunning.load(), ! c.stops) << c.name;

        if (c.stops)
        {
            EXPECT_EQ (f.runner.releases (kickNote), (std::vector<juce::int64> { c.stopAt })) << c.name;
            EXPECT_EQ (f.runner.onsets (kickNote).size(), 1u) << c.name;
        }
        else
        {
            EXPECT_EQ (f.runner.releases (kickNote).front(), 2757) << c.name;
        }
    }
}

TEST (ProcessorTransport, StartAndStopOnOneKeyStartsAndStopsAtOnce)
{
    SequencerFixture f (false);
    f.processor.startWithKey = true;
    f.processor.stopNote = startKey;
    f.runner.block (256, midiOf ({ { on (startKey), 10 } }));
    f.runner.run (6000, 256);
    EXPECT_FALSE (f.processor.sequencerRunning.load());
    EXPECT_TRUE (f.runner.events.empty());
}

TEST (ProcessorTransport, PowerOffFlushesAtSampleZeroAndDropsThatBlocksHostMidi)
{
    SequencerFixture f (true);
    juce::MidiBuffer probe;
    f.processor.renderedMidiProbe = &probe;
    f.runner.block (256);
    ASSERT_EQ (f.runner.onsets (kickNote), (std::vector<juce::int64> { 0 }));

    f.processor.sequencerPower = false;
    f.runner.block (256, midiOf ({ { on (64), 5 } }));
    EXPECT_EQ (f.runner.releases (kickNote), (std::vector<juce::int64> { 256 }));
    EXPECT_FALSE (f.processor.sequencerRunning.load());
    ASSERT_EQ (probe.getNumEvents(), 1);
    EXPECT_TRUE (messagesOf (probe)[0].isNoteOff());

    // From now on the host's notes reach the instruments unchanged, and the host cannot start it.
    f.runner.block (256, midiOf ({ { on (64), 5 } }));
    ASSERT_EQ (probe.getNumEvents(), 1);
    EXPECT_TRUE (messagesOf (probe)[0].isNoteOn());
    EXPECT_EQ (messagesOf (probe)[0].getNoteNumber(), 64);
    EXPECT_FALSE (f.processor.sequencerRunning.load());
}

TEST (ProcessorTransport, HostStoppingEndsAHostRun)
{
    for (bool arpReset : { true, false })
    {
        SequencerFixture f (true);
        f.processor.arpReset = arpReset;
        f.runner.run (5513 * 2 + 100, 256); // into step 2, whose note is sounding
        f.runner.events.clear();

        f.head.playing = false;
        const auto stopBlock = f.runner.elapsed;
        f.runner.block (256);

        EXPECT_FALSE (f.processor.sequencerRunning.load());
        EXPECT_EQ (f.runner.releases (kickNote), (std::vector<juce::int64> { stopBlock }));
        EXPECT_EQ (f.processor.arpeggiator.currentStep.load(), arpReset ? 0 : 2);
    }
}

TEST (ProcessorTransport, SwitchRunKeepsCountingWhenTheHostStops)
{
    SequencerFixture f (false);
    f.processor.sequencerRunning = true; // the editor's play switch
    f.processor.freeRunning = true;
    f.processor.startedByKey = false;
    f.processor.arpeggiator.reset();
    f.runner.run (5513 * 2 + 1, 256);
    EXPECT_EQ (f.runner.onsets (kickNote), (std::vector<juce::int64> { 0, 5513, 11025 }));
    EXPECT_TRUE (f.processor.sequencerRunning.load());

    // The host starting turns it into a host run that follows the host's position.
    f.head.playing = true;
    f.head.ppqAtStart = 0.0;
    f.head.samplePosition = 0;
    f.runner.events.clear();
    const auto start = f.runner.elapsed;
    f.runner.block (256);
    EXPECT_FALSE (f.processor.freeRunning.load());
    EXPECT_EQ (f.runner.onsets (kickNote), (std::vector<juce::int64> { start }));
}

TEST (ProcessorTransport, HostMidiPassesOnlyWhileTheSequencerIsStopped)
{
    struct Case { const char* name; bool power; bool hostPlaying; bool hostNotePasses; };
    const Case cases[] = {
        { "power on, host stopped", true, false, true },
        { "power off, host stopped", false, false, true },
        { "power off, host playing", false, true, true },
        { "running", true, true, false },
    };

    for (const auto& c : cases)
    {
        SequencerFixture f (c.hostPlaying);
        f.processor.sequencerPower = c.power;
        juce::MidiBuffer probe;
        f.processor.renderedMidiProbe = &probe;

        const auto host = midiOf ({ { on (64), 3 }, { juce::MidiMessage::controllerEvent (1, 20, 5), 4 } });
        f.runner.buffer.setSize (2, 256);
        juce::MidiBuffer midi (host);
        f.processor.processBlock (f.runner.buffer, midi);

        EXPECT_TRUE (midi.isEmpty()) << c.name << ": no MIDI leaves the plug-in";
        bool hostNoteSeen = false;
        for (const auto& m : messagesOf (probe))
            hostNoteSeen = hostNoteSeen || (m.isNoteOn() && m.getNoteNumber() == 64);
        EXPECT_EQ (hostNoteSeen, c.hostNotePasses) << c.name;
    }
}

TEST (ProcessorTransport, BypassSilencesButTheClockRunsOn)
{
    SequencerFixture f (true);
    f.processor.setBypass (true);
    f.runner.run (5513 * 2 + 1, 256);
    EXPECT_EQ (f.runner.onsets (kickNote), (std::vector<juce::int64> { 0, 5513, 11025 }));
    EXPECT_EQ (f.processor.arpeggiator.currentStep.load(), 2);
    EXPECT_EQ (f.runner.buffer.getMagnitude (0, f.runner.buffer.getNumSamples()), 0.0f);
}

TEST (ProcessorTransport, ZeroSampleBlocksAreHarmless)
{
    SequencerFixture f (true);
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi (midiOf ({ { on (startKey), 0 } }));
    f.processor.processBlock (empty, midi);
    EXPECT_TRUE (midi.isEmpty());
    EXPECT_TRUE (f.processor.sequencerMidi.isEmpty());
    EXPECT_TRUE (f.processor.sequencerRunning.load());
}

TEST (ProcessorTransport, MonoOutputIsProcessed)
{
    TumbaloAudioProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    layout.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (processor.setBusesLayout (layout));
    ASSERT_EQ (processor.getTotalNumOutputChannels(), 1);

    FakePlayHead head;
    processor.prepareToPlay (48000.0, 128);
    BlockRunner runner (processor, head, 1);
    runner.run (48000, 128);
    EXPECT_FALSE (runner.events.empty());
    EXPECT_EQ (runner.buffer.getNumChannels(), 1);
}

TEST (ProcessorTransport, PrepareToPlayFallsBackOnUnusableValues)
{
    struct Case { double rate; int block; double expectedRate; int expectedBlock; };
    const Case cases[] = {
        { 0.0, 0, 44100.0, 256 },
        { -48000.0, -1, 44100.0, 256 },
        { std::numeric_limits<double>::quiet_NaN(), 64, 44100.0, 64 },
        { 96000.0, 1, 96000.0, 1 },
    };

    for (const auto& c : cases)
    {
        TumbaloAudioProcessor processor;
        processor.prepareToPlay (c.rate, c.block);
        EXPECT_EQ (processor.sampleRate, c.expectedRate);
        EXPECT_EQ (processor.blockSize, c.expectedBlock);
        EXPECT_EQ (processor.stepLength.load(), 0.125); // rate index 3
        EXPECT_DOUBLE_EQ (processor.arpeggiator.getSamplesPerStep(), 0.125 * 2000.0 * c.expectedRate / 1000.0);
    }
}

TEST (ProcessorTransport, TheSequencerBufferNeverGrowsWhileProcessing)
{
    // The densest clock there is: every track on every step and a step of one sample.
    SequencerFixture f (true, 512);
    for (auto& track : f.processor.arpeggiator.steps)
        for (auto& step : track)
            step = 1;
    f.head.bpm = 1.0e9;

    // A buffer grows only when its content passes what was reserved.
    const auto reserved = Arpeggiator::midiBytesForBlock (512);
    size_t largest = 0;
    for (int i = 0; i < 4; ++i)
    {
        f.runner.block (512);
        largest = juce::jmax (largest, (size_t) f.processor.sequencerMidi.data.size());
    }
    f.processor.startWithKey = true;
    juce::MidiBuffer keys;
    for (int i = 0; i < 512; i += 2)
        keys.addEvent (i % 4 == 0 ? on (startKey) : on (stopKey), i);
    f.runner.block (512, keys);
    largest = juce::jmax (largest, (size_t) f.processor.sequencerMidi.data.size());

    EXPECT_LE (largest, reserved);
    EXPECT_GE (largest, reserved / 3); // the case is dense enough to mean something
    EXPECT_FALSE (f.runner.events.empty());
}

TEST (ProcessorTransport, StepCountFromOutsideIsClampedBeforeTheClockUsesIt)
{
    for (int written : { 0, 33, -5, 1000 })
    {
        SequencerFixture f (true);
        f.processor.arpeggiator.numSteps = written;
        f.head.ppqAtStart = 123.4;
        f.runner.run (44100, 256);
        const int count = f.processor.arpeggiator.numSteps;
        EXPECT_EQ (count, written > 32 ? 32 : 1);
        EXPECT_TRUE (juce::isPositiveAndBelow (f.processor.arpeggiator.currentStep.load(), count)) << written;
    }
}
