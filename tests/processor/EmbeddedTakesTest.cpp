/*
 * Checks that TumbaloAudioProcessor instances play one shared decode of each embedded take, and
 * that this decode matches what an instance would produce on its own. soundOfSlot turns a slot
 * into synth slot/10 and sound slot%10. decodedAlone re-reads a slot's embedded WAV bytes through
 * a fresh reader to give the reference, and sameSamples compares buffers bit for bit. Sharing is
 * judged by equal read pointers, and content by exact sample equality. Each test skips when the
 * first sample reader is null.
 */
#include <gtest/gtest.h>

#include "engine/ClapSound.h"
#include "processor/EmbeddedTakes.h"
#include "processor/TumbaloAudioProcessor.h"
#include "processor/WavTakeDecoder.h"
#include "tests/SyntheticTakes.h"

namespace
{
// The sound of the slot (instrument × 10 + take); sounds are ordered take by take.
OrlindeCorvel::ClapSound* soundOfSlot (TumbaloAudioProcessor& processor, int slot)
{
    // For example, slot 37 is sound 7 of synth 3.
    return dynamic_cast<OrlindeCorvel::ClapSound*> (processor.synths[(size_t) (slot / 10)]->getSound (slot % 10).get());
}

// What a sound held when every instance decoded its own takes: the instance's embedded WAV read
// through a fresh reader.
std::shared_ptr<const OrlindeCorvel::ClapSound::DecodedTake> decodedAlone (const TumbaloAudioProcessor& processor, int slot)
{
    // Only readers over a MemoryInputStream have embedded bytes to re-read; for any other reader
    // the result is null.
    const auto* stream = dynamic_cast<const juce::MemoryInputStream*> (processor.sampleReaders[(size_t) slot]->input);
    if (stream == nullptr)
        return nullptr;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (new juce::MemoryInputStream (stream->getData(), stream->getDataSize(), false), true));
    return reader != nullptr ? OrlindeCorvel::ClapSound::decodeTake (*reader, 10.0) : nullptr;
}

bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        if (std::memcmp (a.getReadPointer (channel), b.getReadPointer (channel), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}
} // namespace

TEST (EmbeddedTakes, InstancesPlayOneSharedDecodeThatEqualsTheirOwnDecodeOfEveryTake)
{
    auto first = std::make_unique<TumbaloAudioProcessor>();
    auto second = std::make_unique<TumbaloAudioProcessor>();
    if (first->sampleReaders[0] == nullptr)
        GTEST_SKIP() << "this build embeds no takes";

    // 60 slots: 6 instruments × 10 takes.
    for (int slot = 0; slot < 60; ++slot)
    {
        auto* a = soundOfSlot (*first, slot);
        auto* b = soundOfSlot (*second, slot);
        ASSERT_NE (a, nullptr) << slot;
        ASSERT_NE (b, nullptr) << slot;
        // Equal read pointers mean both instances play the very same buffer.
        EXPECT_EQ (a->sampleData.getReadPointer (0), b->sampleData.getReadPointer (0)) << slot;

        const auto alone = decodedAlone (*second, slot);
        ASSERT_NE (alone, nullptr) << slot;
        EXPECT_TRUE (sameSamples (a->sampleData, alone->samples)) << slot;
        EXPECT_EQ (a->sampleLength, alone->length) << slot;
        EXPECT_EQ (a->sourceSampleRate, alone->sampleRate) << slot;
    }

    // The shared samples outlive the instance that decoded them.
    const auto before = soundOfSlot (*second, 37)->sampleData.getReadPointer (0);
    // Destroying the instance that decoded first must leave the other's samples at the same
    // address and intact.
    first.reset();
    EXPECT_EQ (soundOfSlot (*second, 37)->sampleData.getReadPointer (0), before);
    EXPECT_TRUE (sameSamples (soundOfSlot (*second, 37)->sampleData, decodedAlone (*second, 37)->samples));
}

TEST (EmbeddedTakes, AReplacedTakeIsDecodedForItsInstanceAloneAndTheOthersKeepTheShared)
{
    TumbaloAudioProcessor changed, untouched;
    if (changed.sampleReaders[0] == nullptr)
        GTEST_SKIP() << "this build embeds no takes";

    // Slot 12 gets a 300-sample constant buffer at 48 kHz, and buildSounds is run again to decode
    // it.
    changed.sampleReaders[12] = tumbalo::test::makeReader (tumbalo::test::constantBuffer (300, 0.125f), 48000.0);
    changed.buildSounds();

    auto* replaced = soundOfSlot (changed, 12);
    EXPECT_EQ (replaced->sampleLength, 300);
    EXPECT_EQ (replaced->sourceSampleRate, 48000.0);
    EXPECT_EQ (replaced->sampleData.getSample (0, 299), 0.125f);

    // The replaced take has its own buffer. The untouched instance keeps its own correct decode,
    // and slot 13 is still shared by both.
    EXPECT_NE (soundOfSlot (untouched, 12)->sampleData.getReadPointer (0), replaced->sampleData.getReadPointer (0));
    EXPECT_TRUE (sameSamples (soundOfSlot (untouched, 12)->sampleData, decodedAlone (untouched, 12)->samples));
    EXPECT_EQ (soundOfSlot (untouched, 13)->sampleData.getReadPointer (0), soundOfSlot (changed, 13)->sampleData.getReadPointer (0));
}

TEST (EmbeddedTakes, InstancesMadeAtOnceOnSeveralThreadsShareEveryTake)
{
    std::vector<std::unique_ptr<TumbaloAudioProcessor>> processors (6);
    {
        std::vector<std::thread> threads;
        for (auto& processor : processors)
            threads.emplace_back ([&processor] { processor = std::make_unique<TumbaloAudioProcessor>(); });
        for (auto& thread : threads)
            thread.join();
    }
    if (processors.front()->sampleReaders[0] == nullptr)
        GTEST_SKIP() << "this build embeds no takes";

    for (int slot : { 0, 25, 59 })
        for (auto& processor : processors)
            EXPECT_EQ (soundOfSlot (*processor, slot)->sampleData.getReadPointer (0),
                       soundOfSlot (*processors.front(), slot)->sampleData.getReadPointer (0)) << slot;
}

// Start-up time depends on the embedded takes being in the layout the direct decoder reads; a
// generator that changed their format would quietly send every take through the slow road.
TEST (EmbeddedTakes, EveryEmbeddedTakeIsInTheLayoutOfTheDirectDecode)
{
    TumbaloAudioProcessor processor;
    if (processor.sampleReaders[0] == nullptr)
        GTEST_SKIP() << "this build embeds no takes";

    for (size_t slot = 0; slot < processor.sampleReaders.size(); ++slot)
    {
        auto& reader = *processor.sampleReaders[slot];
        const auto* stream = dynamic_cast<const juce::MemoryInputStream*> (reader.input);
        ASSERT_NE (stream, nullptr) << slot;

        const auto layout = OrlindeCorvel::ClapSound::layoutOf (reader, 10.0);
        // One block holds layout.numChannels channels of layout.numSamples each, with the second
        // channel pointer starting right after the first channel.
        std::vector<float> memory ((size_t) (layout.numChannels * layout.numSamples));
        float* channels[2] = { memory.data(), memory.data() + layout.numSamples };
        OrlindeCorvel::ClapSound::DecodedTake take;

        // The direct decoder must accept every take's embedded bytes; a false result fails the
        // test for that slot.
        EXPECT_TRUE (WavTakeDecoder::decodeTakeInto (stream->getData(), stream->getDataSize(), reader, layout, channels, take)) << slot;
    }
}
