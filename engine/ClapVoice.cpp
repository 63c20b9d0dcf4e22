#include "engine/ClapVoice.h"

#include "engine/ClapSound.h"

#include <cmath>

namespace OrlindeCorvel
{
namespace
{
constexpr float silentLevel = 1.0e-6f;
} // namespace

ClapVoice::ClapVoice()
{
    ampEnvelope.setAttackOvershoot (0.0001f);
    ampEnvelope.setDecayOvershoot (0.0001f);
    ampEnvelope.setAttackSamples (0.0f);
    ampEnvelope.setDecaySamples (1.0f);
    ampEnvelope.setSustainLevel (1.0f);
    ampEnvelope.setReleaseSamples (220500.0f);
}

ClapVoice::~ClapVoice() = default;

bool ClapVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<ClapSound*> (sound) != nullptr;
}

float ClapVoice::approximateSine (float x) noexcept
{
    if (x > 6.283185f || x < -6.283185f)
    {
        x = std::fmod (x, 6.283185005187988f);

        if (x < 0.0f)
            x += 6.283185f;
    }

    bool negate = false;

    if (x > 3.1415927f)
    {
        x = 6.283185f - x;
        negate = true;
    }

    float y;

    if (x <= 1.5707964f)
    {
        y = x - 0.14814815f * (x * x * x);
    }
    else
    {
        const float d = x - 3.1415927f;
        y = 0.14814815f * (d * d * d) - d;
    }

    return negate ? -y : y;
}

float ClapVoice::detunedNote() noexcept
{
    const float note = (float) noteNumber + pitchOffset.load (std::memory_order_relaxed);
    const float r = voiceRandom.nextFloat();
    float t = note + (2.0f * r - 1.0f) * 0.02f;

    if (t <= 0.0f)
        t = 1.0f;
    else if (t >= 127.0f)
        t = 127.0f;

    return t;
}

double ClapVoice::pitchRatioForNote (float t) const noexcept
{
    return std::pow (2.0, ((double) t - (double) rootNote) / 12.0) * sourceSampleRate / playbackSampleRate;
}

void ClapVoice::startNote (int midiNoteNumber, float, juce::SynthesiserSound* sound, int)
{
    noteNumber = midiNoteNumber;
    playingSound = dynamic_cast<ClapSound*> (sound);

    if (playingSound != nullptr)
    {
        rootNote = playingSound->rootNote.load (std::memory_order_relaxed);
        sourceSampleRate = playingSound->sourceSampleRate;
    }

    hitLevel = 0.89f;
    const float r1 = voiceRandom.nextFloat();
    hitLevel = (float) ((double) hitLevel + (double) (r1 * randomLevelAmount) * 0.42);

    ampEnvelope.startAttack();
    readPosition = 0.0;
    pitchRatio = pitchRatioForNote (detunedNote());
}

void ClapVoice::stopNote (float, bool)
{
    // Always a tail-off, also when JUCE asks for a hard stop; the voice frees itself in
    // renderNextBlock once the release has died away.
    ampEnvelope.startRelease();
    tailingOff = true;
}

void ClapVoice::pitchWheelMoved (int) {}
void ClapVoice::controllerMoved (int, int) {}

void ClapVoice::renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples)
{
    gainRamp.applyRequestedTarget();
    panRamp.applyRequestedTarget();

    if (playingSound != nullptr && outputBuffer.getNumChannels() > 0)
    {
        const auto& sound = *playingSound;
        const int length = sound.sampleLength;
        const float* src = sound.sampleData.getNumChannels() > 0 ? sound.sampleData.getReadPointer (0) : nullptr;
        float* left = outputBuffer.getWritePointer (0, startSample);
        float* right = outputBuffer.getNumChannels() == 2 ? outputBuffer.getWritePointer (1, startSample) : nullptr;

        const bool rampsIdle = ! gainRamp.isRamping() && ! panRamp.isRamping();

        // While both ramps idle they return their targets unchanged, so gain and pan gains are
        // constant over the span; this is the same arithmetic as the per-sample path.
        float gain = gainRamp.targetValue;
        float leftGain = 0.0f, rightGain = 0.0f;

        if (rampsIdle)
        {
            const auto a = (float) ((double) panRamp.targetValue * 0.78539816339745);
            leftGain = approximateSine (1.5707964f + a);
            rightGain = approximateSine (a);
        }

        const float level = hitLevel;
        const double ratio = pitchRatio;
        double position = readPosition;

        for (int j = 0; j < numSamples; ++j)
        {
            if (! rampsIdle)
            {
                gain = gainRamp.getNextValue();
                const float pan = panRamp.getNextValue();
                const auto a = (float) ((double) pan * 0.78539816339745);
                leftGain = approximateSine (1.5707964f + a);
                rightGain = approximateSine (a);
            }

            const float e = ampEnvelope.nextLevel();
            envelopeLevel = e;

            if (! (e > silentLevel))
                continue;

            const int i = (int) position;
            const float f = (float) (position - (double) i);

            if (i + 1 >= length)
            {
                readPosition = position;
                stopNote (0.0f, false);
                return;
            }

            const auto s = (float) ((double) src[i + 1] * (double) f + (double) src[i] * (double) (1.0f - f));
            const float amp = e * level * gain;

            left[j] += leftGain * amp * s;

            if (right != nullptr)
                right[j] += rightGain * amp * s;

            position += ratio;

            if (position >= (double) length)
            {
                readPosition = position;
                stopNote (0.0f, false);
                return;
            }
        }

        readPosition = position;
    }

    if (pitchChangePending.exchange (false, std::memory_order_acquire))
        pitchRatio = pitchRatioForNote (detunedNote());

    if (tailingOff && envelopeLevel < silentLevel)
    {
        clearCurrentNote();
        playingSound = nullptr;
        tailingOff = false;
    }
}

void ClapVoice::setCurrentPlaybackSampleRate (double newRate)
{
    const double rate = newRate > 0.0 ? newRate : 44100.0;
    const int steps = LinearRamp::stepsForRate (rate);

    gainRamp.applyRequestedTarget();
    gainRamp.reset (rate, steps);
    panRamp.applyRequestedTarget();
    panRamp.reset (rate, steps);
    playbackSampleRate = rate;
}

void ClapVoice::setGain (float gain) noexcept
{
    gainRamp.requestTarget (gain);
}

void ClapVoice::setPan (float normalisedPan) noexcept
{
    panRamp.requestTarget (2.0f * normalisedPan);
}

void ClapVoice::setPitch (float normalisedPitch) noexcept
{
    pitchOffset.store (24.0f * normalisedPitch - 12.0f, std::memory_order_relaxed);
    pitchChangePending.store (true, std::memory_order_release);
}
} // namespace OrlindeCorvel
