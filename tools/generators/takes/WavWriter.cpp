#include "WavWriter.h"

#include <cstdio>
#include <fstream>

namespace tumbalo::takes
{
namespace
{
    void putLittleEndian (std::vector<unsigned char>& bytes, std::uint32_t value, int count)
    {
        for (int i = 0; i < count; ++i)
            bytes.push_back ((unsigned char) ((value >> (8 * i)) & 0xffu));
    }

    void putTag (std::vector<unsigned char>& bytes, const char* tag)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back ((unsigned char) tag[i]);
    }
} // namespace

std::vector<unsigned char> WavWriter::encode (const std::vector<std::int32_t>& samples)
{
    constexpr std::uint32_t bytesPerSample = bitsPerSample / 8;
    const auto dataBytes = (std::uint32_t) samples.size() * bytesPerSample;

    std::vector<unsigned char> bytes;
    bytes.reserve (headerBytes + dataBytes + 1);

    putTag (bytes, "RIFF");
    putLittleEndian (bytes, 4 + (8 + 16) + (8 + dataBytes + (dataBytes & 1u)), 4);
    putTag (bytes, "WAVE");

    putTag (bytes, "fmt ");
    putLittleEndian (bytes, 16, 4);
    putLittleEndian (bytes, 1, 2); // integer PCM
    putLittleEndian (bytes, 1, 2); // mono
    putLittleEndian (bytes, sampleRate, 4);
    putLittleEndian (bytes, sampleRate * bytesPerSample, 4);
    putLittleEndian (bytes, bytesPerSample, 2);
    putLittleEndian (bytes, bitsPerSample, 2);

    putTag (bytes, "data");
    putLittleEndian (bytes, dataBytes, 4);
    for (auto s : samples)
        putLittleEndian (bytes, (std::uint32_t) s, 3);

    // RIFF chunks are padded to an even length.
    if ((dataBytes & 1u) != 0)
        bytes.push_back (0);

    return bytes;
}

bool WavWriter::write (const std::string& path, const std::vector<std::int32_t>& samples)
{
    const auto bytes = encode (samples);
    const auto temporary = path + ".part";

    {
        std::ofstream out (temporary, std::ios::binary | std::ios::trunc);
        if (! out)
            return false;
        out.write (reinterpret_cast<const char*> (bytes.data()), (std::streamsize) bytes.size());
        if (! out.flush())
        {
            out.close();
            std::remove (temporary.c_str());
            return false;
        }
    }

    if (std::rename (temporary.c_str(), path.c_str()) != 0)
    {
        std::remove (temporary.c_str());
        return false;
    }
    return true;
}
} // namespace tumbalo::takes
