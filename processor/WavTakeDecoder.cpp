#include "processor/WavTakeDecoder.h"

#include <cstring>
#include <optional>

namespace
{
using Byte = unsigned char;

uint32_t littleEndian16 (const Byte* p) noexcept { return (uint32_t) p[0] | ((uint32_t) p[1] << 8); }
uint32_t littleEndian32 (const Byte* p) noexcept { return littleEndian16 (p) | (littleEndian16 (p + 2) << 16); }

struct PcmData
{
    const Byte* frames = nullptr;
    size_t numFrames = 0;
    uint32_t numChannels = 0, bitsPerSample = 0, sampleRate = 0;
};

bool isPlainPcmFormat (const Byte* fmt, size_t size)
{
    constexpr uint32_t pcm = 1, extensible = 0xfffe;
    const auto format = littleEndian16 (fmt);

    if (format == pcm)
        return true;

    // The extensible header says PCM in its sub-format: the standard PCM GUID, with every bit valid.
    static constexpr Byte pcmSubFormat[16] = { 1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71 };
    return format == extensible && size >= 40 && littleEndian16 (fmt + 18) == littleEndian16 (fmt + 14)
           && std::memcmp (fmt + 24, pcmSubFormat, sizeof (pcmSubFormat)) == 0;
}

std::optional<PcmData> findPcmData (const Byte* bytes, size_t size)
{
    if (size < 12 || std::memcmp (bytes, "RIFF", 4) != 0 || std::memcmp (bytes + 8, "WAVE", 4) != 0)
        return std::nullopt;

    const Byte *fmt = nullptr, *data = nullptr;
    size_t fmtSize = 0, dataSize = 0;
    int dataChunks = 0;

    for (size_t position = 12; size - position >= 8;)
    {
        const auto* id = bytes + position;
        const size_t chunkSize = littleEndian32 (bytes + position + 4);
        position += 8;

        if (chunkSize > size - position)
            return std::nullopt; // a chunk cut short: the reader has its own way with those

        if (std::memcmp (id, "fmt ", 4) == 0)
        {
            fmt = bytes + position;
            fmtSize = chunkSize;
        }
        else if (std::memcmp (id, "data", 4) == 0)
        {
            data = bytes + position;
            dataSize = chunkSize;
            ++dataChunks;
        }

        position += chunkSize + (chunkSize & 1);
        if (position > size)
            break;
    }

    if (fmt == nullptr || fmtSize < 16 || dataChunks != 1 || ! isPlainPcmFormat (fmt, fmtSize))
        return std::nullopt;

    PcmData pcm;
    pcm.numChannels = littleEndian16 (fmt + 2);
    pcm.sampleRate = littleEndian32 (fmt + 4);
    pcm.bitsPerSample = littleEndian16 (fmt + 14);
    const auto blockAlign = littleEndian16 (fmt + 12);

    if ((pcm.bitsPerSample != 16 && pcm.bitsPerSample != 24) || (pcm.numChannels != 1 && pcm.numChannels != 2)
        || blockAlign != pcm.numChannels * pcm.bitsPerSample / 8 || dataSize % blockAlign != 0)
        return std::nullopt;

    pcm.frames = data;
    pcm.numFrames = dataSize / blockAlign;
    return pcm;
}

// The reader's conversion, step for step: the sample as a left-aligned 32-bit integer, then scaled
// by the same single-precision factor, so that every value is bit-identical to what it gives.
template <int bytesPerSample>
void decodeChannel (const Byte* frames, size_t stride, size_t numFrames, float* destination) noexcept
{
    constexpr float scale = 1.0f / static_cast<float> (0x7fffffff);

    for (size_t i = 0; i < numFrames; ++i, frames += stride)
    {
        uint32_t leftAligned;
        if constexpr (bytesPerSample == 3)
            leftAligned = ((uint32_t) frames[0] << 8) | ((uint32_t) frames[1] << 16) | ((uint32_t) frames[2] << 24);
        else
            leftAligned = ((uint32_t) frames[0] << 16) | ((uint32_t) frames[1] << 24);

        destination[i] = (float) (int32_t) leftAligned * scale;
    }
}
} // namespace

bool WavTakeDecoder::decodeTakeInto (const void* wavBytes,
                                     size_t numBytes,
                                     const juce::AudioFormatReader& reader,
                                     const OrlindeCorvel::ClapSound::TakeLayout& layout,
                                     float* const* channels,
                                     OrlindeCorvel::ClapSound::DecodedTake& take)
{
    if (wavBytes == nullptr || layout.numChannels <= 0 || layout.numSamples <= 0)
        return false;

    const auto pcm = findPcmData (static_cast<const Byte*> (wavBytes), numBytes);

    if (! pcm || reader.usesFloatingPointData || reader.numChannels != pcm->numChannels
        || reader.bitsPerSample != pcm->bitsPerSample || reader.sampleRate != (double) pcm->sampleRate
        || reader.lengthInSamples != (juce::int64) pcm->numFrames || (uint32_t) layout.numChannels > pcm->numChannels)
        return false;

    take.sampleRate = reader.sampleRate;
    take.length = layout.length;
    take.samples.setDataToReferTo (channels, layout.numChannels, layout.numSamples);

    // The channels are zero already, which fills the guard samples past the end of the file.
    const auto numFrames = juce::jmin ((size_t) layout.numSamples, pcm->numFrames);
    const auto bytesPerSample = pcm->bitsPerSample / 8;
    const size_t stride = bytesPerSample * pcm->numChannels;

    for (int channel = 0; channel < layout.numChannels; ++channel)
    {
        const auto* first = pcm->frames + (size_t) channel * bytesPerSample;

        if (bytesPerSample == 3)
            decodeChannel<3> (first, stride, numFrames, channels[channel]);
        else
            decodeChannel<2> (first, stride, numFrames, channels[channel]);
    }

    return true;
}
