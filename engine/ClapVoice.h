#pragma once

#include "engine/AdsrEnvelope.h"
#include "engine/LinearRamp.h"
#include "engine/ReleaseCurve.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <memory>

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

    Notes and parameters are in ClapVoice.cpp, the envelope and its stored release in
    ClapVoiceEnvelope.cpp, the playing of the take in ClapVoicePlayback.cpp and the quick stops'
    fades in ClapVoiceQuickStops.cpp.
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
        attack 0 samples, decay 1, sustain 1.0, release 220500 samples. These are the lengths at
        44100 Hz; at another rate each is scaled by rate / 44100, so a hit lasts as long in
        seconds at every rate. */
    static void applyEnvelopeSettings (AdsrEnvelope& envelope, double sampleRate = 44100.0) noexcept;

    //==============================================================================
    // Quick stops. A hit that must end now (a stolen voice, a choke, a mute or a bypass) is not
    // cut: its last state moves into one of a few fixed fade slots and plays out over fadeSeconds
    // while the voice itself is already free (or already playing its next hit). No allocation.

    /** The length of the fade that ends a hit quickly. */
    static constexpr double fadeSeconds = 0.0015;

    /** Ends the present hit with the short fade and frees the voice at once. Audio thread, under
        the synthesiser's lock. */
    void fadeOutNow() noexcept;

    /** Silences the voice at once, without a fade (fades in progress stop as well); the ramps jump
        to their targets. Audio thread, under the synthesiser's lock. */
    void silenceNow() noexcept;

    /** Adds only the fades in progress; the voice's own hit is not rendered and nothing advances
        but the fades. For a synthesiser that is otherwise not rendered. */
    void renderFadesOnly (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples) noexcept;

    bool isFading() const noexcept;

    /** True while the present hit can still be heard: a take that has not ended, above silence. */
    bool isSounding() const noexcept;

    /** The fade length in samples at the present rate: fadeSeconds, at least one sample. */
    int getFadeLength() const noexcept { return fadeLength; }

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
    /** Below this level a hit is silent: it is neither rendered nor faded. */
    static constexpr float silentLevel = 1.0e-6f;

    /** The stored release curve of the voice's envelope at a rate, shared by every voice at
        that rate; built on first use (allocates, so from setCurrentPlaybackSampleRate only). */
    static std::shared_ptr<const ReleaseCurve> releaseCurveForRate (double rate);

    struct FadingHit
    {
        juce::SynthesiserSound::Ptr soundHolder; // keeps the take alive while it fades
        const ClapSound* sound = nullptr;
        double position = 0.0, ratio = 1.0;
        float amp = 0.0f, leftGain = 0.0f, rightGain = 0.0f;
        int remaining = 0;
    };

    /** Moves the present hit, if it can be heard, into a fade slot. */
    void beginFade() noexcept;
    void renderFades (float* left, float* right, int numSamples) noexcept;
    void freeVoiceNow() noexcept;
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
    std::shared_ptr<const ReleaseCurve> releaseCurve;
    size_t releaseCurveHint = 0;

    static constexpr int maxFades = 3;
    std::array<FadingHit, maxFades> fades {};
    int fadeLength = 66;
    // Set when a sounding hit was stopped to make way for the next one on this voice, so that the
    // next startNote knows its ramps are gliding across sound that is playing.
    bool restartedWhileSounding = false;

    static constexpr int scratchSize = 256;
    std::array<float, scratchSize> sampleScratch {};
    std::array<float, scratchSize> ampScratch {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClapVoice)
};

// Read by the take's playback and by the fades alike; inline so that both loops keep it inline.
inline float ClapVoice::interpolate (const float* src, double position) noexcept
{
    const int i = (int) position;
    const float f = (float) (position - (double) i);
    return (float) ((double) src[i + 1] * (double) f + (double) src[i] * (double) (1.0f - f));
}
} // namespace OrlindeCorvel
