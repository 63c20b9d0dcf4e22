#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>

namespace OrlindeCorvel
{
/**
    One recorded take, decoded into memory once (at most maxLengthSeconds, at most two channels);
    playback never touches the reader. It answers exactly one MIDI note, rootNote.

    The decoded samples live in a DecodedTake that sounds may share: every instance of a process
    plays the same embedded takes, so they are decoded once and sampleData refers to them.

    Threads: built on the message thread. rootNote is written by ClapSynth::setNoteForAllSounds on
    the message thread while the audio thread reads it in appliesToNote, so it is atomic; the
    sample data never change after construction (a shared take is read-only once made, so any
    thread may read it).
*/
class ClapSound : public juce::SynthesiserSound
{
public:
    /** A take's samples as a sound plays them: length played samples, then guardSamples more. */
    struct DecodedTake
    {
        juce::AudioBuffer<float> samples;
        int length = 0;
        double sampleRate = 0.0;
    };

    /** The size of a take decoded from a source: at most two channels, and at most maxLengthSeconds
        followed by the guard samples. A source without samples or sample rate gives no samples. */
    struct TakeLayout
    {
        int numChannels = 0;
        int length = 0;     // samples played
        int numSamples = 0; // per channel, guard samples included
    };

    static TakeLayout layoutOf (const juce::AudioFormatReader& source, double maxLengthSeconds);

    /** Decodes the source into a take of its own. */
    static std::shared_ptr<const DecodedTake> decodeTake (juce::AudioFormatReader& source, double maxLengthSeconds);

    /** Decodes the source into zeroed memory that the caller provides and keeps alive as long as
        the take: layout.numChannels pointers to layout.numSamples floats each. */
    static void decodeTakeInto (juce::AudioFormatReader& source, const TakeLayout& layout, float* const* channels, DecodedTake& take);

    /** The note set and the attack and release times are accepted for the caller's sake and have
        no effect on playback. */
    ClapSound (const juce::String& name,
               juce::AudioFormatReader& source,
               const juce::BigInteger& notes,
               int rootNote,
               double attackSeconds,
               double releaseSeconds,
               double maxLengthSeconds);

    /** A sound that plays a take decoded before, which it shares with whoever else holds it. */
    ClapSound (const juce::String& name, std::shared_ptr<const DecodedTake> take, int rootNote);

    ~ClapSound() override;

    bool appliesToNote (int midiNoteNumber) override;
    bool appliesToChannel (int midiChannel) override;

    const juce::String& getName() const noexcept { return soundName; }

    juce::String soundName;
    juce::AudioBuffer<float> sampleData; // refers to the take's samples

    int sampleLength = 0;
    double sourceSampleRate = 0.0;
    std::atomic<int> rootNote { 60 };

    /** Samples decoded past the played length, so interpolation may always read one ahead. */
    static constexpr int guardSamples = 4;

private:
    std::shared_ptr<const DecodedTake> take;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClapSound)
};
} // namespace OrlindeCorvel
