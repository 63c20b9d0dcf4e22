#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <cstdint>

/**
    The step sequencer's clock and the pattern it plays: six tracks (instrument order) of up to
    32 steps, six random flags, six track notes, the active step count and the step now playing.

    The clock counts sample by sample with a fractional step length whose remainder is carried
    from step to step, so the step grid never drifts. A step's note-ons come at its first sample;
    its note-offs come one sample after the counter reaches half the step.

    Threads:
    - Pattern fields (steps, randomTrack, trackNote, numSteps, currentStep) are read and written
      from any thread without a lock: every one is a single atomic byte or int. The editor and the
      state, preset and pattern loaders write them on the message thread; the audio thread reads
      them (an edit is heard from the next sample that reads it) and writes steps when it re-rolls
      random tracks, and currentStep as the clock moves.
    - numSteps clamps every value written into it to 1..32, whoever writes it.
    - setTiming, setPpqPosition, renderSteps, sendNoteOffs, setRunning: the audio thread (or the
      thread of prepareToPlay while no block runs). They own the clock state.
    - reset: any thread. It shows step 0 at once and hands the rest of the reset to the audio
      thread, which applies it before it next reads the clock state.
    - dispatchPendingChange: message thread only. The audio thread never posts a message itself
      (posting takes JUCE's message-queue lock and may allocate); it raises a flag, and this call
      turns that flag into the change message.
*/
class Arpeggiator : public juce::ChangeBroadcaster
{
public:
    static constexpr int numTracks = 6;
    static constexpr int maxSteps = 32;

    /** The active step count for any input: 1..32. */
    static int clampStepCount (int count) noexcept;

    /** The most MIDI bytes the clock and its note-off flushes can add to one block of numSamples
        samples; a buffer with this much reserved never grows while the clock writes into it. */
    static size_t midiBytesForBlock (int numSamples) noexcept;

    /** The active step count; every store is clamped to 1..32, so no writer can make the clock
        divide by zero or read past a track. */
    class StepCount
    {
    public:
        StepCount& operator= (int count) noexcept;
        operator int() const noexcept;

    private:
        std::atomic<int> value { maxSteps };
    };

    Arpeggiator();
    ~Arpeggiator() override;

    //==============================================================================
    /** Recomputes the step length in samples when tempo, step length (whole notes) or sample rate
        differ from the last call. Non-positive or non-finite values are ignored. */
    void setTiming (double bpm, double stepLengthInWholeNotes, double sampleRate) noexcept;

    /** Back to step 0 with step 0's notes due at the next rendered sample. Any thread. */
    void reset() noexcept;

    /** Puts the clock at the step and fraction of a host position in quarter notes. A negative
        position parks the clock on the last active step with nothing due. */
    void setPpqPosition (double ppq) noexcept;

    /** Advances the clock over [startSample, startSample + numSamples) and adds its events to out.
        Writes nothing while not running. */
    void renderSteps (juce::MidiBuffer& out, int startSample, int numSamples) noexcept;

    /** Note-off at samplePosition for every note still sounding. */
    void sendNoteOffs (juce::MidiBuffer& out, int samplePosition) noexcept;

    void setRunning (bool shouldRun) noexcept { running = shouldRun; }
    bool isRunning() const noexcept { return running; }
    double getSamplesPerStep() const noexcept { return samplesPerStep; }

    /** Message thread: sends the change message if random tracks were re-rolled since the last call. */
    void dispatchPendingChange();

    /** True while a re-roll waits for dispatchPendingChange. */
    bool isChangePending() const noexcept { return changePending.load(); }

    //==============================================================================
    /** steps[track][step]: non-zero = the track sounds on that step. */
    std::array<std::array<std::atomic<std::uint8_t>, maxSteps>, numTracks> steps;
    std::array<std::atomic<bool>, numTracks> randomTrack;
    std::array<std::atomic<int>, numTracks> trackNote;
    StepCount numSteps;
    /** The step now playing; -1 before the clock has reached a step. */
    std::atomic<int> currentStep { -1 };

private:
    void applyPendingReset() noexcept;
    void writeStepOnsets (juce::MidiBuffer& out, int samplePosition) noexcept;
    void regenerateRandomTracks() noexcept;

    // Clock state: audio thread only.
    bool running = false;
    double samplesPerStep = 22050.0;
    /** Slack in samples for step-boundary comparisons (see setTiming). */
    double stepTolerance = 1.0e-4;
    double sampleCounter = 0.0;
    double bpm = 0.0;
    double stepLength = 42.0;
    double sampleRate = 42.0;
    int gate = 0;
    bool stepChanged = false;
    bool parked = false; // waiting on the last step for a pre-roll to end
    std::array<bool, numTracks> noteActive {};
    juce::Random random;

    // The clock's own count of rendered samples and, per step, when its notes last started: a
    // step whose notes started less than one step length ago is not sounded again, whatever the
    // host's position does.
    std::int64_t renderedSamples = 0;
    std::array<std::int64_t, maxSteps> lastOnset {};
    std::uint32_t regenerations = 0;

    std::atomic<bool> resetPending { false };
    std::atomic<bool> changePending { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Arpeggiator)
};
