#include "wrappers/clap/ClapStateTransfer.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace ClapStateTransfer
{
bool writeAll (const clapabi::OStream* stream, const void* data, size_t numBytes) noexcept
{
    if (stream == nullptr || stream->write == nullptr)
        return false;

    auto* bytes = static_cast<const char*> (data);
    size_t written = 0;

    while (written < numBytes)
    {
        const auto remaining = numBytes - written;
        const auto result = stream->write (stream, bytes + written, (uint64_t) remaining);

        if (result <= 0 || (uint64_t) result > remaining)
            return false;

        written += (size_t) result;
    }

    return true;
}

bool readAll (const clapabi::IStream* stream, juce::MemoryBlock& destination, size_t maximumBytes)
{
    destination.reset();

    if (stream == nullptr || stream->read == nullptr)
        return false;

    constexpr size_t chunkSize = 16 * 1024;
    char chunk[chunkSize];

    for (;;)
    {
        const auto result = stream->read (stream, chunk, (uint64_t) chunkSize);

        if (result == 0)
            return true;

        if (result < 0 || (uint64_t) result > chunkSize)
            return false;

        if (destination.getSize() + (size_t) result > maximumBytes)
            return false;

        destination.append (chunk, (size_t) result);
    }
}

bool isAcceptable (const juce::MemoryBlock& incoming, const juce::MemoryBlock& current)
{
    if (incoming.isEmpty())
        return false;

    const auto ownXml = juce::AudioProcessor::getXmlFromBinary (current.getData(), (int) current.getSize());
    if (ownXml == nullptr)
        return true;

    const auto incomingXml = juce::AudioProcessor::getXmlFromBinary (incoming.getData(), (int) incoming.getSize());
    return incomingXml != nullptr && incomingXml->getTagName() == ownXml->getTagName();
}
} // namespace ClapStateTransfer
