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
      under the synthesiser's lock; chokeVoices, silenceAllVoices and renderFadesOnly between
      blocks (they take the same lock).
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

    /** Ends the matching hits within ClapVoice::fadeSeconds with a short fade; their voices are
        free at once. midiChannel 1 to 16 or 0 for any, note 0 to 127 or -1 for any. Audio thread,
        between blocks or sub-blocks; takes the synthesiser's lock. */
    void chokeVoices (int midiChannel, int midiNoteNumber) noexcept;

    /** chokeVoices for every hit. */
    void fadeOutAllVoices() noexcept { chokeVoices (0, -1); }

    /** Silences every voice at once, without a fade. Audio thread; takes the synthesiser's lock. */
    void silenceAllVoices() noexcept;

    /** Adds only the fades in progress, without MIDI and without advancing any hit: for a
        synthesiser that is otherwise not rendered. Takes the synthesiser's lock. */
    void renderFadesOnly (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples) noexcept;

    /** The voice JUCE's own chooser would steal, found without its temporary list (which
        allocates on every steal): the oldest voice on this note, else the oldest released one
        that is neither the lowest nor the highest held note, and so on through JUCE's rules. */
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int midiChannel,
                                              int midiNoteNumber) const override;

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
