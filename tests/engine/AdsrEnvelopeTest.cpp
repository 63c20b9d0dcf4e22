/*
 * Checks AdsrEnvelope's stages and timing: the default coefficients, the settings ClapVoice
 * applies, how many samples attack and release last, and the floor on overshoots. The tests step
 * the envelope with one nextLevel() call per sample and read stage and currentLevel directly.
 */
#include <gtest/gtest.h>

#include "engine/AdsrEnvelope.h"
#include "engine/ClapVoice.h"

#include <cmath>

namespace
{
// A default envelope with ClapVoice's settings applied, as each voice uses it.
AdsrEnvelope voiceEnvelope()
{
    AdsrEnvelope envelope;
    OrlindeCorvel::ClapVoice::applyEnvelopeSettings (envelope);
    return envelope;
}

// Returns the 1-based sample at which the envelope reaches idle, or -1 if it has not by limit.
int samplesUntilIdle (AdsrEnvelope& envelope, int limit)
{
    for (int n = 1; n <= limit; ++n)
    {
        envelope.nextLevel();
        if (envelope.stage == AdsrEnvelope::idle)
            return n;
    }
    return -1;
}
} // namespace

TEST (AdsrEnvelope, ConstructionComputesTheDocumentedCoefficients)
{
    const AdsrEnvelope envelope;
    EXPECT_EQ (envelope.stage, AdsrEnvelope::idle);
    EXPECT_EQ (envelope.currentLevel, 0.0f);
    EXPECT_EQ (envelope.sustainLevel, 1.0f);
    EXPECT_NEAR (envelope.attackCoefficient, 0.00990099f, 1e-8);
    EXPECT_NEAR (envelope.attackBase, 1.0f, 1e-6);
    EXPECT_NEAR (envelope.decayCoefficient, 0.00009999f, 1e-9);
    EXPECT_NEAR (envelope.decayBase, 0.9998f, 1e-6);
    EXPECT_NEAR (envelope.releaseCoefficient, 0.00009999f, 1e-9);
    EXPECT_NEAR (envelope.releaseBase, -0.00009999f, 1e-10);
}

TEST (AdsrEnvelope, VoiceSettingsReachFullLevelOnTheFirstSampleAndHoldIt)
{
    auto envelope = voiceEnvelope();
    EXPECT_EQ (envelope.attackCoefficient, 0.0f);
    // With these settings attack jumps to 1 on its first sample, decay lasts one sample, and
    // sustain then holds 1.
    EXPECT_NEAR (envelope.attackBase, 1.0001f, 1e-7);

    envelope.startAttack();
    EXPECT_EQ (envelope.nextLevel(), 1.0f);
    EXPECT_EQ (envelope.stage, AdsrEnvelope::decay);
    EXPECT_EQ (envelope.nextLevel(), 1.0f);
    EXPECT_EQ (envelope.stage, AdsrEnvelope::sustain);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (envelope.nextLevel(), 1.0f);
}

TEST (AdsrEnvelope, VoiceReleaseFallsExponentiallyToZeroInItsLength)
{
    auto envelope = voiceEnvelope();
    envelope.startAttack();
    // Two samples bring the envelope through attack and decay into sustain at full level before
    // the release starts.
    envelope.nextLevel();
    envelope.nextLevel();
    envelope.startRelease();

    // Time constant 220500 / ln (10001): after it the level is (1 + r) / e - r.
    const int timeConstant = (int) std::lround (220500.0 / std::log (10001.0));
    for (int i = 0; i < timeConstant; ++i)
        envelope.nextLevel();
    EXPECT_NEAR (envelope.currentLevel, 1.0001 / std::exp (1.0) - 0.0001, 2e-4);

    const int rest = samplesUntilIdle (envelope, 300000);
    // The time-constant samples plus those still needed to reach idle must come to the release
    // length of 220500 samples within 200.
    EXPECT_NEAR (timeConstant + rest, 220500, 200) << "float rounding accumulates over 220500 steps";
    EXPECT_EQ (envelope.currentLevel, 0.0f);
}

TEST (AdsrEnvelope, AReleaseOfNSamplesFromFullLevelEndsAfterNSamples)
{
    for (const float length : { 1.0f, 10.0f, 100.0f, 1000.0f })
    {
        auto envelope = voiceEnvelope();
        envelope.setReleaseSamples (length);
        envelope.startAttack();
        // One sample reaches full level, so each release starts from 1.
        envelope.nextLevel();
        envelope.startRelease();

        // The tolerance is one sample plus 0.1 percent: plus or minus 2 samples for a length of
        // 1000.
        EXPECT_NEAR (samplesUntilIdle (envelope, 100000), length, 1.0 + length * 1e-3) << length;
        EXPECT_EQ (envelope.currentLevel, 0.0f);
    }
}

TEST (AdsrEnvelope, AnAttackOfNSamplesReachesFullLevelAfterNSamples)
{
    AdsrEnvelope envelope;
    envelope.setAttackSamples (10.0f);
    envelope.startAttack();

    // Nine samples stay below full level; two more must have moved the stage on from attack.
    for (int i = 0; i < 9; ++i)
        EXPECT_LT (envelope.nextLevel(), 1.0f) << i;
    envelope.nextLevel();
    envelope.nextLevel();
    EXPECT_NE (envelope.stage, AdsrEnvelope::attack);
}

TEST (AdsrEnvelope, ReleaseOfAnIdleEnvelopeKeepsItIdleAtZero)
{
    auto envelope = voiceEnvelope();
    envelope.startRelease();
    EXPECT_EQ (envelope.stage, AdsrEnvelope::idle);
    EXPECT_EQ (envelope.nextLevel(), 0.0f);
}

TEST (AdsrEnvelope, OvershootsBelowTheFloorAreRaisedToIt)
{
    AdsrEnvelope envelope;
    envelope.setAttackOvershoot (0.0f);
    envelope.setDecayOvershoot (-1.0f);
    // Both overshoots are raised to 1e-9, whether the request is zero or negative.
    EXPECT_EQ (envelope.attackOvershoot, 1.0e-9f);
    EXPECT_EQ (envelope.decayOvershoot, 1.0e-9f);
}
