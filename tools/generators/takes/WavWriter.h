#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tumbalo::takes
{
/** Writes mono 24-bit PCM RIFF/WAVE files: a "fmt " chunk and a "data" chunk, nothing else, so
    the bytes depend only on the samples. */
class WavWriter
{
public:
    static constexpr int sampleRate = 44100;
    static constexpr int bitsPerSample = 24;
    static constexpr int headerBytes = 44;

    /** Samples are signed 24-bit values (-8388608..8388607). The file is written to a temporary
        sibling and then moved into place, so a failed run never leaves a half-written take.
        Returns false if the file could not be written. */
    static bool write (const std::string& path, const std::vector<std::int32_t>& samples);

    static std::vector<unsigned char> encode (const std::vector<std::int32_t>& samples);
};
} // namespace tumbalo::takes
