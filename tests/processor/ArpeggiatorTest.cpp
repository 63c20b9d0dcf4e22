/*
 * Tests Arpeggiator, a step clock over a 32-step pattern with six tracks that renderSteps turns
 * into MIDI note-ons and note-offs in a juce::MidiBuffer. Timing comes from setTiming, and
 * setPpqPosition can move the clock to a host position. The helpers flatten buffers into
 * comparable Event records on one absolute timeline, pick out the onsets of one note, and clear or
 * snapshot the atomic step grid. Most tests go in the same order: write steps, setTiming, reset,
 * setRunning(true), then render blocks. Several tests render the same span in different block
 * sizes and require identical events. Random tracks re-roll when the pattern wraps and report a
 * pending change to listeners.
 */
#include <gtest/gtest.h>

#include "SequencerTestSupport.h"
#include "processor/NoteMap.h"

#include <thread>
#include <vector>

using tumbalo::test::soundOnEveryStep;

namespace
{
// One MIDI message reduced to the five fields the tests compare. Equality covers all of them, so a
// wrong velocity or channel fails as surely as a wrong time.
struct Event
{
    int sample;
    bool noteOn;
    int note;
    int velocity;
    int channel;

    bool operator== (const Event& o) const
    {
        return sample == o.sample && noteOn == o.noteOn && note == o.note && velocity == o.velocity && channel == o.channel;
    }
};

// Lets gtest print Events readably in failure messages, for example "off 60 @2757 v0 ch1".
std::ostream& operator<< (std::ostream& os, const Event& e)
{
    return os << (e.noteOn ? "on " : "off ") << e.note << " @" << e.sample << " v" << e.velocity << " ch" << e.channel;
}

// Adds offset to each sample position, so blocks that were each rendered from position 0 can be
// laid on one timeline. For example, an event at 3 in the block that starts at 34 becomes 37. Any
// message that is not a note-on is recorded with noteOn false.
std::vector<Event> eventsOf (const juce::MidiBuffer& buffer, int offset = 0)
{
    std::vector<Event> result;
    for (const auto meta : buffer)
    {
        const auto m = meta.getMessage();
        result.push_back ({ meta.samplePosition + offset, m.isNoteOn(), m.getNoteNumber(), (int) m.getVelocity(), m.getChannel() });
    }
    return result;
}

// Only note-ons of the given note are kept, in buffer order, giving that note's trigger times.
std::vector<int> onsetsOf (const std::vector<Event>& events, int note)
{
    std::vector<int> result;
    for (const auto& e : events)
        if (e.noteOn && e.note == note)
            result.push_back (e.sample);
    return result;
}

// Each step is an atomic, so assigning 0 stores into it.
void clearPattern (Arpeggiator& arp)
{
    for (auto& track : arp.steps)
        for (auto& step : track)
            step = 0;
}

/** A running clock at 120 bpm, 1/16 steps, 44.1 kHz, reset to step 0. */
void startSixteenths (Arpeggiator& arp)
{
    // At 120 bpm a beat is 22050 samples at 44.1 kHz, and a 1/16 step (0.0625) is a quarter of
    // that: 5512.5 samples.
    arp.setTiming (120.0, 0.0625, 44100.0);
    // reset comes before setRunning so the clock starts on step 0. A fresh Arpeggiator sits at -1,
    // as the first test checks.
    arp.reset();
    arp.setRunning (true);
}

/** Only the given (track, step) pairs sound; the clock then starts as startSixteenths does. */
void startSixteenthsWith (Arpeggiator& arp, std::initializer_list<std::pair<size_t, size_t>> onSteps)
{
    clearPattern (arp);
    for (const auto& [track, step] : onSteps)
        arp.steps[track][step] = 1;
    startSixteenths (arp);
}

// Copies every atomic step into plain bytes, so whole patterns can be compared with == and printed
// on failure.
std::vector<std::vector<std::uint8_t>> snapshot (const Arpeggiator& arp)
{
    std::vector<std::vector<std::uint8_t>> result;
    for (const auto& track : arp.steps)
    {
        result.emplace_back();
        for (const auto& step : track)
            result.back().push_back (step.load());
    }
    return result;
}

// Counts change callbacks, so a test can match listener calls against the number of wraps.
struct CountingListener : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++calls; }
    int calls = 0;
};
} // namespace

