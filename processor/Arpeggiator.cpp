#include "processor/Arpeggiator.h"

#include "processor/NoteMap.h"

#include <cmath>
#include <limits>
#include <utility>

namespace
{
// Step boundaries are compared with this much slack (in samples), so that a position or a counter
// that lands exactly on a boundary is never taken for the end of the step before because of
// rounding. It is far below one sample, so it never moves an event.
constexpr double boundaryTolerance = 1.0e-4;

// The coarsest position a host is expected to report: CLAP carries beat time in fixed point with
// 2^31 steps per quarter note. Where a few such steps span more samples than boundaryTolerance
// (high rates at slow tempos), the slack widens to cover them, so a position rounded down by the
// host still lands on its boundary. Still far below one sample.
constexpr double hostPositionSteps = 4.0 / 2147483648.0;

// A host that reports its position up to this many samples behind the clock, just after the clock
// crossed into the next step, is taken to agree with the clock rather than to have jumped back.
constexpr double hostLagTolerance = 2.0;

constexpr std::int64_t neverSounded = std::numeric_limits<std::int64_t>::min();
} // namespace

int Arpeggiator::clampStepCount (int count) noexcept
{
    return juce::jlimit (1, maxSteps, count);
}

size_t Arpeggiator::midiBytesForBlock (int numSamples) noexcept
{
    // A sample carries either note-ons or note-offs, at most one per track, and a step lasts at
    // least one sample; every note-off (from a step or a flush) ends an earlier note-on, of this
    // block or one of the six left sounding before it. A stored event is a 4-byte time, a 2-byte
    // size and 3 bytes of message.
    constexpr size_t bytesPerEvent = sizeof (juce::int32) + sizeof (juce::uint16) + 3;
    const auto maxNoteOns = (size_t) numTracks * (size_t) juce::jmax (0, numSamples);
    return (2 * maxNoteOns + (size_t) numTracks) * bytesPerEvent;
}

Arpeggiator::StepCount& Arpeggiator::StepCount::operator= (int count) noexcept
{
    value.store (clampStepCount (count), std::memory_order_relaxed);
    return *this;
}

Arpeggiator::StepCount::operator int() const noexcept
{
    return value.load (std::memory_order_relaxed);
}

Arpeggiator::Arpeggiator()
{
    for (auto& track : steps)
        for (auto& step : track)
            step = 0;

    for (int t = 0; t < numTracks; ++t)
    {
        randomTrack[(size_t) t] = false;
        trackNote[(size_t) t] = NoteMap::defaults[(size_t) t];
    }

    lastOnset.fill (neverSounded);
}

Arpeggiator::~Arpeggiator() = default;

void Arpeggiator::setTiming (double newBpm, double newStepLength, double newSampleRate) noexcept
{
    const auto usable = [] (double v) { return std::isfinite (v) && v > 0.0; };

    if (! (usable (newBpm) && usable (newStepLength) && usable (newSampleRate)))
        return;

    if (newBpm == bpm && newStepLength == stepLength && newSampleRate == sampleRate)
        return;

    bpm = newBpm;
    stepLength = newStepLength;
    sampleRate = newSampleRate;

    // A whole note lasts 240000 / bpm milliseconds. Below one sample per step the clock could not
    // advance once per step any more.
    samplesPerStep = juce::jmax (1.0, (240000.0 / bpm) * stepLength * (sampleRate / 1000.0));

    const double samplesPerQuarter = (60.0 / bpm) * sampleRate;
    stepTolerance = juce::jlimit (boundaryTolerance, 0.01, samplesPerQuarter * hostPositionSteps);
}

void Arpeggiator::reset() noexcept
{
    currentStep = 0;
    resetPending = true;
}

void Arpeggiator::applyPendingReset() noexcept
{
    if (! resetPending.load (std::memory_order_relaxed) || ! resetPending.exchange (false))
        return;

    sampleCounter = 0.0;
    currentStep = 0;
    gate = 0;
    stepChanged = true;
    parked = false;
    lastOnset.fill (neverSounded);
}

