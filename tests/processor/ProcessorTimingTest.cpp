#include <gtest/gtest.h>

#include "SequencerTestSupport.h"

using namespace tumbalo::test;

namespace
{
constexpr int bassDrum = 60;

struct TimingCase
{
    const char* name;
    int rate;
    bool triplet;
    int numerator, denominator;
    std::vector<juce::int64> onsets;
};

const TimingCase timingCases[] = {
    { "1/16", 4, false, 4, 4, { 0, 5513, 11025, 16538, 22050 } },
    { "1/8 triplet", 3, true, 4, 4, { 0, 7350, 14700, 22050 } },
    { "1/32", 5, false, 4, 4, { 0, 2757, 5513, 8269, 11025 } },
    { "1/8", 3, false, 4, 4, { 0, 11025, 22050 } },
    { "bar in 7/8", 0, false, 7, 8, { 0, 77175, 154350 } },
    { "bar in 3/4, triplet makes no difference", 0, true, 3, 4, { 0, 66150, 132300 } },
    { "1/2 triplet", 1, true, 4, 4, { 0, 29400, 58800 } },
    { "rate outside the table is a quarter", 9, false, 4, 4, { 0, 22050, 44100 } },
};

std::vector<juce::int64> firstOnsets (const TimingCase& c, int blockSize)
{
    SequencerFixture f (true, 4096, c.rate);
    f.head.numerator = c.numerator;
    f.head.denominator = c.denominator;
    f.processor.stepperTriplet = c.triplet;
    f.runner.run (c.onsets.back() + 1, blockSize);
    return f.runner.onsets (bassDrum);
}
} // namespace

TEST (ProcessorTiming, StepsStartOnTheSampleGridOfTheHostTempo)
{
    for (const auto& c : timingCases)
        EXPECT_EQ (firstOnsets (c, 256), c.onsets) << c.name;
}

TEST (ProcessorTiming, OddBlockSizesGiveTheSamePositions)
{
    for (const auto& c : timingCases)
    {
        if (c.onsets.back() > 100000)
            continue; // block size 1 over several bars adds time, not coverage

        for (int blockSize : { 1, 17, 4096 })
            EXPECT_EQ (firstOnsets (c, blockSize), c.onsets) << c.name << ", blocks of " << blockSize;
    }

    const auto& bar = timingCases[4];
    EXPECT_EQ (firstOnsets (bar, 17), bar.onsets);
    EXPECT_EQ (firstOnsets (bar, 4096), bar.onsets);
}

TEST (ProcessorTiming, NotesEndOneSampleAfterHalfTheStep)
{
    SequencerFixture f (true, 512);
    f.runner.run (16538, 100);
    EXPECT_EQ (f.runner.releases (bassDrum), (std::vector<juce::int64> { 2757, 8269, 13782 }));
}

TEST (ProcessorTiming, AHostJumpReSyncsAtTheNextBlock)
{
    SequencerFixture f;
    f.runner.run (256 * 10, 256);
    f.runner.events.clear();

    // The host relocates to ppq 2.0, step 8, between two blocks.
    f.head.ppqAtStart = 2.0 - (double) f.head.samplePosition / 22050.0;
    f.runner.run (256 * 30, 256);

    EXPECT_EQ (f.runner.onsets (bassDrum), (std::vector<juce::int64> { 2560, 2560 + 5513 }));
    EXPECT_EQ (f.processor.arpeggiator.currentStep.load(), 9);
}

TEST (ProcessorTiming, PlaybackFromAPositionStartsOnItsStep)
{
    SequencerFixture f;
    f.head.ppqAtStart = 3.0;
    soundOnEveryStep (f.processor.arpeggiator, 2);
    f.processor.arpeggiator.steps[0][12] = 1;

    f.runner.block (256);
    EXPECT_EQ (f.processor.arpeggiator.currentStep.load(), 12);
    EXPECT_EQ (f.runner.onsets (bassDrum), (std::vector<juce::int64> { 0 }));
}

TEST (ProcessorTiming, PreRollStartsTheFirstStepWhereThePositionReachesZero)
{
    for (int blockSize : { 1, 256, 4096 })
    {
        SequencerFixture f (true, 4096);
        f.head.ppqAtStart = -1.0;
        f.runner.run (22050 + 5600, blockSize);
        EXPECT_EQ (f.runner.onsets (bassDrum), (std::vector<juce::int64> { 22050, 22050 + 5513 })) << blockSize;
    }
}

TEST (ProcessorTiming, NoBuzzWhenTheHostPositionDoesNotMove)
{
    constexpr int second = 44100;
    constexpr int stepsPerSecond = 16; // 1/32 steps at 120 bpm are 2756.25 samples long

    SequencerFixture f (true, 256, 5);
    auto& head = f.head;
    auto& runner = f.runner;
    head.hasPpq = false;

    // Playing without a position: the clock runs on its own count.
    runner.run (second, 256);
    auto onsets = runner.onsets (bassDrum);
    ASSERT_EQ ((int) onsets.size(), stepsPerSecond);
    for (size_t i = 1; i < onsets.size(); ++i)
        EXPECT_GE (onsets[i] - onsets[i - 1], 2756);

    // Playing with a position frozen 20 samples before the start of step 8 (ppq 1.0): the clock
    // is pulled back to step 7 in every block, but neither step sounds again within a step length.
    head.hasPpq = true;
    head.frozenPpq = 1.0 - 20.0 / 22050.0;
    const auto base = runner.elapsed;
    runner.events.clear();
    runner.run (second, 256);
    onsets = runner.onsets (bassDrum);
    ASSERT_FALSE (onsets.empty());
    EXPECT_LE ((int) onsets.size(), 2 * (stepsPerSecond + 1));

    std::vector<juce::int64> stepSeven, stepEight;
    for (auto at : onsets)
        (((at - base) % 256) == 0 ? stepSeven : stepEight).push_back (at);
    for (const auto* list : { &stepSeven, &stepEight })
        for (size_t i = 1; i < list->size(); ++i)
            EXPECT_GE ((*list)[i] - (*list)[i - 1], 2755);
}

TEST (ProcessorTiming, AHostRunFollowingAStoppedHostDoesNotBuzz)
{
    // A host run goes on when the host stops while start-by-key is on; the stopped position sits
    // just before a step boundary.
    SequencerFixture f (true, 512, 5);
    f.runner.run (2757 * 4 - 10, 512);
    ASSERT_TRUE (f.processor.sequencerRunning.load());

    f.processor.startWithKey = true;
    f.head.playing = false;
    f.runner.events.clear();
    f.runner.run (44100, 512);

    EXPECT_TRUE (f.processor.sequencerRunning.load());
    const auto onsets = f.runner.onsets (bassDrum);
    ASSERT_GE (onsets.size(), 10u);
    for (size_t i = 1; i < onsets.size(); ++i)
        EXPECT_GE (onsets[i] - onsets[i - 1], 2756);
}