TEST (Arpeggiator, StartsWithTheDocumentedPattern)
{
    Arpeggiator arp;
    EXPECT_EQ ((int) arp.numSteps, 32);
    EXPECT_EQ (arp.currentStep.load(), -1);
    EXPECT_FALSE (arp.isRunning());
    EXPECT_DOUBLE_EQ (arp.getSamplesPerStep(), 22050.0);

    for (size_t t = 0; t < 6; ++t)
    {
        // Each track's note starts at NoteMap::defaults for the same index, and no track starts
        // random or with a step set.
        EXPECT_EQ (arp.trackNote[t].load(), NoteMap::defaults[t]);
        EXPECT_FALSE (arp.randomTrack[t].load());
        for (const auto& step : arp.steps[t])
            EXPECT_EQ (step.load(), 0);
    }
}

TEST (Arpeggiator, StepLengthFollowsTempoRateAndSampleRateOnlyWhenOneChanges)
{
    Arpeggiator arp;
    arp.setTiming (120.0, 0.0625, 44100.0);
    // 44100 × 0.5 s per beat × 4 beats per whole note × 0.0625 = 5512.5 samples per step.
    EXPECT_DOUBLE_EQ (arp.getSamplesPerStep(), 5512.5);

    // Setting identical values again must leave the length exactly as it was.
    arp.setTiming (120.0, 0.0625, 44100.0);
    EXPECT_DOUBLE_EQ (arp.getSamplesPerStep(), 5512.5);

    arp.setTiming (120.0, 0.0625, 48000.0);
    // 48000 × 0.5 × 4 × 0.0625 = 6000.
    EXPECT_DOUBLE_EQ (arp.getSamplesPerStep(), 6000.0);

    // Unusable values are ignored rather than producing a zero or infinite step.
    for (const auto& bad : { std::array<double, 3> { 0.0, 0.0625, 44100.0 }, { 120.0, -1.0, 44100.0 },
                             { 120.0, 0.0625, std::numeric_limits<double>::quiet_NaN() },
                             { std::numeric_limits<double>::infinity(), 0.0625, 44100.0 } })
    {
        arp.setTiming (bad[0], bad[1], bad[2]);
        // Every rejected set must keep the last valid length, 6000, in place.
        EXPECT_DOUBLE_EQ (arp.getSamplesPerStep(), 6000.0);
    }
}

TEST (Arpeggiator, StepsStartOnTheFractionalGridWithNotesOffAfterHalfAStep)
{
    Arpeggiator arp;
    soundOnEveryStep (arp, 0);
    startSixteenths (arp);

    // One long call and the same span in odd pieces must agree to the sample.
    juce::MidiBuffer whole;
    // 22050 samples is exactly four steps of 5512.5.
    arp.renderSteps (whole, 0, 22050);
    const auto expected = eventsOf (whole);

    Arpeggiator pieces;
    soundOnEveryStep (pieces, 0);
    startSixteenths (pieces);
    std::vector<Event> collected;
    // 17 does not divide the step length, so block edges land at varied points inside steps. The
    // last piece is cut so the span ends exactly at 22050.
    for (int start = 0; start < 22050; start += 17)
    {
        juce::MidiBuffer out;
        pieces.renderSteps (out, 0, juce::jmin (17, 22050 - start));
        for (const auto& e : eventsOf (out, start))
            collected.push_back (e);
    }

    // Step k starts at the first whole sample at or after k × 5512.5 (5512.5 → 5513, 16537.5 →
    // 16538). Its note-off comes a quarter-step later, at 2756.25 past that point, also rounded up
    // (2756.25 → 2757, 13781.25 → 13782). Offs carry velocity 0 on channel 1.
    const std::vector<Event> steps {
        { 0, true, 60, 127, 1 },     { 2757, false, 60, 0, 1 },  { 5513, true, 60, 127, 1 },
        { 8269, false, 60, 0, 1 },   { 11025, true, 60, 127, 1 }, { 13782, false, 60, 0, 1 },
        { 16538, true, 60, 127, 1 }, { 19294, false, 60, 0, 1 },
    };
    EXPECT_EQ (expected, steps);
    EXPECT_EQ (collected, steps);
}

