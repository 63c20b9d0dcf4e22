/*
 * Checks that TransportClock maps a sample index to a tempo, a signature and a musical position,
 * and that TransportPlayHead reports a transport given to it in JUCE's playhead form. The clock is
 * built from a sample rate, a bpm, a signature and a playing flag, and at returns the transport
 * for one sample.
 */
#include <gtest/gtest.h>

#include "tools/render/TransportClock.h"
#include "tools/render/TransportPlayHead.h"

TEST (TransportClock, PositionFollowsTheSamplesAndBarsFollowTheSignature)
{
    struct Case
    {
        double rate, bpm;
        int numerator, denominator;
        juce::int64 sample;
        double ppq, barStart;
    };

    // ppq is sample × bpm / (60 × rate), and a bar holds numerator × 4 / denominator quarters; at
    // 96000 Hz and 140 bpm, 192000 samples give 14/3 ≈ 4.67 quarters, inside the second bar of 3.5
    // quarters, which starts at 3.5.
    const Case cases[] = {
        { 44100, 120, 4, 4, 0, 0.0, 0.0 },
        { 44100, 120, 4, 4, 22050, 1.0, 0.0 },
        { 44100, 120, 4, 4, 88200, 4.0, 4.0 },       // exactly on the second bar
        { 44100, 120, 4, 4, 88199, 88199.0 / 22050.0, 0.0 },
        { 44100, 120, 4, 4, 352800, 16.0, 16.0 },    // the end of the default four bars
        { 48000, 90, 3, 4, 96000, 3.0, 3.0 },
        { 48000, 90, 3, 4, 95999, 95999 * 90.0 / (60.0 * 48000), 0.0 },
        { 96000, 140, 7, 8, 96000 * 3, 7.0, 7.0 },   // 7/8: bars of 3.5 quarters
        { 96000, 140, 7, 8, 96000 * 2, 14.0 / 3.0, 3.5 },
        { 192000, 60, 5, 16, 192000 * 10, 10.0, 10.0 },
    };

    for (const auto& c : cases)
    {
        const TransportClock clock (c.rate, c.bpm, c.numerator, c.denominator, true);
        const auto t = clock.at (c.sample);
        EXPECT_TRUE (t.playing);
        EXPECT_EQ (t.samplePosition, c.sample);
        EXPECT_EQ (t.bpm, c.bpm);
        EXPECT_EQ (t.numerator, c.numerator);
        EXPECT_EQ (t.denominator, c.denominator);
        EXPECT_NEAR (t.ppqPosition, c.ppq, 1.0e-9) << c.sample << " @ " << c.rate;
        EXPECT_DOUBLE_EQ (t.ppqPositionOfLastBarStart, c.barStart) << c.sample << " @ " << c.rate;
    }
}

TEST (TransportClock, AStoppedTransportStaysAtTheStart)
{
    const TransportClock clock (44100, 120, 4, 4, false);
    // A stopped clock reports position 0 for whatever sample it is asked about.
    for (juce::int64 sample : { 0, 512, 441000 })
    {
        const auto t = clock.at (sample);
        EXPECT_FALSE (t.playing);
        EXPECT_EQ (t.samplePosition, 0);
        EXPECT_EQ (t.ppqPosition, 0.0);
        EXPECT_EQ (t.ppqPositionOfLastBarStart, 0.0);
    }
}

TEST (TransportPlayHead, ReportsTheTransportItWasGiven)
{
    const TransportClock clock (48000, 150, 6, 8, true);
    TransportPlayHead playHead;
    // The sample rate is passed along with the transport; 192000 / 48000 gives the 4 seconds
    // checked below.
    playHead.setTransport (clock.at (48000 * 4), 48000);

    const auto position = playHead.getPosition();
    ASSERT_TRUE (position.hasValue());
    EXPECT_TRUE (position->getIsPlaying());
    EXPECT_FALSE (position->getIsRecording());
    EXPECT_FALSE (position->getIsLooping());
    EXPECT_EQ (*position->getBpm(), 150.0);
    EXPECT_EQ (position->getTimeSignature()->numerator, 6);
    EXPECT_EQ (position->getTimeSignature()->denominator, 8);
    EXPECT_EQ (*position->getTimeInSamples(), 48000 * 4);
    EXPECT_DOUBLE_EQ (*position->getTimeInSeconds(), 4.0);
    EXPECT_DOUBLE_EQ (*position->getPpqPosition(), 10.0);          // 4 s at 150 bpm
    EXPECT_DOUBLE_EQ (*position->getPpqPositionOfLastBarStart(), 9.0); // bars of 3 quarters
    // 10 quarters hold three whole 6/8 bars of 3 quarters, so the bar count is 3.
    EXPECT_EQ (*position->getBarCount(), 3);
}
