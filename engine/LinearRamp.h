#pragma once

#include <atomic>

/**
    Linear smoother behind every gain that a parameter can change while audio runs.

    A ramp runs for exactly stepsToTarget samples and lands exactly on its target. The per-sample
    step is a compare, a decrement and an addition; the division happens when the target changes.

    Threads: the ramp itself (setTargetValue, getNextValue, reset) belongs to one thread, the audio
    thread once audio runs. Other threads never touch those fields: they post a new target with
    requestTarget(), which is a single atomic store, and the audio thread takes it over with
    applyRequestedTarget() at the start of each block.
*/
class LinearRamp
{
public:
    LinearRamp() noexcept = default;

    /** Starts idle at the given value (current, target and requested target alike). */
    explicit LinearRamp (float initialValue) noexcept;

    /** Starts at initialValue and heads for targetValue once it runs. */
    LinearRamp (float initialValue, float initialTarget) noexcept;

    LinearRamp (const LinearRamp& other) noexcept;
    LinearRamp& operator= (const LinearRamp& other) noexcept;

    /** Starts a new ramp of stepsToTarget samples from the present value; a repeated value
        restarts the countdown with a step of 0. */
    void setTargetValue (float newTarget) noexcept
    {
        targetValue = newTarget;
        countdown = stepsToTarget;

        if (stepsToTarget > 0)
            step = (newTarget - currentValue) / (float) stepsToTarget;
        else
            currentValue = newTarget;
    }

    /** One sample step. */
    float getNextValue() noexcept
    {
        if (countdown <= 0)
            return targetValue;

        if (--countdown == 0)
            currentValue = targetValue;
        else
            currentValue += step;

        return currentValue;
    }

    /** Takes a new sample rate and ramp length; the value snaps to the target and the ramp idles. */
    void reset (double rate, int steps) noexcept
    {
        sampleRate = rate;
        stepsToTarget = steps;
        currentValue = targetValue;
        countdown = -1;
    }

    /** Ends a running ramp at once: the value jumps to the target. For a ramp whose sound is
        idle, so that the next sound starts at the setting rather than gliding in from an old one. */
    void snapToTarget() noexcept
    {
        currentValue = targetValue;
        countdown = -1;
    }

    /** True while a ramp is running; an idle ramp returns its target unchanged. */
    bool isRamping() const noexcept { return countdown > 0; }

    /** The ramp length for a sample rate: floor (0.01 * rate), with 44100 for a rate of 0 or less. */
    static int stepsForRate (double rate) noexcept;

    //==============================================================================
    /** Any thread: posts a target for the owner to take over. Returns false, and changes nothing,
        when the value equals the target posted last. */
    bool requestTarget (float newTarget) noexcept
    {
        if (requestedTarget.load (std::memory_order_relaxed) == newTarget)
            return false;

        requestedTarget.store (newTarget, std::memory_order_relaxed);
        return true;
    }

    float getRequestedTarget() const noexcept { return requestedTarget.load (std::memory_order_relaxed); }

    /** Owner thread: starts a ramp to the target posted last, once for each new request. */
    void applyRequestedTarget() noexcept
    {
        const auto requested = requestedTarget.load (std::memory_order_relaxed);

        if (requested != appliedRequest)
        {
            appliedRequest = requested;
            setTargetValue (requested);
        }
    }

    double sampleRate = 44100.0;
    float currentValue = 0.0f;
    float targetValue = 0.0f;
    float step = 0.0f;
    int countdown = -1;
    int stepsToTarget = 441;

private:
    std::atomic<float> requestedTarget { 0.0f };
    float appliedRequest = 0.0f;
};