TEST (Arpeggiator, NotesOfOneSampleComeInInstrumentOrder)
{
    Arpeggiator arp;
    startSixteenthsWith (arp, { { 4, 0 }, { 0, 0 } }); // claves written before bass drum

    juce::MidiBuffer out;
    arp.renderSteps (out, 0, 10);
    // Track 0 (note 60) comes before track 4 (note 67) at the same sample. Output order follows
    // track index, not the order in which the steps were set.
    const std::vector<Event> expected { { 0, true, 60, 127, 1 }, { 0, true, 67, 127, 1 } };
    EXPECT_EQ (eventsOf (out), expected);
}

TEST (Arpeggiator, WritesNothingWhileNotRunning)
{
    Arpeggiator arp;
    arp.steps[0][0] = 1;
    arp.setTiming (120.0, 0.0625, 44100.0);
    arp.reset();

    juce::MidiBuffer out;
    // While stopped, even 20000 samples write nothing.
    arp.renderSteps (out, 0, 20000);
    arp.setRunning (true);
    // Zero and negative lengths must write nothing even while running.
    arp.renderSteps (out, 0, 0);
    arp.renderSteps (out, 0, -5);
    EXPECT_TRUE (out.isEmpty());
    // The clock is still on step 0, so none of the three calls advanced it.
    EXPECT_EQ (arp.currentStep.load(), 0);
}

TEST (Arpeggiator, HostPositionsPutTheClockOnTheirStep)
{
    struct Case
    {
        const char* name;
        int numSteps;
        double ppq;
        int expectedStep;
        bool notesDue;
        bool regenerates;
    };

    const Case cases[] = {
        { "0 after reset keeps step 0", 32, 0.0, 0, true, false },
        { "4.0 is step 16", 32, 4.0, 16, true, false },
        { "4.0 with 8 steps wraps to 0 and re-rolls", 8, 4.0, 0, true, true },
        { "3.0 is step 12", 32, 3.0, 12, true, false },
        { "far beyond the pattern wraps", 32, 8.0 * 1000.0 + 0.5, 2, true, false },
    };

    for (const auto& c : cases)
    {
        Arpeggiator arp;
        clearPattern (arp);
        // Every step is switched on, so whatever step the clock lands on has notes due at its
        // first sample.
        for (auto& track : arp.steps)
            for (auto& step : track)
                step = 1;
        // With track 5 random, entering step 0 from another step should set a pending change.
        arp.randomTrack[5] = true;
        arp.numSteps = c.numSteps;
        startSixteenths (arp);

        if (c.numSteps == 8)
        {
            // Leave step 0 first, so that the position enters it from another step.
            arp.setPpqPosition (1.0);
            ASSERT_EQ (arp.currentStep.load(), 4) << c.name;
            EXPECT_FALSE (arp.isChangePending());
        }

        // The step is floor(ppq × 4) wrapped by the step count. For 8000.5 ppq, 32002 mod 32 gives
        // 2. For 4.0 with 8 steps, 16 mod 8 gives 0, entered from step 4, so the tracks re-roll.
        // The first case is already on step 0 and does not re-roll.
        arp.setPpqPosition (c.ppq);
        EXPECT_EQ (arp.currentStep.load(), c.expectedStep) << c.name;
        EXPECT_EQ (arp.isChangePending(), c.regenerates) << c.name;

        juce::MidiBuffer out;
        // Rendering a single sample shows whether the step the clock landed on still emits its
        // notes there.
        arp.renderSteps (out, 0, 1);
        EXPECT_EQ (! out.isEmpty(), c.notesDue) << c.name;
    }
}

