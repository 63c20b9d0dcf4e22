#pragma once

#include "engine/AdsrEnvelope.h"
#include "engine/LinearRamp.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <vector>

namespace OrlindeCorvel
{
class ClapSound;

/**
    Plays one take from its start at a pitch ratio, with a small random level spread and detune per
    hit, under a fixed amplitude envelope, a volume ramp and a constant-power pan. The level does
    not depend on the note's velocity.

    Threads:
    - audio thread: everything JUCE's Synthesiser calls (startNote, stopNote, renderNextBlock, ...),
      inside the synthesiser's lock; also setCurrentPlaybackSampleRate from prepareToPlay.
    - any thread (the parameters' setValue, without a lock): setGain, setPan and setPitch. They only
      post values (atomic stores); renderNextBlock takes the ramp targets over at the start of each
      block and a pitch change at its end.
*/
class ClapVoice : public juce::SynthesiserVoice
{
public:
    ClapVoice();
    ~ClapVoice() override;

    bool canPlaySound (juce::SynthesiserSound* sound) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* sound, int currentPitchWheelPosition) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int newPitchWheelValue) override;
    void controllerMoved (int controllerNumber, int newControllerValue) override;
    void renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;
    void setCurrentPlaybackSampleRate (double newRate) override;

    /** Volume gain (the Volume parameter passes its value squared). */
    void setGain (float gain) noexcept;

    /** Pan from the normalised parameter value: 0 left, 0.5 centre, 1 right. */
    void setPan (float normalisedPan) noexcept;

    /** Pitch from the normalised parameter value: 24 x - 12 semitones; reaches a sounding note at
        the end of its next block. */
    void setPitch (float normalisedPitch) noexcept;

    /** The fixed envelope of every hit, set in this order: attack and decay overshoot 0.0001,
        attack 0 samples, decay 1, sustain 1.0, release 220500 samples. */
    static void applyEnvelopeSettings (AdsrEnvelope& envelope) noexcept;

    /** The cubic sine approximation of the pan law (x in radians). */
    static float approximateSine (float x) noexcept;

    juce::Random voiceRandom;
    AdsrEnvelope ampEnvelope;
    double playbackSampleRate = 44100.0;
    LinearRamp gainRamp { 1.0f };
    LinearRamp panRamp { 1.0f };
    float randomLevelAmount = 0.1f;
    int noteNumber = 60;
    float hitLevel = 0.0f;
    bool tailingOff = false;
    float envelopeLevel = 1.0f;
    std::atomic<float> pitchOffset { 0.0f };
    std::atomic<bool> pitchChangePending { false };
    double pitchRatio = 1.0;
    double readPosition = 0.0;
    int rootNote = 60;
    double sourceSampleRate = 44100.0;

    /** Whether blocks with idle gain and pan ramps are rendered in two passes (the serial
        interpolation into scratch, then the vectorised pan and sum). Both give identical output;
        the switch exists so the two can be compared. */
    bool useBlockProcessing = true;

private:
    /** The levels of a release from full level, step by step while above silence, computed once
        with the recursion itself; a release that is on this curve reads its levels from here. */
    struct ReleaseCurve
    {
        explicit ReleaseCurve (const AdsrEnvelope& settings);

        /** The levels that follow currentLevel, when the envelope is on this curve (same
            coefficient and base, and a level the curve holds); count is cut to what remains. hint
            is where the previous run ended: when currentLevel is the level before it, no search
            is needed; it is updated to where this run ends. */
        const float* levelsAfter (float currentLevel, float releaseCoefficient, float releaseBase, int& count,
                                  size_t& hint) const noexcept;

        float coefficient, base;
        std::vector<float> levels;
    };

    static const ReleaseCurve& standardReleaseCurve();
    static float interpolate (const float* src, double position) noexcept;

    /** Interpolates count samples from position on, the position advancing by ratio after each
        exactly as repeated additions would move it; returns the position after the last. */
    static double interpolateRun (const float* src, double position, double ratio, float* out, int count) noexcept;

    // Fill up to run samples of scratch (interpolated take and amplitude) and return how many.
    int fillSustainRun (AdsrEnvelope& envelope, double& position, const float* src, float level, float gain,
                        float* samples, float* amps, int run) const noexcept;
    int fillReleaseRun (AdsrEnvelope& envelope, double& position, const float* src, float level, float gain,
                        float* samples, float* amps, int run) noexcept;

    // Each returns true when the take ended; the caller then stops the note.
    bool renderPerSample (float* left, float* right, const float* src, int length, int numSamples) noexcept;
    template <bool stereo>
    bool renderSteady (float* left, float* right, const float* src, int length, int numSamples) noexcept;

    double pitchRatioForNote (float detunedNote) const noexcept;
    float detunedNote() noexcept;

    // The sound JUCE gave the voice in startNote; the base class holds the reference that keeps it
    // alive, this raw copy only spares the audio thread a reference-count round trip per block.
    ClapSound* playingSound = nullptr;
    const ReleaseCurve* releaseCurve = nullptr;
    size_t releaseCurveHint = 0;

    static constexpr int scratchSize = 256;
    std::array<float, scratchSize> sampleScratch {};
    std::array<float, scratchSize> ampScratch {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClapVoice)
};
} // namespace OrlindeCorvel
