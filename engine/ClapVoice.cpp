#include "engine/ClapVoice.h"

#include "engine/ClapSound.h"

#include <cmath>
#include <utility>

namespace OrlindeCorvel
{
ClapVoice::ClapVoice()
{
    applyEnvelopeSettings (ampEnvelope);
    fadeLength = juce::jmax (1, (int) (fadeSeconds * playbackSampleRate));
}

ClapVoice::~ClapVoice() = default;

bool ClapVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<ClapSound*> (sound) != nullptr;
}

void ClapVoice::startNote (int midiNoteNumber, float, juce::SynthesiserSound* sound, int)
{
    // Ramps glide only across sound that is playing: a voice that starts from silence plays its
    // attack at the present settings, whatever changed while it was quiet.
    const bool rampsAreAudible = std::exchange (restartedWhileSounding, false) || isSounding();
    gainRamp.applyRequestedTarget();
    panRamp.applyRequestedTarget();

    if (! rampsAreAudible)
    {
        gainRamp.snapToTarget();
        panRamp.snapToTarget();
    }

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

void ClapVoice::stopNote (float, bool allowTailOff)
{
    // JUCE asks for a hard stop only when it steals the voice for the next hit: the old hit ends
    // with the short fade instead of a cut, and the voice is free for the new one.
    if (! allowTailOff && isSounding())
    {
        restartedWhileSounding = true;
        fadeOutNow();
        return;
    }

    // Otherwise always a tail-off; the voice frees itself in renderNextBlock once the release
    // has died away.
    ampEnvelope.startRelease();
    tailingOff = true;
}

void ClapVoice::pitchWheelMoved (int) {}
void ClapVoice::controllerMoved (int, int) {}

bool ClapVoice::isSounding() const noexcept
{
    return playingSound != nullptr && envelopeLevel > silentLevel && ampEnvelope.stage != AdsrEnvelope::idle
           && (int) readPosition + 1 < playingSound->sampleLength;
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