TEST (Arpeggiator, PreRollWaitsOnTheLastStepAndStartsExactlyAtZero)
{
    Arpeggiator arp;
    soundOnEveryStep (arp, 1);
    startSixteenths (arp);

    juce::MidiBuffer out;
    // After 100 samples, track 1's note from step 0 is still sounding; its off is due at 2757.
    arp.renderSteps (out, 0, 100); // a note of step 0 is now sounding
    // A position of -1.0 ppq parks the clock on the last step, 31.
    arp.setPpqPosition (-1.0);
    EXPECT_EQ (arp.currentStep.load(), 31);

    // While the position stays before 0 nothing is written, not even the pending note-off.
    juce::MidiBuffer parked;
    // While parked, nothing is written, including the off still owed from step 0.
    arp.renderSteps (parked, 0, 5000);
    EXPECT_TRUE (parked.isEmpty());

    // One beat of pre-roll is 22050 samples: step 0 sounds exactly where the position reaches 0.
    for (int numSamples : { 1, 256, 4096 })
    {
        Arpeggiator a;
        soundOnEveryStep (a, 1);
        startSixteenths (a);

        std::vector<Event> events;
        for (int start = 0; start < 30000; start += numSamples)
        {
            // Like a host, each block reports the position of its first sample, advancing one beat
            // per 22050 samples.
            a.setPpqPosition (-1.0 + start / 22050.0);
            juce::MidiBuffer block;
            a.renderSteps (block, 0, numSamples);
            for (const auto& e : eventsOf (block, start))
                events.push_back (e);
        }

        // Note 62 is track 1's note, so its first onset is step 0's.
        const auto onsets = onsetsOf (events, 62);
        ASSERT_FALSE (onsets.empty()) << numSamples;
        EXPECT_EQ (onsets.front(), 22050) << numSamples;
    }
}

TEST (Arpeggiator, SendNoteOffsEndsEverySoundingNote)
{
    Arpeggiator arp;
    startSixteenthsWith (arp, { { 0, 0 }, { 3, 0 } });

    juce::MidiBuffer out;
    // After 100 samples, both step-0 notes (60 and 65) are sounding.
    arp.renderSteps (out, 0, 100);
    out.clear();
    // Every sounding note is ended at the given sample, 42, in track order.
    arp.sendNoteOffs (out, 42);
    const std::vector<Event> expected { { 42, false, 60, 0, 1 }, { 42, false, 65, 0, 1 } };
    EXPECT_EQ (eventsOf (out), expected);

    out.clear();
    arp.sendNoteOffs (out, 43);
    // After the flush, a second flush and the rest of step 0 both find no note left to end, so the
    // step's own scheduled offs are not sent again.
    arp.renderSteps (out, 0, 5000); // the rest of step 0: nothing left to end
    EXPECT_TRUE (out.isEmpty());
}

TEST (Arpeggiator, StepCountIsClampedWhoeverWritesIt)
{
    struct Case { int written; int expected; };
    // Counts are clamped into 1 to 32. Values already inside the range, such as 1, 8 and 32, pass
    // through unchanged.
    const Case cases[] = { { 0, 1 }, { 33, 32 }, { -5, 1 }, { 1000, 32 }, { 1, 1 }, { 32, 32 }, { 8, 8 } };

    for (const auto& c : cases)
    {
        Arpeggiator arp;
        for (auto& track : arp.steps)
            for (auto& step : track)
                step = 1;
        // The clamp applies on assignment: numSteps reads back already clamped, and it must agree
        // with the static clampStepCount.
        arp.numSteps = c.written;
        EXPECT_EQ ((int) arp.numSteps, c.expected) << c.written;
        EXPECT_EQ (Arpeggiator::clampStepCount (c.written), c.expected);

        // The clock wraps at the clamped count, by its own count and by host positions.
        startSixteenths (arp);
        juce::MidiBuffer out;
        int highest = 0;
        // 40 blocks of 5513 samples cover about 40 steps, more than one full cycle of the largest
        // count, so the highest step seen must be count − 1.
        for (int block = 0; block < 40; ++block)
        {
            arp.renderSteps (out, 0, 5513);
            highest = juce::jmax (highest, arp.currentStep.load());
            EXPECT_LT (arp.currentStep.load(), c.expected) << c.written;
        }
        EXPECT_EQ (highest, c.expected - 1) << c.written;

        // 123.75 ppq is step 495, and wrapping must bring it inside the clamped range.
        arp.setPpqPosition (123.75);
        EXPECT_TRUE (juce::isPositiveAndBelow (arp.currentStep.load(), c.expected)) << c.written;
    }
}

