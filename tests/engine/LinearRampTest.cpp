/*
 * Tests LinearRamp, a value that moves toward a target in a fixed number of equal steps. reset
 * sets the sample rate and step count and snaps the value to its target. setTargetValue starts a
 * new countdown from the present value, and getNextValue takes one step, landing exactly on the
 * target at the end. requestTarget posts a target that takes effect only when applyRequestedTarget
 * is called.
 */
#include <gtest/gtest.h>

#include "engine/LinearRamp.h"

namespace
{
// The default of 441 steps matches the 10 ms that stepsForRate gives at 44100.
LinearRamp preparedRamp (float value, int steps = 441)
{
    LinearRamp ramp (value);
    ramp.reset (44100.0, steps);
    return ramp;
}
} // namespace

TEST (LinearRamp, RisesByOneStepPerCallAndLandsExactlyOnTheTarget)
{
    auto ramp = preparedRamp (0.0f);
    ramp.setTargetValue (1.0f);

    EXPECT_FLOAT_EQ (ramp.step, 1.0f / 441.0f);

    float expected = 0.0f;
    // After each of the first 440 calls, the value tracks the running sum of steps and stays below
    // the target.
    for (int call = 1; call < 441; ++call)
    {
        expected += 1.0f / 441.0f;
        const auto value = ramp.getNextValue();
        ASSERT_FLOAT_EQ (value, expected) << "call " << call;
        ASSERT_LT (value, 1.0f);
    }

    // The last call returns the target itself, not the accumulated float sum, so rounding errors
    // cannot leave the ramp short.
    EXPECT_EQ (ramp.getNextValue(), 1.0f) << "the 441st call";
    for (int call = 0; call < 10; ++call)
        EXPECT_EQ (ramp.getNextValue(), 1.0f);
    EXPECT_FALSE (ramp.isRamping());
}

TEST (LinearRamp, WithoutStepsTheValueJumpsAtOnce)
{
    // With zero steps, setTargetValue sets the value at once and no countdown runs.
    auto ramp = preparedRamp (0.25f, 0);
    ramp.setTargetValue (0.75f);
    EXPECT_EQ (ramp.currentValue, 0.75f);
    EXPECT_EQ (ramp.getNextValue(), 0.75f);
}

TEST (LinearRamp, RetargetingRestartsFromThePresentValueWithTheFullLength)
{
    auto ramp = preparedRamp (0.0f);
    ramp.setTargetValue (1.0f);
    for (int i = 0; i < 100; ++i)
        ramp.getNextValue();

    const float present = ramp.currentValue;
    ramp.setTargetValue (0.0f);
    EXPECT_EQ (ramp.countdown, 441);
    // The step is recomputed from the present value over the full length: after 100 steps the
    // value is about 0.2268, so the step is about -0.000514.
    EXPECT_FLOAT_EQ (ramp.step, -present / 441.0f);

    for (int i = 0; i < 440; ++i)
        EXPECT_GT (ramp.getNextValue(), 0.0f);
    EXPECT_EQ (ramp.getNextValue(), 0.0f);
}

TEST (LinearRamp, ARepeatedTargetRestartsTheCountdownWithAZeroStep)
{
    auto ramp = preparedRamp (0.5f);
    // Unlike requestTarget, setTargetValue restarts the countdown even when the target is
    // unchanged.
    ramp.setTargetValue (0.5f);
    EXPECT_EQ (ramp.countdown, 441);
    EXPECT_EQ (ramp.step, 0.0f);
    EXPECT_EQ (ramp.getNextValue(), 0.5f);
}

TEST (LinearRamp, ResetSnapsToTheTargetAndIdles)
{
    auto ramp = preparedRamp (0.0f);
    ramp.setTargetValue (0.8f);
    ramp.getNextValue();
    ramp.reset (48000.0, 480);

    EXPECT_EQ (ramp.sampleRate, 48000.0);
    EXPECT_EQ (ramp.stepsToTarget, 480);
    EXPECT_EQ (ramp.currentValue, 0.8f);
    // A countdown of -1 marks an idle ramp.
    EXPECT_EQ (ramp.countdown, -1);
    EXPECT_EQ (ramp.getNextValue(), 0.8f);
}

TEST (LinearRamp, LengthIsTenMillisecondsRoundedDown)
{
    // The step count is the floor of 10 ms: 22050 gives 220.5, which becomes 220. Rates of zero or
    // below use 441.
    const std::pair<double, int> cases[] = {
        { 44100.0, 441 }, { 48000.0, 480 }, { 22050.0, 220 }, { 96000.0, 960 }, { 192000.0, 1920 },
        { 11025.0, 110 }, { 0.0, 441 }, { -1.0, 441 },
    };

    for (const auto& [rate, steps] : cases)
        EXPECT_EQ (LinearRamp::stepsForRate (rate), steps) << rate;
}

TEST (LinearRamp, ARequestedTargetStartsOneRampAndARepeatedRequestDoesNotRestartIt)
{
    auto ramp = preparedRamp (0.0f);

    EXPECT_TRUE (ramp.requestTarget (1.0f));
    // A second request for the same value reports false.
    EXPECT_FALSE (ramp.requestTarget (1.0f));
    EXPECT_EQ (ramp.targetValue, 0.0f) << "nothing changes before the owner takes the request over";

    ramp.applyRequestedTarget();
    EXPECT_EQ (ramp.targetValue, 1.0f);
    for (int i = 0; i < 100; ++i)
        ramp.getNextValue();

    ramp.requestTarget (1.0f);
    ramp.applyRequestedTarget();
    // Applying a repeated target leaves the running ramp alone: 441 - 100 = 341.
    EXPECT_EQ (ramp.countdown, 341);
}

TEST (LinearRamp, CopiesCarryTheValuesAndThePendingRequest)
{
    auto ramp = preparedRamp (0.2f);
    ramp.requestTarget (0.6f);

    LinearRamp copy;
    // Copy assignment carries over the pending request; applying it on the copy leaves the
    // original's target unchanged.
    copy = ramp;
    EXPECT_EQ (copy.currentValue, 0.2f);
    EXPECT_EQ (copy.getRequestedTarget(), 0.6f);
    copy.applyRequestedTarget();
    EXPECT_EQ (copy.targetValue, 0.6f);
    EXPECT_EQ (ramp.targetValue, 0.2f);
}
