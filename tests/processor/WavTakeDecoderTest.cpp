/*
 * Checks WavTakeDecoder against ClapSound's JUCE-based decoding, using WAV files built in memory
 * from a WavSpec. makeWav writes the header, any optional chunks and random sample bytes. readerOf
 * wraps those bytes in a JUCE WAV reader. decodeWithTheDecoder sizes zeroed channel memory from
 * ClapSound::layoutOf and passes it, the raw bytes and the reader to decodeTakeInto. Accepted
 * layouts must match ClapSound::decodeTake bit for bit, and refused layouts must return false with
 * the memory still all zero.
 */
#include <gtest/gtest.h>

#include "engine/ClapSound.h"
#include "processor/WavTakeDecoder.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstring>
#include <random>

namespace
{
using OrlindeCorvel::ClapSound;

// A WAV file assembled by hand, so that every header field and chunk order can be chosen.
struct WavSpec
{
    // Tag 1 writes the plain 16-byte fmt chunk; 0xfffe writes the 40-byte extensible form with its
    // sub-format fields.
    int formatTag = 1;
    int numChannels = 1;
    int bitsPerSample = 24;
    int validBits = -1; // the extensible header's valid bits; -1 for all of them
    // Frames per data chunk; the chunk holds numFrames * blockAlign bytes, so 500 stereo 24-bit
    // frames take 3000 bytes.
    int numFrames = 500;
    bool listChunkFirst = false; // an odd-sized chunk before the data, so padding matters
    // Data chunks written after the first, each filled with its own random samples.
    int extraDataChunks = 0;
    int cutBytes = 0; // bytes cut off the end of the file
};

// Both helpers rely on MemoryOutputStream writing little-endian values, which RIFF requires.
void put16 (juce::MemoryOutputStream& out, int v) { out.writeShort ((short) v); }
void put32 (juce::MemoryOutputStream& out, int v) { out.writeInt (v); }

juce::MemoryBlock makeWav (const WavSpec& spec)
{
    // The fixed seed makes every call with the same spec give the same bytes, so a failure
    // repeats.
    std::mt19937 random (7);
    std::uniform_int_distribution<int> byte (0, 255);

    // Only whole bytes per sample are modelled: 24 bits give 3 bytes, and a stereo frame then
    // takes 6.
    const int bytesPerSample = spec.bitsPerSample / 8;
    const int blockAlign = bytesPerSample * spec.numChannels;
    const bool extensible = spec.formatTag == 0xfffe;

    juce::MemoryOutputStream body;
    body.write ("WAVE", 4);
    body.write ("fmt ", 4);
    // 40 is the 16 common bytes, plus 2 for the extension's size field, plus the 22-byte extension
    // written below.
    put32 (body, extensible ? 40 : 16);
    put16 (body, spec.formatTag);
    put16 (body, spec.numChannels);
    put32 (body, 48000);
    put32 (body, 48000 * blockAlign);
    put16 (body, blockAlign);
    put16 (body, spec.bitsPerSample);
    if (extensible)
    {
        static const unsigned char pcmGuid[16] = { 1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71 };
        put16 (body, 22);
        // validBits lets a case declare fewer meaningful bits than the container holds, which the
        // refusing suite expects to be turned down.
        put16 (body, spec.validBits < 0 ? spec.bitsPerSample : spec.validBits);
        put32 (body, spec.numChannels == 2 ? 3 : 4);
        body.write (pcmGuid, 16);
    }
    if (spec.listChunkFirst)
    {
        body.write ("LIST", 4);
        // The declared size 5 is odd, so RIFF's even-length padding adds the zero byte below; a
        // reader that skipped only 5 bytes would look for the next chunk one byte early.
        put32 (body, 5);
        body.write ("INFOx", 5);
        body.writeByte (0);
    }
    // Runs extraDataChunks + 1 times, so the default spec writes exactly one data chunk.
    for (int chunk = 0; chunk <= spec.extraDataChunks; ++chunk)
    {
        body.write ("data", 4);
        put32 (body, spec.numFrames * blockAlign);
        // Random bytes reach every sample value, the extremes among them.
        for (int i = 0; i < spec.numFrames * blockAlign; ++i)
            body.writeByte ((char) byte (random));
    }

    juce::MemoryOutputStream file;
    file.write ("RIFF", 4);
    // The RIFF size counts everything after this field, the "WAVE" tag included, and it is written
    // before any cut, so a truncated file still claims its full length.
    put32 (file, (int) body.getDataSize());
    file.write (body.getData(), body.getDataSize());

    // Cutting from the end leaves the last data chunk shorter than declared; with cutBytes 7 on
    // 24-bit mono, the last two samples and one byte of the sample before them are lost.
    juce::MemoryBlock block (file.getData(), file.getDataSize() - (size_t) spec.cutBytes);
    return block;
}

// Keeps the channel memory beside the take, so a test can check exactly what decodeTakeInto wrote
// into it.
struct Decoded
{
    bool accepted = false;
    ClapSound::DecodedTake take;
    std::vector<float> memory;
};

Decoded decodeWithTheDecoder (const juce::MemoryBlock& wav, juce::AudioFormatReader& reader, double maxSeconds)
{
    Decoded result;
    const auto layout = ClapSound::layoutOf (reader, maxSeconds);
    // One zeroed block holds all channels back to back; the refusal tests rely on these zeros to
    // detect any write.
    result.memory.assign ((size_t) (layout.numChannels * layout.numSamples), 0.0f);
    // Both pointers are always set; the second starts numSamples floats in, which for mono is the
    // block's end.
    float* channels[2] = { result.memory.data(), result.memory.data() + layout.numSamples };
    result.accepted = WavTakeDecoder::decodeTakeInto (wav.getData(), wav.getSize(), reader, layout, channels, result.take);
    return result;
}

std::unique_ptr<juce::AudioFormatReader> readerOf (const juce::MemoryBlock& wav)
{
    juce::WavAudioFormat format;
    // The false keeps MemoryInputStream reading the block in place, and the true hands ownership
    // of that stream to the reader.
    return std::unique_ptr<juce::AudioFormatReader> (
        format.createReaderFor (new juce::MemoryInputStream (wav.getData(), wav.getSize(), false), true));
}

struct DecoderCase
{
    const char* name;
    WavSpec spec;
    // The longest take, in seconds, given to both layoutOf and decodeTake.
    double maxSeconds;
};

class WavTakeDecoderAccepts : public testing::TestWithParam<DecoderCase>
{
};

TEST_P (WavTakeDecoderAccepts, GivesTheReadersSamplesBitForBit)
{
    const auto wav = makeWav (GetParam().spec);
    auto reader = readerOf (wav);
    ASSERT_NE (reader, nullptr);

    // decodeTake, reading through the JUCE reader, is the reference the decoder must reproduce.
    const auto expected = ClapSound::decodeTake (*reader, GetParam().maxSeconds);
    const auto decoded = decodeWithTheDecoder (wav, *reader, GetParam().maxSeconds);

    ASSERT_TRUE (decoded.accepted);
    EXPECT_EQ (decoded.take.length, expected->length);
    EXPECT_EQ (decoded.take.sampleRate, expected->sampleRate);
    ASSERT_EQ (decoded.take.samples.getNumChannels(), expected->samples.getNumChannels());
    ASSERT_EQ (decoded.take.samples.getNumSamples(), expected->samples.getNumSamples());

    // memcmp compares the float bits themselves, so a difference that == hides, such as -0.0
    // against 0.0, still fails.
    for (int channel = 0; channel < expected->samples.getNumChannels(); ++channel)
        EXPECT_EQ (std::memcmp (decoded.take.samples.getReadPointer (channel), expected->samples.getReadPointer (channel),
                                sizeof (float) * (size_t) expected->samples.getNumSamples()),
                   0)
            << "channel " << channel;
}

INSTANTIATE_TEST_SUITE_P (
    PlainPcm,
    WavTakeDecoderAccepts,
    testing::Values (DecoderCase { "mono24", { 1, 1, 24 }, 10.0 },
                     DecoderCase { "stereo24", { 1, 2, 24 }, 10.0 },
                     DecoderCase { "mono16", { 1, 1, 16 }, 10.0 },
                     DecoderCase { "stereo16", { 1, 2, 16 }, 10.0 },
                     DecoderCase { "extensible24", { 0xfffe, 2, 24 }, 10.0 },
                     DecoderCase { "oddChunkBeforeData", { 1, 1, 24, -1, 500, true }, 10.0 },
                     DecoderCase { "cutToMaximumLength", { 1, 2, 24, -1, 500 }, 0.005 },
                     DecoderCase { "singleFrame", { 1, 1, 16, -1, 1 }, 10.0 }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

class WavTakeDecoderRefuses : public testing::TestWithParam<DecoderCase>
{
};

// What the decoder refuses is read through JUCE instead; it must leave the memory as it found it.
TEST_P (WavTakeDecoderRefuses, AndWritesNothing)
{
    const auto wav = makeWav (GetParam().spec);
    auto reader = readerOf (wav);
    // If JUCE itself cannot open the file there is nothing to compare, so the case passes.
    if (reader == nullptr)
        GTEST_SUCCEED() << "the reader refuses it too";
    else
    {
        const auto decoded = decodeWithTheDecoder (wav, *reader, GetParam().maxSeconds);
        EXPECT_FALSE (decoded.accepted);
        EXPECT_TRUE (std::all_of (decoded.memory.begin(), decoded.memory.end(), [] (float v) { return v == 0.0f; }));
    }
}

INSTANTIATE_TEST_SUITE_P (
    OtherLayouts,
    WavTakeDecoderRefuses,
    testing::Values (DecoderCase { "float32", { 3, 1, 32 }, 10.0 },
                     DecoderCase { "int32", { 1, 1, 32 }, 10.0 },
                     DecoderCase { "int8", { 1, 1, 8 }, 10.0 },
                     DecoderCase { "threeChannels", { 1, 3, 24 }, 10.0 },
                     DecoderCase { "extensibleWithFewerValidBits", { 0xfffe, 2, 24, 20 }, 10.0 },
                     DecoderCase { "dataCutShort", { 1, 1, 24, -1, 500, false, 0, 7 }, 10.0 },
                     DecoderCase { "twoDataChunks", { 1, 1, 24, -1, 500, false, 1 }, 10.0 }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (WavTakeDecoder, RefusesBytesThatAreNotTheReadersFile)
{
    // The mono bytes form a valid file, but not the one the stereo reader was opened on, and the
    // 4-byte block holds only a RIFF tag; both must be refused.
    const auto mono = makeWav ({ 1, 1, 24 });
    const auto stereo = makeWav ({ 1, 2, 24 });
    auto reader = readerOf (stereo);
    ASSERT_NE (reader, nullptr);

    EXPECT_FALSE (decodeWithTheDecoder (mono, *reader, 10.0).accepted);
    EXPECT_FALSE (decodeWithTheDecoder (juce::MemoryBlock ("RIFF", 4), *reader, 10.0).accepted);
}
} // namespace