void Arpeggiator::setPpqPosition (double ppq) noexcept
{
    applyPendingReset();

    if (! std::isfinite (ppq))
        return;

    const int count = numSteps;
    const double x = ppq * 0.25 / stepLength;

    if (ppq < 0.0)
    {
        // Pre-roll: wait on the last step, with the counter set so that the clock crosses into
        // step 0 exactly when the position reaches 0.
        currentStep = count - 1;
        sampleCounter = samplesPerStep * (1.0 + x);
        gate = 0;
        stepChanged = false;
        parked = true;
        return;
    }

    const double position = x + stepTolerance / samplesPerStep;
    const double whole = std::floor (position);
    const double withinStep = (position - whole) * samplesPerStep - stepTolerance;
    const int step = (int) std::fmod (whole, (double) count);
    const int current = currentStep.load (std::memory_order_relaxed);
    const bool leavingPreRoll = std::exchange (parked, false);

    if (step == current && ! leavingPreRoll)
    {
        sampleCounter = juce::jmax (0.0, withinStep);
        return;
    }

    const double samplesToStepEnd = samplesPerStep - withinStep;
    const int previous = current == 0 ? count - 1 : current - 1;

    if (! leavingPreRoll && current >= 0 && step == previous
        && samplesToStepEnd <= hostLagTolerance && sampleCounter <= hostLagTolerance)
    {
        sampleCounter = -samplesToStepEnd;
        return;
    }

    currentStep = step;
    sampleCounter = juce::jmax (0.0, withinStep);
    stepChanged = true;

    if (step == 0)
        regenerateRandomTracks();
}

void Arpeggiator::renderSteps (juce::MidiBuffer& out, int startSample, int numSamples) noexcept
{
    applyPendingReset();

    if (! running || numSamples <= 0)
        return;

    const int end = startSample + numSamples;

    for (int p = startSample; p < end; ++p)
    {
        if (stepChanged)
        {
            writeStepOnsets (out, p);
            stepChanged = false;
            gate = 1;
        }
        else if (gate == 2)
        {
            for (int t = 0; t < numTracks; ++t)
            {
                if (noteActive[(size_t) t])
                {
                    out.addEvent (juce::MidiMessage::noteOff (1, trackNote[(size_t) t], 0.0f), p);
                    noteActive[(size_t) t] = false;
                }
            }
        }

        ++renderedSamples;
        sampleCounter += 1.0;

        if (sampleCounter + stepTolerance >= samplesPerStep)
        {
            int next = currentStep.load (std::memory_order_relaxed) + 1;

            if (next >= numSteps)
            {
                next = 0;
                currentStep = 0;
                regenerateRandomTracks();
            }
            else
            {
                currentStep = next;
            }

            sampleCounter -= samplesPerStep;

            // After a large drop of the step length the count may still hold more than a step;
            // start the new step afresh rather than racing through several steps sample by sample.
            if (sampleCounter + stepTolerance >= samplesPerStep)
                sampleCounter = 0.0;

            stepChanged = true;
            parked = false;
        }
        else if (gate == 1 && sampleCounter + stepTolerance >= 0.5 * samplesPerStep)
        {
            gate = 2;
        }
    }
}

void Arpeggiator::writeStepOnsets (juce::MidiBuffer& out, int samplePosition) noexcept
{
    const int step = currentStep.load (std::memory_order_relaxed);

    if (! juce::isPositiveAndBelow (step, maxSteps))
        return;

    auto& last = lastOnset[(size_t) step];

    if (last != neverSounded && (double) (renderedSamples - last) + 1.0 < samplesPerStep)
        return;

    last = renderedSamples;

    for (int t = 0; t < numTracks; ++t)
    {
        if (steps[(size_t) t][(size_t) step].load (std::memory_order_relaxed) != 0)
        {
            out.addEvent (juce::MidiMessage::noteOn (1, trackNote[(size_t) t], 1.0f), samplePosition);
            noteActive[(size_t) t] = true;
        }
    }
}

void Arpeggiator::sendNoteOffs (juce::MidiBuffer& out, int samplePosition) noexcept
{
    applyPendingReset();

    for (int t = 0; t < numTracks; ++t)
    {
        if (noteActive[(size_t) t])
        {
            out.addEvent (juce::MidiMessage::noteOff (1, trackNote[(size_t) t], 0.0f), samplePosition);
            noteActive[(size_t) t] = false;
        }
    }

    gate = 0;
}

void Arpeggiator::regenerateRandomTracks() noexcept
{
    bool anyRandom = false;

    for (auto& flag : randomTrack)
        anyRandom = anyRandom || flag.load (std::memory_order_relaxed);

    if (! anyRandom)
        return;

    // The time alone would give two wraps within one millisecond (an offline render) the same roll.
    random.setSeed ((juce::Time::currentTimeMillis() << 16) ^ (juce::int64) ++regenerations);

    const int count = numSteps;

    for (int i = 0; i < count; ++i)
    {
        for (int t = 0; t < numTracks; ++t)
        {
            if (! randomTrack[(size_t) t].load (std::memory_order_relaxed))
                continue;

            // Drums and congas sound on a quarter of the steps, claves and maracas on half.
            auto on = random.nextBool();

            if (t < 4 && on)
                on = random.nextBool();

            steps[(size_t) t][(size_t) i].store (on ? 1 : 0, std::memory_order_relaxed);
        }
    }

    changePending = true;
}

void Arpeggiator::dispatchPendingChange()
{
    if (changePending.exchange (false))
        sendSynchronousChangeMessage();
}