TEST (Arpeggiator, LoweringTheStepCountLetsTheCurrentStepPlayOut)
{
    Arpeggiator arp;
    startSixteenths (arp);
    juce::MidiBuffer out;
    // Ten steps plus 100 samples puts the clock at sample 55230, on step 10.
    arp.renderSteps (out, 0, 5513 * 10 + 100);
    ASSERT_EQ (arp.currentStep.load(), 10);

    arp.numSteps = 4;
    // Step 10 runs until sample 60638 (11 × 5512.5, rounded up). At 60230 the clock is still on
    // it, even though 4 steps are now allowed.
    arp.renderSteps (out, 0, 5000);
    EXPECT_EQ (arp.currentStep.load(), 10);
    // These samples cross 60638, and the clock wraps to 0 instead of going on to 11.
    arp.renderSteps (out, 0, 1000);
    EXPECT_EQ (arp.currentStep.load(), 0);
}

TEST (Arpeggiator, RandomTracksChangeAtEachWrapAndOnlyThen)
{
    Arpeggiator arp;
    clearPattern (arp);
    // clearPattern leaves every step off, so anything that turns on comes from the re-roll.
    arp.randomTrack[4] = true; // claves: half the steps on, so two rolls almost never match
    // 1000 × 0.5 × 4 × 0.0625 = 125 samples per step, so 32 steps take 4000 samples.
    arp.setTiming (120.0, 0.0625, 1000.0); // 125 samples per step, a cycle of 4000
    arp.reset();
    arp.setRunning (true);

    CountingListener listener;
    arp.addChangeListener (&listener);

    auto previous = snapshot (arp);
    int wraps = 0, changes = 0;

    // Rendering one sample per call catches each wrap at its exact sample. 24050 samples hold six
    // wraps, at 4000, 8000 and so on up to 24000.
    for (int sample = 0; sample < 4000 * 6 + 50; ++sample)
    {
        const int stepBefore = arp.currentStep.load();
        juce::MidiBuffer out;
        arp.renderSteps (out, 0, 1);
        // A wrap is seen as step 31 before a one-sample render and step 0 after it.
        const bool wrapped = stepBefore == 31 && arp.currentStep.load() == 0;
        const auto now = snapshot (arp);

        if (wrapped)
        {
            ++wraps;
            EXPECT_NE (now, previous) << "a wrap left the random track unchanged at sample " << sample;
            EXPECT_TRUE (arp.isChangePending());
            // The wrap leaves a change pending, and each dispatch must bring the listener count
            // level with the wraps so far.
            arp.dispatchPendingChange();
            EXPECT_EQ (listener.calls, wraps);
        }
        else
        {
            EXPECT_EQ (now, previous) << "the pattern changed between wraps at sample " << sample;
        }

        changes += now != previous ? 1 : 0;
        // Only track 4 is random, so every other track must stay as it was at every sample.
        for (size_t t = 0; t < 6; ++t)
            if (t != 4)
            {
                EXPECT_EQ (now[t], previous[t]);
            }
        previous = now;
    }

    EXPECT_EQ (wraps, 6);
    EXPECT_EQ (changes, 6);

    // A dispatch with nothing pending must not call the listener.
    arp.dispatchPendingChange();
    EXPECT_EQ (listener.calls, wraps); // nothing pending, nothing sent
    arp.removeChangeListener (&listener);
}

