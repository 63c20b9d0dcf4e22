/*
 * Checks how the processor turns its sixty sample readers, ten takes for each of six instruments,
 * into the sounds of six per-instrument synths. The tests fill processor.sampleReaders with marked
 * or missing takes and call buildSounds. They then read each synth's sounds back through soundAt
 * to compare count, name, root note and sample values. A slot is instrument * 10 + take, so slot
 * 13 is the fourth conga-low take.
 */
#include <gtest/gtest.h>

#include "engine/ClapSound.h"
#include "processor/TumbaloAudioProcessor.h"
#include "tests/SyntheticTakes.h"

namespace
{
// Name prefixes of the six instruments in synth order; a sound's expected name is its prefix
// followed by its take number, e.g. words[1] with take 0 gives "congalow0".
const char* const words[] = { "bassdrum", "congalow", "congahigh", "bongo", "claves", "maracas" };

OrlindeCorvel::ClapSound* soundAt (TumbaloAudioProcessor& processor, int instrument, int index)
{
    // Yields null when the sound at index is not a ClapSound; the callers dereference it without
    // checking, so they rely on every sound being one.
    return dynamic_cast<OrlindeCorvel::ClapSound*> (processor.synths[(size_t) instrument]->getSound (index).get());
}

// A take whose every sample is its slot index + 1, over 1000, so a sound shows where it came from.
std::unique_ptr<juce::AudioFormatReader> markedTake (int slot)
{
    // Slot 13, for example, gives 14 / 1000 = 0.014 in each of its 512 samples at 44.1 kHz.
    return tumbalo::test::makeReader (tumbalo::test::constantBuffer (512, (float) (slot + 1) / 1000.0f), 44100.0);
}
} // namespace

TEST (SampleLoading, ConstructionKeepsOneSoundPerTakeThatOpened)
{
    TumbaloAudioProcessor processor;

    for (int instrument = 0; instrument < 6; ++instrument)
    {
        // Counts this instrument's takes whose reader opened at construction; the synth must hold
        // exactly that many sounds, whatever files this machine has.
        int opened = 0;
        for (int take = 0; take < 10; ++take)
            opened += processor.sampleReaders[(size_t) (instrument * 10 + take)] != nullptr ? 1 : 0;

        ASSERT_NE (processor.synths[(size_t) instrument], nullptr);
        EXPECT_EQ (processor.synths[(size_t) instrument]->getNumSounds(), opened) << words[instrument];
        // Two voices per instrument, however many takes opened.
        EXPECT_EQ (processor.synths[(size_t) instrument]->getNumVoices(), 2);

        // Every sound that exists answers its instrument's note.
        for (int i = 0; i < opened; ++i)
            EXPECT_TRUE (soundAt (processor, instrument, i)->appliesToNote (processor.instrumentNote[(size_t) instrument]));
    }
}

TEST (SampleLoading, SoundsAreNamedAndOrderedByTakeAndComeFromTheirSlot)
{
    TumbaloAudioProcessor processor;
    // Replaces every reader after construction, so buildSounds must be callable again and build
    // from the readers as they are now.
    for (int slot = 0; slot < 60; ++slot)
        processor.sampleReaders[(size_t) slot] = markedTake (slot);

    processor.buildSounds();

    for (int instrument = 0; instrument < 6; ++instrument)
    {
        ASSERT_EQ (processor.synths[(size_t) instrument]->getNumSounds(), 10);

        for (int take = 0; take < 10; ++take)
        {
            auto* sound = soundAt (processor, instrument, take);
            EXPECT_EQ (sound->soundName, juce::String (words[instrument]) + juce::String (take));
            EXPECT_EQ (sound->rootNote.load(), 60);
            // For instrument 2, take 3, this expects slot 23's marker, 24 / 1000.
            EXPECT_EQ (sound->sampleData.getSample (0, 0), (float) (instrument * 10 + take + 1) / 1000.0f);
        }
    }

    // congalow0 plays the first conga take (slot 10), maracas9 the last take of all (slot 59).
    EXPECT_EQ (soundAt (processor, 1, 0)->sampleData.getSample (0, 100), 11.0f / 1000.0f);
    // Sample 100 shows the marker holds past the first sample, not only at index 0.
    EXPECT_EQ (soundAt (processor, 5, 9)->sampleData.getSample (0, 100), 60.0f / 1000.0f);
}

TEST (SampleLoading, ATakeThatIsMissingIsLeftOutAndTheRestKeepTheirOrder)
{
    TumbaloAudioProcessor processor;
    // Slot 13 is conga-low take 3, so only synth 1 should lose a sound.
    for (int slot = 0; slot < 60; ++slot)
        processor.sampleReaders[(size_t) slot] = slot == 13 ? nullptr : markedTake (slot);

    processor.buildSounds();

    ASSERT_EQ (processor.synths[1]->getNumSounds(), 9);
    EXPECT_EQ (soundAt (processor, 1, 2)->soundName, "congalow2");
    // Index 3 now holds take 4: the sounds close up over the gap while each keeps its take number
    // in its name.
    EXPECT_EQ (soundAt (processor, 1, 3)->soundName, "congalow4");
    EXPECT_EQ (processor.synths[0]->getNumSounds(), 10);
}

TEST (SampleLoading, RebuildingTheSoundsKeepsTheRoundRobinPosition)
{
    TumbaloAudioProcessor processor;
    tumbalo::test::fillMissingTakes (processor);
    // Each note-on advances synth 0's round-robin index; after two it must still read 2 once the
    // sounds are rebuilt below.
    processor.synths[0]->noteOn (1, 60, 1.0f);
    processor.synths[0]->noteOn (1, 60, 1.0f);
    processor.buildSounds();
    EXPECT_EQ (processor.synths[0]->roundRobinIndex, 2);
    EXPECT_EQ (processor.synths[0]->getNumSounds(), 10);
}
