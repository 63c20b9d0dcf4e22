#pragma once

#include "HostedPlugin.h"

/**
    The host's transport as a plain function of the sample position: tempo and time signature stay
    fixed for the whole render, and a playing transport moves by exactly the samples rendered.
    A stopped transport stays where it was started (at zero), as a host's does while stopped.

    Threads: immutable after construction; any thread.
*/
class TransportClock
{
public:
    TransportClock (double sampleRate, double bpm, int numerator, int denominator, bool playing) noexcept;

    /** What the transport says at the first sample of a block that starts at samplePosition. */
    HostedPlugin::Transport at (juce::int64 samplePosition) const noexcept;

    /** The length of one bar in quarter notes. */
    double getBarLengthInQuarters() const noexcept;

    double getSampleRate() const noexcept { return sampleRate; }

private:
    double sampleRate;
    double bpm;
    int numerator;
    int denominator;
    bool playing;
};