TEST (Arpeggiator, ReRollTouchesOnlyActiveStepsOfRandomTracks)
{
    Arpeggiator arp;
    for (auto& track : arp.steps)
        for (auto& step : track)
            step = 1;
    arp.randomTrack[0] = true;
    arp.randomTrack[5] = true;
    arp.numSteps = 8;
    arp.setTiming (120.0, 0.0625, 1000.0);
    arp.reset();
    arp.setRunning (true);

    juce::MidiBuffer out;
    // 20 cycles of 8 steps at 125 samples each, so track 0 is re-rolled many times.
    arp.renderSteps (out, 0, 125 * 8 * 20);

    int bassOn = 0;
    for (size_t t = 0; t < 6; ++t)
        for (size_t s = 0; s < 32; ++s)
        {
            // Only steps 0 to 7 of the random tracks may change. Steps 8 to 31 of those tracks,
            // and all of the other tracks, must stay on.
            if ((t == 0 || t == 5) && s < 8)
                bassOn += t == 0 ? arp.steps[t][s].load() : 0;
            else
                EXPECT_EQ (arp.steps[t][s].load(), 1) << t << "/" << s;
        }
    EXPECT_LT (bassOn, 8); // a quarter of the steps on average; all eight on is 1 in 65536
}

TEST (Arpeggiator, WrapWithoutRandomTracksLeavesPatternAndSendsNothing)
{
    Arpeggiator arp;
    arp.steps[2][5] = 1;
    arp.setTiming (120.0, 0.0625, 1000.0);
    arp.reset();
    arp.setRunning (true);
    const auto before = snapshot (arp);

    juce::MidiBuffer out;
    // Three full cycles plus 300 samples, and 300 / 125 = 2.4, which puts the clock on step 2.
    arp.renderSteps (out, 0, 4000 * 3 + 300);
    ASSERT_EQ (arp.currentStep.load(), 2);
    // 8.0 ppq is step 32, which wraps to 0 from step 2. With no random track, neither the pattern
    // nor the pending flag may change.
    arp.setPpqPosition (8.0); // also enters step 0 from another step
    EXPECT_EQ (snapshot (arp), before);
    EXPECT_FALSE (arp.isChangePending());
}

TEST (Arpeggiator, AStepNeverSoundsTwiceWithinOneStepLength)
{
    // A host whose position is stuck just before a step boundary keeps pulling the clock back.
    Arpeggiator arp;
    clearPattern (arp);
    for (auto& track : arp.steps)
        for (auto& step : track)
            step = 1;
    startSixteenths (arp);

    // 4 × 5512.5 − 30 = 22020 samples, turned into ppq by dividing by the 22050 samples in a beat.
    const double justBeforeStep4 = (4.0 * 5512.5 - 30.0) / 22050.0;
    std::vector<Event> events;
    for (int start = 0; start < 44100; start += 256)
    {
        // The position is set before every block, so the clock is pulled back to step 3 again and
        // again and reaches step 4 30 samples later.
        arp.setPpqPosition (justBeforeStep4);
        juce::MidiBuffer block;
        arp.renderSteps (block, 0, 256);
        for (const auto& e : eventsOf (block, start))
            events.push_back (e);
    }

    const auto onsets = onsetsOf (events, 60);
    ASSERT_FALSE (onsets.empty());

    // Replay to know which step each onset belongs to: onsets alternate between steps 3 and 4.
    int previousThree = -100000, previousFour = -100000;
    for (size_t i = 0; i < onsets.size(); ++i)
    {
        const int at = onsets[i];
        const bool isFour = (at % 256) != 0; // step 3 is re-entered at a block start, step 4 after 30 samples
        int& previous = isFour ? previousFour : previousThree;
        // Re-entering a step must not retrigger it. Each step's onsets must be at least 5512
        // samples apart, about one step length.
        EXPECT_GE (at - previous, 5512) << "step " << (isFour ? 4 : 3) << " re-triggered at " << at;
        previous = at;
    }
}

