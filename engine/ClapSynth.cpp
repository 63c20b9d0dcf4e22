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

void ClapSynth::chokeVoices (int midiChannel, int midiNoteNumber) noexcept
{
    const juce::ScopedLock sl (lock);

    for (int i = 0; i < numClapVoices; ++i)
    {
        auto* voice = clapVoices[(size_t) i];

        if (! voice->isVoiceActive())
            continue;

        if (midiNoteNumber >= 0 && voice->getCurrentlyPlayingNote() != midiNoteNumber)
            continue;

        if (midiChannel > 0 && ! voice->isPlayingChannel (midiChannel))
            continue;

        voice->fadeOutNow();
    }
}

void ClapSynth::silenceAllVoices() noexcept
{
    const juce::ScopedLock sl (lock);

    for (int i = 0; i < numClapVoices; ++i)
        clapVoices[(size_t) i]->silenceNow();
}

void ClapSynth::renderFadesOnly (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples) noexcept
{
    const juce::ScopedLock sl (lock);

    for (int i = 0; i < numClapVoices; ++i)
        clapVoices[(size_t) i]->renderFadesOnly (outputBuffer, startSample, numSamples);
}

juce::SynthesiserVoice* ClapSynth::findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int midiChannel,
                                                     int midiNoteNumber) const
{
    // The same rules as JUCE's chooser, in the same order, over a fixed table sorted by start
    // time (insertion sort: the table is tiny). More voices than the table holds fall back to
    // JUCE's own chooser.
    constexpr int capacity = 32;

    if (voices.size() > capacity)
        return juce::Synthesiser::findVoiceToSteal (soundToPlay, midiChannel, midiNoteNumber);

    std::array<juce::SynthesiserVoice*, capacity> usable {};
    int count = 0;
    juce::SynthesiserVoice* low = nullptr; // lowest held note, not released
    juce::SynthesiserVoice* top = nullptr; // highest held note, not released

    for (auto* voice : voices)
    {
        if (! voice->canPlaySound (soundToPlay))
            continue;

        int at = count++;

        while (at > 0 && voice->wasStartedBefore (*usable[(size_t) at - 1]))
        {
            usable[(size_t) at] = usable[(size_t) at - 1];
            --at;
        }

        usable[(size_t) at] = voice;

        if (! voice->isPlayingButReleased())
        {
            const int note = voice->getCurrentlyPlayingNote();

            if (low == nullptr || note < low->getCurrentlyPlayingNote())
                low = voice;

            if (top == nullptr || note > top->getCurrentlyPlayingNote())
                top = voice;
        }
    }

    if (top == low)
        top = nullptr;

    const auto first = [&] (auto&& wanted) -> juce::SynthesiserVoice*
    {
        for (int i = 0; i < count; ++i)
            if (wanted (usable[(size_t) i]))
                return usable[(size_t) i];

        return nullptr;
    };

    if (auto* voice = first ([&] (auto* v) { return v->getCurrentlyPlayingNote() == midiNoteNumber; }))
        return voice;

    if (auto* voice = first ([&] (auto* v) { return v != low && v != top && v->isPlayingButReleased(); }))
        return voice;

    if (auto* voice = first ([&] (auto* v) { return v != low && v != top && ! v->isKeyDown(); }))
        return voice;

    if (auto* voice = first ([&] (auto* v) { return v != low && v != top; }))
        return voice;

    return top != nullptr ? top : low;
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
