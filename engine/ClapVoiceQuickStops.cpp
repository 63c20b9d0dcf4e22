// Quick stops: a hit that must end now moves into a fade slot and plays out there, while the voice
// is already free.

#include "engine/ClapVoice.h"

#include "engine/ClapSound.h"

namespace OrlindeCorvel
{
bool ClapVoice::isFading() const noexcept
{
    for (const auto& fade : fades)
        if (fade.remaining > 0)
            return true;

    return false;
}

void ClapVoice::beginFade() noexcept
{
    if (! isSounding())
        return;

    // A free slot, or else the one closest to its end.
    auto* slot = &fades[0];

    for (auto& fade : fades)
        if (fade.remaining < slot->remaining)
            slot = &fade;

    const float gain = gainRamp.isRamping() ? gainRamp.currentValue : gainRamp.targetValue;
    const float pan = panRamp.isRamping() ? panRamp.currentValue : panRamp.targetValue;
    const auto a = (float) ((double) pan * 0.78539816339745);

    slot->soundHolder = getCurrentlyPlayingSound();
    slot->sound = playingSound;
    slot->position = readPosition;
    slot->ratio = pitchRatio;
    slot->amp = envelopeLevel * hitLevel * gain;
    slot->leftGain = approximateSine (1.5707964f + a);
    slot->rightGain = approximateSine (a);
    slot->remaining = fadeLength;
}

void ClapVoice::freeVoiceNow() noexcept
{
    if (getCurrentlyPlayingSound() != nullptr || getCurrentlyPlayingNote() >= 0)
        clearCurrentNote();

    playingSound = nullptr;
    tailingOff = false;
    ampEnvelope.stage = AdsrEnvelope::idle;
    ampEnvelope.currentLevel = 0.0f;
    envelopeLevel = 0.0f;
}

void ClapVoice::fadeOutNow() noexcept
{
    beginFade();
    freeVoiceNow();
}

void ClapVoice::silenceNow() noexcept
{
    for (auto& fade : fades)
    {
        fade.remaining = 0;
        fade.sound = nullptr;
        fade.soundHolder = nullptr;
    }

    freeVoiceNow();
    restartedWhileSounding = false;

    gainRamp.applyRequestedTarget();
    gainRamp.snapToTarget();
    panRamp.applyRequestedTarget();
    panRamp.snapToTarget();
}

void ClapVoice::renderFades (float* left, float* right, int numSamples) noexcept
{
    const float scale = 1.0f / (float) (fadeLength + 1);

    for (auto& fade : fades)
    {
        if (fade.remaining <= 0)
            continue;

        const int length = fade.sound != nullptr ? fade.sound->sampleLength : 0;
        const float* src = fade.sound != nullptr && fade.sound->sampleData.getNumChannels() > 0
                               ? fade.sound->sampleData.getReadPointer (0) : nullptr;
        int j = 0;

        for (; j < numSamples && fade.remaining > 0 && src != nullptr; ++j)
        {
            if ((int) fade.position + 1 >= length)
            {
                fade.remaining = 0;
                break;
            }

            const float s = interpolate (src, fade.position);
            const float amp = fade.amp * ((float) fade.remaining * scale);

            left[j] += fade.leftGain * amp * s;

            if (right != nullptr)
                right[j] += fade.rightGain * amp * s;

            fade.position += fade.ratio;
            --fade.remaining;
        }

        if (src == nullptr)
            fade.remaining = 0;

        if (fade.remaining <= 0)
        {
            fade.remaining = 0;
            fade.sound = nullptr;
            fade.soundHolder = nullptr;
        }
    }
}

void ClapVoice::renderFadesOnly (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples) noexcept
{
    if (! isFading() || outputBuffer.getNumChannels() < 1 || numSamples <= 0)
        return;

    renderFades (outputBuffer.getWritePointer (0, startSample),
                 outputBuffer.getNumChannels() == 2 ? outputBuffer.getWritePointer (1, startSample) : nullptr,
                 numSamples);
}
} // namespace OrlindeCorvel
