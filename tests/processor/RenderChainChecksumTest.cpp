#include <gtest/gtest.h>

#include "engine/ClapVoice.h"
#include "processor/CorvelParameter.h"
#include "processor/TumbaloAudioProcessor.h"
#include "tests/SyntheticTakes.h"

#include <cstdint>
#include <cstring>

// The render chain's output pinned to the bit: a busy pattern (every instrument on every 1/32 step
// at 120 bpm, 48 kHz, 256-sample blocks, as in the render benchmarks) hashed over four seconds.
// Speed work on the voices and the reverb must leave every sample exactly as it was.
namespace
{
constexpr double checksumRate = 48000.0;
constexpr int checksumBlockSize = 256;
constexpr int stepSamples = 3000;
constexpr int totalSamples = 4 * 48000;

// FNV-1a over the bits of every sample, left and right interleaved per block.
struct Fnv
{
    void add (const float* data, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            std::uint32_t bits;
            std::memcpy (&bits, data + i, sizeof (bits));

            for (int b = 0; b < 4; ++b)
            {
                hash ^= (bits >> (8 * b)) & 0xffu;
                hash *= 1099511628211ull;
            }
        }
    }

    std::uint64_t hash = 14695981039346656037ull;
};

std::uint64_t renderPatternHash (TumbaloAudioProcessor& processor, float drive, float reverb)
{
    processor.params[24]->setValue (drive);
    processor.params[25]->setValue (reverb);
    processor.prepareRenderChain (checksumRate, checksumBlockSize);

    for (size_t i = 0; i < (size_t) TumbaloAudioProcessor::numInstruments; ++i)
        for (int v = 0; v < processor.synths[i]->getNumClapVoices(); ++v)
            processor.synths[i]->getClapVoice (v)->voiceRandom.setSeed ((juce::int64) (i * 10 + (size_t) v + 1));

    juce::AudioBuffer<float> buffer (2, checksumBlockSize);
    Fnv fnv;

    for (int start = 0; start < totalSamples; start += checksumBlockSize)
    {
        juce::MidiBuffer midi;

        for (int s = start - start % stepSamples; s < start + checksumBlockSize; s += stepSamples)
        {
            for (int i = 0; i < TumbaloAudioProcessor::numInstruments; ++i)
            {
                const int note = processor.instrumentNote[(size_t) i];

                if (s >= start)
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 127), s - start);

                const int off = s + stepSamples / 2 + 1;
                if (off >= start && off < start + checksumBlockSize)
                    midi.addEvent (juce::MidiMessage::noteOff (1, note, (juce::uint8) 0), off - start);
            }
        }

        buffer.clear();
        processor.renderAudio (buffer, midi, checksumBlockSize);
        fnv.add (buffer.getReadPointer (0), checksumBlockSize);
        fnv.add (buffer.getReadPointer (1), checksumBlockSize);
    }

    return fnv.hash;
}

struct ChecksumCase
{
    const char* name;
    bool standInTakes;
    float drive, reverb;
    std::uint64_t expected;
};
} // namespace

TEST (RenderChainChecksum, ABusyPatternRendersBitForBitAsBefore)
{
    // From the third hit of an instrument on, each hit takes the voice of the one before last, whose
    // old hit now fades out over 1.5 ms instead of being cut; and at 48 kHz the release lasts its
    // 5 s (240000 samples) rather than 220500 samples. With those two left out the pattern still
    // renders to the hashes it had before them (0x9414ac223f307619, 0xd9cf693cd8756cc9,
    // 0xb77be1cf5529b4eb, 0xb5c2efb62e3e16d2).
    const ChecksumCase cases[] = {
        { "stand-in takes, dry", true, 0.0f, 0.0f, 0xf54c2027d49f8378ull },
        { "stand-in takes, drive and reverb", true, 0.5f, 0.5f, 0x5df685a49c0a63c9ull },
        { "embedded takes, dry", false, 0.0f, 0.0f, 0x6ed4eb5a651fc299ull },
        { "embedded takes, drive and reverb", false, 0.5f, 0.5f, 0x2779f66cc5456754ull },
    };

    for (const auto& c : cases)
    {
        TumbaloAudioProcessor processor;

        if (c.standInTakes)
            for (auto& reader : processor.sampleReaders)
                reader.reset();

        if (tumbalo::test::fillMissingTakes (processor) > 0 && ! c.standInTakes)
        {
            ADD_FAILURE() << "this build has no embedded takes";
            continue;
        }

        const auto hash = renderPatternHash (processor, c.drive, c.reverb);
        EXPECT_EQ (hash, c.expected) << c.name << ": 0x" << std::hex << hash;
    }
}
