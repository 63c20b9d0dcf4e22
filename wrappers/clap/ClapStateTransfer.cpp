/*
 * Copies the state chunk to and from the host's streams in loops, and screens an incoming chunk
 * against the processor's own. writeAll fails on a zero, negative or overlong count; readAll takes
 * zero as the end of the stream. isAcceptable compares root tags only when the processor's own
 * chunk is JUCE binary XML.
 */
#include "wrappers/clap/ClapStateTransfer.h"

#include "framework/settings/GlobalSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <limits>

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

        // Zero would loop forever and an overlong count would carry written past numBytes, so both
        // fail.
        if (result <= 0 || (uint64_t) result > remaining)
            return false;

        written += (size_t) result;
    }

    return true;
}

bool readAll (const clapabi::IStream* stream, juce::MemoryBlock& destination, size_t maximumBytes)
{
    // Emptied first so the chunk holds only this stream's bytes.
    destination.reset();

    if (stream == nullptr || stream->read == nullptr)
        return false;

    constexpr size_t chunkSize = 16 * 1024;
    // A 16 KiB buffer on the stack per read; the stream decides how much of it to fill.
    char chunk[chunkSize];

    for (;;)
    {
        const auto result = stream->read (stream, chunk, (uint64_t) chunkSize);

        if (result == 0)
            return true;

        if (result < 0 || (uint64_t) result > chunkSize)
            return false;

        // Checked before appending: with the 64 MiB default, a stream ending exactly at the limit
        // succeeds, and one more byte fails.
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
    // A processor whose own chunk is not binary XML receives every non-empty chunk.
    if (ownXml == nullptr)
        return true;

    // Read as the processor reads its own chunks, not by JUCE's reader, which steps past the end of a
    // cut-off UTF-8 sequence and can loop forever on some texts.
    constexpr size_t headerBytes = 8;

    if (incoming.getSize() <= headerBytes || incoming.getSize() > (size_t) std::numeric_limits<int>::max())
        return false;

    // A 32-bit little-endian length at byte 4 that must fit in the bytes after the header: a
    // 100-byte chunk allows at most 92.
    const auto textLength = (size_t) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (incoming.getData(), 4));
    juce::String text;

    if (textLength > incoming.getSize() - headerBytes
        || ! GlobalSettings::decodeText (juce::addBytesToPointer (incoming.getData(), headerBytes), textLength, text))
        return false;

    const auto incomingXml = GlobalSettings::parseDocumentText (text);
    // A text that does not parse, or has another root tag, is refused.
    return incomingXml != nullptr && incomingXml->getTagName() == ownXml->getTagName();
}
} // namespace ClapStateTransfer
