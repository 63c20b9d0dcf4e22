#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>

namespace OrlindeCorvel
{
/**
    One recorded take, decoded into memory once (at most maxLengthSeconds, at most two channels);
    playback never touches the reader. It answers exactly one MIDI note, rootNote.

    Threads: built on the message thread. rootNote is written by ClapSynth::setNoteForAllSounds on
    the message thread while the audio thread reads it in appliesToNote, so it is atomic; the
    sample data never change after construction.
*/
class ClapSound : public juce::SynthesiserSound
{
public:
    /** The note set and the attack and release times are accepted for the caller's sake and have
        no effect on playback. */
    ClapSound (const juce::String& name,
               juce::AudioFormatReader& source,
               const juce::BigInteger& notes,
               int rootNote,
               double attackSeconds,
               double releaseSeconds,
               double maxLengthSeconds);

    ~ClapSound() override;

    bool appliesToNote (int midiNoteNumber) override;
    bool appliesToChannel (int midiChannel) override;

    const juce::String& getName() const noexcept { return soundName; }

    juce::String soundName;
    juce::AudioBuffer<float> sampleData;
    int sampleLength = 0;
    double sourceSampleRate = 0.0;
    std::atomic<int> rootNote { 60 };

    /** Samples decoded past the played length, so interpolation may always read one ahead. */
    static constexpr int guardSamples = 4;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClapSound)
};
} // namespace OrlindeCorvel
