#include "engine/LinearRamp.h"

#include <cmath>

LinearRamp::LinearRamp (float initialValue) noexcept
    : LinearRamp (initialValue, initialValue)
{
}

LinearRamp::LinearRamp (float initialValue, float initialTarget) noexcept
    : currentValue (initialValue),
      targetValue (initialTarget),
      requestedTarget (initialTarget),
      appliedRequest (initialTarget)
{
}

LinearRamp::LinearRamp (const LinearRamp& other) noexcept
{
    *this = other;
}

LinearRamp& LinearRamp::operator= (const LinearRamp& other) noexcept
{
    sampleRate = other.sampleRate;
    currentValue = other.currentValue;
    targetValue = other.targetValue;
    step = other.step;
    countdown = other.countdown;
    stepsToTarget = other.stepsToTarget;
    requestedTarget.store (other.requestedTarget.load (std::memory_order_relaxed), std::memory_order_relaxed);
    appliedRequest = other.appliedRequest;
    return *this;
}

int LinearRamp::stepsForRate (double rate) noexcept
{
    if (! (rate > 0.0))
        rate = 44100.0;

    return (int) std::floor (0.01 * rate);
}
