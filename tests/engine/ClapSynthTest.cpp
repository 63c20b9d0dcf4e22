/*
 * Checks ClapSynth's round-robin choice of takes, its voice handling, and ClapSound's decoding of
 * a take. Drum builds a synthesiser with two ClapVoices at 44.1 kHz and a number of one-second
 * takes named take0, take1 and so on, all mapped to one root note. Each send() renders a 32-sample
 * block with a single message at its start, and the tests then read roundRobinIndex, the voices'
 * envelope stages and the take of the voice that is not releasing.
 */
#include <gtest/gtest.h>

#include "engine/ClapSound.h"
#include "engine/ClapSynth.h"
#include "engine/ClapVoice.h"
#include "tests/SyntheticTakes.h"

using OrlindeCorvel::ClapSound;
using OrlindeCorvel::ClapSynth;
using OrlindeCorvel::ClapVoice;

namespace
{
struct Drum
{
    explicit Drum (int numSounds, int rootNote = 60)
    {
        // Two voices, so a third overlapping hit must take a busy one.
        for (int v = 0; v < 2; ++v)
            voices.push_back (synth.addClapVoice (new ClapVoice()));

        synth.setCurrentPlaybackSampleRate (44100.0);

        // Each take is 44100 samples of 0.1 at 44.1 kHz, named by its index.
        for (int i = 0; i < numSounds; ++i)
            synth.addSound (tumbalo::test::makeSound ("take" + juce::String (i),
                                                      tumbalo::test::constantBuffer (44100, 0.1f), 44100.0, rootNote));
    }

    void send (const juce::MidiMessage& message)
    {
        juce::MidiBuffer midi;
        midi.addEvent (message, 0);
        // Rendering is what makes the synthesiser act on the message; the output itself is not
        // checked.
        juce::AudioBuffer<float> out (2, 32);
        out.clear();
        synth.renderNextBlock (out, midi, 0, 32);
    }

    // The voice that the last note-on started: the only active voice that is not releasing.
    ClapVoice* newestVoice() const
    {
        for (auto* voice : voices)
            if (voice->isVoiceActive() && voice->ampEnvelope.stage != AdsrEnvelope::release)
                return voice;
        return nullptr;
    }

    juce::String newestTake() const
    {
        // Returns the take name of newestVoice()'s sound, or "none" when no voice qualifies or its
        // sound is not a ClapSound.
        if (auto* voice = newestVoice())
            if (auto* sound = dynamic_cast<ClapSound*> (voice->getCurrentlyPlayingSound().get()))
                return sound->soundName;
        return "none";
    }

    ClapSynth synth;
    std::vector<ClapVoice*> voices;
};
} // namespace

TEST (ClapSynth, ElevenHitsPlayTheTenTakesInOrderThenStartAgain)
{
    Drum drum (10);
    juce::StringArray played;

    for (int hit = 0; hit < 11; ++hit)
    {
        drum.send (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127));
        played.add (drum.newestTake());
    }

    // Eleven hits on ten takes wrap once, leaving the index at 11 mod 10 = 1.
    EXPECT_EQ (played.joinIntoString (","), "take0,take1,take2,take3,take4,take5,take6,take7,take8,take9,take0");
    EXPECT_EQ (drum.synth.roundRobinIndex, 1);
}

TEST (ClapSynth, EveryNoteOnMovesTheRoundRobinAlsoForAnotherInstrumentsNote)
{
    Drum drum (10);
    drum.send (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127));
    drum.send (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 127)); // a conga note: starts nothing here
    EXPECT_EQ (drum.synth.roundRobinIndex, 2);
    // The conga note moved the index past take1, so this hit plays take2.
    drum.send (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127));
    EXPECT_EQ (drum.newestTake(), "take2");
}

TEST (ClapSynth, ANoteOnWithVelocityZeroIsANoteOffAndLeavesTheIndex)
{
    Drum drum (10);
    drum.send (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127));
    // Velocity 0 is a note-off: it releases the hit without moving the index.
    drum.send (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 0));

    EXPECT_EQ (drum.synth.roundRobinIndex, 1);
    EXPECT_EQ (drum.newestVoice(), nullptr) << "the sounding hit was released";
}

TEST (ClapSynth, ASingleSoundIsAlwaysPlayed)
{
    Drum drum (1);
    for (int hit = 0; hit < 4; ++hit)
    {
        drum.send (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127));
        EXPECT_EQ (drum.newestTake(), "take0");
    }
}

TEST (ClapSynth, WithoutSoundsANoteOnDoesNothing)
{
    Drum drum (0);
    drum.send (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127));
    // With no sounds, the index stays 0.
    EXPECT_EQ (drum.synth.roundRobinIndex, 0);
    EXPECT_EQ (drum.newestVoice(), nullptr);
}

TEST (ClapSynth, ANewHitReleasesTheOldOneAndAThirdTakesTheVoiceThatStartedFirst)
{
    Drum drum (10);
    drum.send (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127));
    auto* first = drum.newestVoice();
    ASSERT_NE (first, nullptr);

    drum.send (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127));
    auto* second = drum.newestVoice();
    ASSERT_NE (second, nullptr);
    EXPECT_NE (first, second);
    // The first hit keeps sounding in its release while the second plays.
    EXPECT_EQ (first->ampEnvelope.stage, AdsrEnvelope::release);
    EXPECT_TRUE (first->isVoiceActive());

    // Neither voice is free, so the third hit takes the one that started first, and the second hit
    // is released.
    drum.send (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127));
    EXPECT_EQ (drum.newestVoice(), first);
    EXPECT_EQ (second->ampEnvelope.stage, AdsrEnvelope::release);
}

