#include "engine/ClapSynth.h"

#include "engine/ClapSound.h"
#include "engine/ClapVoice.h"

namespace OrlindeCorvel
{
ClapSynth::ClapSynth() = default;
ClapSynth::~ClapSynth() = default;

ClapVoice* ClapSynth::addClapVoice (ClapVoice* voice)
{
    // A voice beyond the fixed table still plays; only the parameters would not reach it.
    jassert (numClapVoices < maxClapVoices);

    if (voice != nullptr && numClapVoices < maxClapVoices)
        clapVoices[(size_t) numClapVoices++] = voice;

    addVoice (voice);
    return voice;
}

ClapVoice* ClapSynth::getClapVoice (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, numClapVoices) ? clapVoices[(size_t) index] : nullptr;
}

void ClapSynth::setNoteForAllSounds (int note)
{
    for (int i = 0; i < getNumSounds(); ++i)
        if (auto* sound = dynamic_cast<ClapSound*> (getSound (i).get()))
            sound->rootNote.store (note, std::memory_order_relaxed);
}

void ClapSynth::noteOn (int midiChannel, int midiNoteNumber, float velocity)
{
    const juce::ScopedLock sl (lock);

    const int numSounds = sounds.size();

    if (numSounds == 0)
        return;

    // The system holds one or ten takes; any other count keeps the index inside the list.
    auto* sound = sounds.getObjectPointerUnchecked (numSounds == 1 ? 0 : roundRobinIndex % numSounds);

    if (sound->appliesToNote (midiNoteNumber) && sound->appliesToChannel (midiChannel))
    {
        for (int i = voices.size(); --i >= 0;)
        {
            auto* voice = voices.getUnchecked (i);

            if (voice->getCurrentlyPlayingNote() == midiNoteNumber && voice->isPlayingChannel (midiChannel))
                stopVoice (voice, 1.0f, true);
        }

        startVoice (findFreeVoice (sound, midiChannel, midiNoteNumber, true),
                    sound, midiChannel, midiNoteNumber, velocity);
    }

    roundRobinIndex = roundRobinIndex + 1 >= juce::jmax (numSounds, 1) ? 0 : roundRobinIndex + 1;
}

void ClapSynth::handleMidiEvent (const juce::MidiMessage& message)
{
    const int channel = message.getChannel();

    if (message.isNoteOn (false))
        noteOn (channel, message.getNoteNumber(), message.getFloatVelocity());
    else if (message.isNoteOff (true))
        noteOff (channel, message.getNoteNumber(), message.getFloatVelocity(), true);
    else if (message.isAllNotesOff() || message.isAllSoundOff())
        allNotesOff (channel, true);
}
} // namespace OrlindeCorvel
