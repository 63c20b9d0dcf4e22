#include "TransportClock.h"

#include <cmath>

TransportClock::TransportClock (double rate, double tempo, int sigNumerator, int sigDenominator, bool isPlaying) noexcept
    : sampleRate (rate), bpm (tempo), numerator (sigNumerator), denominator (sigDenominator), playing (isPlaying)
{
    jassert (sampleRate > 0.0 && bpm > 0.0 && numerator > 0 && denominator > 0);
}

double TransportClock::getBarLengthInQuarters() const noexcept
{
    return numerator * 4.0 / denominator;
}

HostedPlugin::Transport TransportClock::at (juce::int64 samplePosition) const noexcept
{
    HostedPlugin::Transport t;
    t.playing = playing;
    t.bpm = bpm;
    t.numerator = numerator;
    t.denominator = denominator;
    t.samplePosition = playing ? samplePosition : 0;

    // One product and one division keep whole beats exact (88200 samples at 44.1 kHz and 120 bpm
    // are exactly 4 quarters), so a bar start never falls one bar short through rounding.
    t.ppqPosition = (double) t.samplePosition * bpm / (60.0 * sampleRate);

    const auto barLength = getBarLengthInQuarters();
    t.ppqPositionOfLastBarStart = std::floor (t.ppqPosition / barLength + 1.0e-9) * barLength;
    return t;
}
