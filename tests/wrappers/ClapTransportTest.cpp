/*
 * Tests how ClapTransport turns a CLAP transport event, or the lack of one, into a JUCE play-head
 * position. Each test calls prepare with a sample rate, then update with an event and a sample
 * offset within the block, then reads getPosition. Only fields whose flag is set should appear,
 * and a nonsensical tempo or time signature is dropped. The offset advances the position only
 * while playing.
 */
#include <gtest/gtest.h>

#include "wrappers/clap/ClapTransport.h"

namespace
{
// Builds a 3/4 transport at the given beat, so a bar is three beats. For beat 7.5 at 90 bpm the
// seconds are 7.5 * 60 / 90 = 5, the bar starts at beat 6 and its number is 2. The loop always
// spans beats 4 to 8.
clapabi::EventTransport transportAtBeat (double beats, double bpm, uint32_t flags)
{
    clapabi::EventTransport t {};
    t.header = { (uint32_t) sizeof (t), 0, clapabi::coreEventSpaceId, clapabi::eventTransport, 0 };
    t.flags = flags;
    t.songPosBeats = (clapabi::BeatTime) std::llround (beats * (double) clapabi::beatTimeFactor);
    t.songPosSeconds = (clapabi::SecTime) std::llround (beats * 60.0 / bpm * (double) clapabi::secTimeFactor);
    t.tempo = bpm;
    t.barStart = (clapabi::BeatTime) std::llround (std::floor (beats / 3.0) * 3.0 * (double) clapabi::beatTimeFactor);
    t.barNumber = (int32_t) std::floor (beats / 3.0);
    t.loopStartBeats = 4 * clapabi::beatTimeFactor;
    t.loopEndBeats = 8 * clapabi::beatTimeFactor;
    t.timeSigNumerator = 3;
    t.timeSigDenominator = 4;
    return t;
}

constexpr uint32_t everything = clapabi::transportHasTempo | clapabi::transportHasBeatsTimeline | clapabi::transportHasSecondsTimeline
                              | clapabi::transportHasTimeSignature | clapabi::transportIsPlaying;
} // namespace

TEST (ClapTransport, NoTransportGivesNoPosition)
{
    ClapTransport playHead;
    playHead.prepare (48000.0);
    playHead.update (nullptr, 0);
    EXPECT_FALSE (playHead.getPosition().hasValue());
}

TEST (ClapTransport, FlaggedFieldsBecomeThePosition)
{
    ClapTransport playHead;
    playHead.prepare (48000.0);
    const auto t = transportAtBeat (7.5, 90.0, everything | clapabi::transportIsLoopActive);
    playHead.update (&t, 0);

    const auto position = playHead.getPosition();
    ASSERT_TRUE (position.hasValue());
    EXPECT_TRUE (position->getIsPlaying());
    EXPECT_TRUE (position->getIsLooping());
    EXPECT_EQ (*position->getBpm(), 90.0);
    EXPECT_DOUBLE_EQ (*position->getPpqPosition(), 7.5);
    EXPECT_DOUBLE_EQ (*position->getPpqPositionOfLastBarStart(), 6.0);
    EXPECT_EQ (*position->getBarCount(), 2);
    EXPECT_EQ (position->getTimeSignature()->numerator, 3);
    EXPECT_EQ (position->getTimeSignature()->denominator, 4);
    EXPECT_NEAR (*position->getTimeInSeconds(), 5.0, 1.0e-9);
    // Samples come from the 5 seconds at the prepared 48000 Hz, which gives 240000.
    EXPECT_EQ (*position->getTimeInSamples(), 240000);
    EXPECT_DOUBLE_EQ (position->getLoopPoints()->ppqStart, 4.0);
    EXPECT_DOUBLE_EQ (position->getLoopPoints()->ppqEnd, 8.0);
}

TEST (ClapTransport, UnflaggedFieldsAreLeftOut)
{
    ClapTransport playHead;
    playHead.prepare (44100.0);
    const auto t = transportAtBeat (7.5, 90.0, 0);
    playHead.update (&t, 0);

    const auto position = playHead.getPosition();
    ASSERT_TRUE (position.hasValue());
    EXPECT_FALSE (position->getIsPlaying());
    EXPECT_FALSE (position->getBpm().hasValue());
    EXPECT_FALSE (position->getPpqPosition().hasValue());
    EXPECT_FALSE (position->getTimeSignature().hasValue());
    EXPECT_FALSE (position->getTimeInSamples().hasValue());
}

TEST (ClapTransport, BeatsAloneGiveTheTimeThroughTheTempo)
{
    ClapTransport playHead;
    playHead.prepare (44100.0);
    const auto t = transportAtBeat (4.0, 120.0, clapabi::transportHasTempo | clapabi::transportHasBeatsTimeline);
    playHead.update (&t, 0);
    // No seconds timeline is flagged, so the time comes from the tempo: 4 beats at 120 bpm is 2 s,
    // and 2 s times 44100 is 88200.
    EXPECT_EQ (*playHead.getPosition()->getTimeInSamples(), 88200);
}

TEST (ClapTransport, ALaterPartOfTheBlockSeesThePositionMovedOnOnlyWhilePlaying)
{
    ClapTransport playHead;
    playHead.prepare (48000.0);

    const auto playing = transportAtBeat (2.0, 120.0, everything);
    playHead.update (&playing, 24000);
    // 24000 samples at 48000 Hz is half a second, which is one beat at 120 bpm, so beat 2 becomes
    // 3.
    EXPECT_DOUBLE_EQ (*playHead.getPosition()->getPpqPosition(), 3.0);
    // Beat 2 at 120 bpm is one second, or 48000 samples, plus the offset.
    EXPECT_EQ (*playHead.getPosition()->getTimeInSamples(), 48000 + 24000);

    const auto stopped = transportAtBeat (2.0, 120.0, everything & ~(uint32_t) clapabi::transportIsPlaying);
    playHead.update (&stopped, 24000);
    // While not playing, the offset is ignored and the event's beat stands.
    EXPECT_DOUBLE_EQ (*playHead.getPosition()->getPpqPosition(), 2.0);
}

TEST (ClapTransport, NonsenseTempoAndTimeSignatureAreLeftOut)
{
    ClapTransport playHead;
    playHead.prepare (48000.0);
    auto t = transportAtBeat (1.0, 120.0, everything);
    // A zero tempo and a zero denominator are set while their flags stay on, so only the values
    // decide what is left out.
    t.tempo = 0.0;
    t.timeSigDenominator = 0;
    playHead.update (&t, 0);
    EXPECT_FALSE (playHead.getPosition()->getBpm().hasValue());
    EXPECT_FALSE (playHead.getPosition()->getTimeSignature().hasValue());
}
