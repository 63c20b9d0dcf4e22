#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <array>

namespace OrlindeCorvel
{
class ClapVoice;

/**
    One instrument: two voices and its takes, played in a round robin. A note-on plays the next
    take, first releasing any hit of the same note that is still sounding.

    Threads:
    - audio thread: noteOn, handleMidiEvent and rendering, all inside JUCE's renderNextBlock and
      under the synthesiser's lock.
    - message thread: construction, addClapVoice, the sound list (only while processing is
      suspended) and setNoteForAllSounds (no lock; the sounds' root notes are atomic).
    - any thread: getClapVoice, which the parameters use to reach the voices without the
      synthesiser's lock; the voice list is fixed once audio runs.
*/
class ClapSynth : public juce::Synthesiser,
                  public juce::ActionBroadcaster
{
public:
    ClapSynth();
    ~ClapSynth() override;

    void noteOn (int midiChannel, int midiNoteNumber, float velocity) override;

    /** Adds the voice with juce::Synthesiser::addVoice and remembers it for lock-free access. */
    ClapVoice* addClapVoice (ClapVoice* voice);

    int getNumClapVoices() const noexcept { return numClapVoices; }
    ClapVoice* getClapVoice (int index) const noexcept;

    /** Gives every sound this root note; sounding voices are left alone. */
    void setNoteForAllSounds (int note);

    /** The sound the next note-on uses; moves once per note-on that reaches the synthesiser. */
    int roundRobinIndex = 0;

    static constexpr int maxClapVoices = 8;

protected:
    void handleMidiEvent (const juce::MidiMessage& message) override;

private:
    std::array<ClapVoice*, maxClapVoices> clapVoices {};
    int numClapVoices = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClapSynth)
};
} // namespace OrlindeCorvel