TEST (Arpeggiator, ResetFromAnotherThreadTakesEffectAtTheNextRenderedSample)
{
    Arpeggiator arp;
    startSixteenthsWith (arp, { { 0, 0 } });
    juce::MidiBuffer out;
    // Three steps plus 10 samples puts the clock on step 3.
    arp.renderSteps (out, 0, 5513 * 3 + 10);
    ASSERT_EQ (arp.currentStep.load(), 3);

    // reset runs on another thread and is joined before the check, so step 0 is already visible
    // here.
    std::thread ([&] { arp.reset(); }).join();
    EXPECT_EQ (arp.currentStep.load(), 0);

    out.clear();
    // The next render starts step 0 afresh: its note sounds at sample 0 of the block.
    arp.renderSteps (out, 0, 10);
    const std::vector<Event> expected { { 0, true, 60, 127, 1 } };
    EXPECT_EQ (eventsOf (out), expected);
}

TEST (Arpeggiator, AFallingTempoInFreeRunDoesNotRaceThroughSteps)
{
    Arpeggiator arp;
    for (auto& step : arp.steps[0])
        step = 1;
    // At 30 bpm a beat is 88200 samples, and a quarter of it is 22050.
    arp.setTiming (30.0, 0.0625, 44100.0); // 22050 samples per step
    arp.reset();
    arp.setRunning (true);
    juce::MidiBuffer out;
    // 20000 samples leaves the clock inside the first, long step.
    arp.renderSteps (out, 0, 20000);
    out.clear();

    // At the new tempo, 20000 samples already spans about seven short steps. The clock must not
    // emit catch-up onsets; it must space them at least one new step, 2756, apart.
    arp.setTiming (240.0, 0.0625, 44100.0); // 2756.25 samples per step
    arp.renderSteps (out, 0, 10000);
    const auto onsets = onsetsOf (eventsOf (out), 60);
    ASSERT_GE (onsets.size(), 2u);
    for (size_t i = 1; i < onsets.size(); ++i)
        EXPECT_GE (onsets[i] - onsets[i - 1], 2756);
}

TEST (Arpeggiator, ReservedBytesCoverTheDensestBlock)
{
    Arpeggiator arp;
    for (auto& track : arp.steps)
        for (auto& step : track)
            step = 1;
    // The extreme tempo gives steps of one sample, so each of the 512 samples triggers all six
    // tracks: the densest block the clock can write.
    arp.setTiming (1.0e9, 0.03125, 44100.0); // a step of one sample
    arp.reset();
    arp.setRunning (true);

    // A buffer grows only when its content passes what was reserved.
    juce::MidiBuffer out;
    arp.renderSteps (out, 0, 512);
    arp.sendNoteOffs (out, 511);
    // 6 × 512 note-ons, plus one off per track from the flush at sample 511.
    EXPECT_EQ (out.getNumEvents(), 6 * 512 + 6); // a note-on per track and sample, then the flush
    // The raw byte size must fit within what midiBytesForBlock(512) reserves, so the buffer need
    // not grow in the middle of a block.
    EXPECT_LE ((size_t) out.data.size(), Arpeggiator::midiBytesForBlock (512));
}

TEST (Arpeggiator, AHostASampleBehindTheClockDoesNotPullItBack)
{
    Arpeggiator arp;
    // Track 0 sounds on step 0 and track 1 on step 1.
    startSixteenthsWith (arp, { { 0, 0 }, { 1, 1 } });

    juce::MidiBuffer out;
    // Step 1 starts at sample 5513 (5512.5 rounded up), so the clock is on step 1 and its note has
    // not been written yet.
    arp.renderSteps (out, 0, 5513); // step 1 is due at the next sample
    ASSERT_EQ (arp.currentStep.load(), 1);

    // The host reports the position of sample 5512, still inside step 0.
    out.clear();
    // Sample 5512 is less than one sample before step 1's exact start, 5512.5. The clock keeps its
    // step and writes note 62 at the block's first sample.
    arp.setPpqPosition (5512.0 / 22050.0);
    arp.renderSteps (out, 0, 10);
    const std::vector<Event> expected { { 0, true, 62, 127, 1 } };
    EXPECT_EQ (eventsOf (out), expected);
    EXPECT_EQ (arp.currentStep.load(), 1);

    // A host further behind than that has really moved: the clock follows it.
    arp.setPpqPosition (5000.0 / 22050.0);
    EXPECT_EQ (arp.currentStep.load(), 0);
}
