#include "processor/PatternMidiFile.h"

#include "processor/Arpeggiator.h"

#include <cmath>
#include <numeric>

namespace
{
bool isPowerOfTwo (int value) noexcept { return value > 0 && (value & (value - 1)) == 0; }

// The longest and shortest tempos a three-byte tempo event can state.
constexpr double slowestBpm = 60.0e6 / 0xffffff;
constexpr double fastestBpm = 60.0e6;
} // namespace

std::pair<int, int> PatternMidiFile::sanitiseTimeSignature (int numerator, int denominator) noexcept
{
    if (numerator < 1 || numerator > 64 || denominator > 64 || ! isPowerOfTwo (denominator))
        return { 4, 4 };

    return { numerator, denominator };
}

juce::MidiMessage PatternMidiFile::timeSignatureEvent (int numerator, int denominator)
{
    int powerOfTwo = 0;
    while ((1 << powerOfTwo) < denominator)
        ++powerOfTwo;

    // juce::MidiMessage::timeSignatureMetaEvent writes 1 clock per click and 96 thirty-seconds per
    // quarter; readers that honour those bytes take the meter wrongly. These are the standard ones.
    return juce::MidiMessage (0xff, 0x58, 0x04, numerator, powerOfTwo, midiClocksPerClick, thirtySecondsPerQuarter);
}

PatternMidiFile::Timing PatternMidiFile::timingFor (int rate, bool triplet, int numerator, int denominator) noexcept
{
    // A step's length in quarter notes as the fraction p / q.
    int p = 1, q = 1;

    if (rate == 0)
    {
        const auto [num, den] = sanitiseTimeSignature (numerator, denominator);
        p = 4 * num;
        q = den;
    }
    else if (rate >= 1 && rate <= 5)
    {
        p = triplet ? 8 : 4;
        q = (triplet ? 3 : 1) << rate;
    }

    const int divisor = std::gcd (p, q);
    p /= divisor;
    q /= divisor;

    // Ticks per quarter = ticksPerStep * q / p; grow the step from 96 ticks until that is whole.
    int ticksPerStep = baseTicksPerStep;

    while ((ticksPerStep * q) % p != 0)
        ticksPerStep += baseTicksPerStep;

    return { ticksPerStep * q / p, ticksPerStep };
}

juce::MidiFile PatternMidiFile::build (const Arpeggiator& pattern, const Settings& settings)
{
    const auto [numerator, denominator] = sanitiseTimeSignature (settings.numerator, settings.denominator);
    const auto timing = timingFor (settings.rate, settings.triplet, numerator, denominator);

    // One read of the count: the steps written are exactly those the file's length covers.
    const int numSteps = Arpeggiator::clampStepCount (pattern.numSteps);

    juce::MidiMessageSequence track;

    const double bpm = std::isfinite (settings.bpm) ? juce::jlimit (slowestBpm, fastestBpm, settings.bpm) : 120.0;
    const int microsecondsPerQuarter = juce::jlimit (1, 0xffffff, juce::roundToInt (60.0e6 / bpm));
    track.addEvent (juce::MidiMessage::tempoMetaEvent (microsecondsPerQuarter), 0.0);
    track.addEvent (timeSignatureEvent (numerator, denominator), 0.0);

    for (int step = 0; step < numSteps; ++step)
    {
        for (int t = 0; t < Arpeggiator::numTracks; ++t)
        {
            if (pattern.steps[(size_t) t][(size_t) step].load() == 0)
                continue;

            const int note = juce::jlimit (0, 127, settings.notes[(size_t) t]);
            const double start = (double) step * timing.ticksPerStep;
            track.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 127), start);
            track.addEvent (juce::MidiMessage::noteOff (1, note, (juce::uint8) 0), start + timing.ticksPerStep);
        }
    }

    track.addEvent (juce::MidiMessage::endOfTrack(), (double) numSteps * timing.ticksPerStep);

    juce::MidiFile file;
    file.setTicksPerQuarterNote (timing.ticksPerQuarterNote);
    file.addTrack (track);
    return file;
}

juce::MemoryBlock PatternMidiFile::write (const juce::MidiFile& file)
{
    juce::MemoryOutputStream out;
    file.writeTo (out, 1);
    return out.getMemoryBlock();
}