TEST (ClapSynth, AllNotesOffReleasesAndOtherMessagesAreIgnored)
{
    Drum drum (10);
    drum.send (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127));

    // Pitch wheel, sustain pedal down (controller 64 at 127) and a program change leave the hit
    // and the index unchanged.
    drum.send (juce::MidiMessage::pitchWheel (1, 0));
    drum.send (juce::MidiMessage::controllerEvent (1, 64, 127));
    drum.send (juce::MidiMessage::programChange (1, 3));
    EXPECT_NE (drum.newestVoice(), nullptr);
    EXPECT_EQ (drum.synth.roundRobinIndex, 1);

    // All-notes-off releases the hit even with the pedal down, so no voice is left outside its
    // release.
    drum.send (juce::MidiMessage::allNotesOff (1));
    EXPECT_EQ (drum.newestVoice(), nullptr);

    drum.send (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127));
    // All-sound-off likewise leaves no voice outside its release.
    drum.send (juce::MidiMessage::allSoundOff (1));
    EXPECT_EQ (drum.newestVoice(), nullptr);
}

TEST (ClapSynth, SetNoteForAllSoundsMovesTheInstrumentToItsNote)
{
    Drum drum (10);
    drum.synth.setNoteForAllSounds (67);

    for (int i = 0; i < drum.synth.getNumSounds(); ++i)
    {
        // After the move each sound answers only note 67, and still answers channel 16.
        EXPECT_TRUE (drum.synth.getSound (i)->appliesToNote (67));
        EXPECT_FALSE (drum.synth.getSound (i)->appliesToNote (60));
        EXPECT_TRUE (drum.synth.getSound (i)->appliesToChannel (16));
    }

    drum.send (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127));
    EXPECT_EQ (drum.newestVoice(), nullptr);
    drum.send (juce::MidiMessage::noteOn (3, 67, (juce::uint8) 127));
    // The ignored note 60 still moved the index to 1, so the note-67 hit on channel 3 plays take1.
    EXPECT_EQ (drum.newestTake(), "take1");
}

TEST (ClapSynth, VoicesAreReachableWithoutTheLock)
{
    Drum drum (0);
    EXPECT_EQ (drum.synth.getNumClapVoices(), 2);
    EXPECT_EQ (drum.synth.getClapVoice (0), drum.voices[0]);
    EXPECT_EQ (drum.synth.getClapVoice (1), drum.voices[1]);
    // Indices outside 0 to 1 give nullptr.
    EXPECT_EQ (drum.synth.getClapVoice (2), nullptr);
    EXPECT_EQ (drum.synth.getClapVoice (-1), nullptr);
}

//==============================================================================
TEST (ClapSound, DecodesTheTakeWithFourGuardSamplesAndKeepsAtMostTwoChannels)
{
    juce::AudioBuffer<float> stereo (2, 1000);
    for (int i = 0; i < 1000; ++i)
    {
        stereo.setSample (0, i, 0.25f);
        stereo.setSample (1, i, -0.25f);
    }

    // A stereo take of 1000 samples keeps both channels and gains 4 guard samples, 1004 in all;
    // past the end of the source they are zero.
    const juce::ReferenceCountedObjectPtr<ClapSound> sound (tumbalo::test::makeSound ("x", stereo, 48000.0, 64));
    EXPECT_EQ (sound->soundName, "x");
    EXPECT_EQ (sound->sampleLength, 1000);
    EXPECT_EQ (sound->sampleData.getNumChannels(), 2);
    EXPECT_EQ (sound->sampleData.getNumSamples(), 1004);
    EXPECT_EQ (sound->sourceSampleRate, 48000.0);
    EXPECT_EQ (sound->rootNote.load(), 64);
    EXPECT_EQ (sound->sampleData.getSample (0, 999), 0.25f);
    EXPECT_EQ (sound->sampleData.getSample (1, 999), -0.25f);
    for (int i = 1000; i < 1004; ++i)
        EXPECT_EQ (sound->sampleData.getSample (0, i), 0.0f);
}

TEST (ClapSound, CutsATakeAtTheMaximumLength)
{
    const juce::ReferenceCountedObjectPtr<ClapSound> sound (
        tumbalo::test::makeSound ("long", tumbalo::test::constantBuffer (44100, 0.5f), 44100.0, 60, 0.01));
    // A limit of 0.01 gives 441 samples at 44.1 kHz, and the 4 guard samples are read from the
    // rest of the source, so they hold 0.5.
    EXPECT_EQ (sound->sampleLength, 441);
    EXPECT_EQ (sound->sampleData.getNumSamples(), 445);
    EXPECT_EQ (sound->sampleData.getSample (0, 444), 0.5f) << "the guard samples come from the file";
}

TEST (ClapSound, AReaderWithoutSamplesGivesAnEmptyTake)
{
    // An empty source gives no samples and no guard samples.
    const juce::ReferenceCountedObjectPtr<ClapSound> sound (
        tumbalo::test::makeSound ("empty", juce::AudioBuffer<float> (1, 0), 44100.0));
    EXPECT_EQ (sound->sampleLength, 0);
    EXPECT_EQ (sound->sampleData.getNumSamples(), 0);
}
