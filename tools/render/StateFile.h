#pragma once

#include <juce_core/juce_core.h>

#include <string>

/**
    Reading and writing the plug-in state files of tumbalo-render: the raw state chunk, or a
    settings element given as XML text and turned into the chunk a plug-in saves
    (juce::AudioProcessor::copyXmlToBinary).

    Every read is size-checked before anything is loaded; writes go through OutputFile, so a failed
    write leaves the old file as it was and a link, a FIFO or a device is never replaced.

    Threads: message thread (file work).
*/
class StateFile
{
public:
    /** A state file larger than this is refused unread. */
    static constexpr juce::int64 maximumSize = 64 * 1024 * 1024;

    static juce::Result readChunk (const juce::File& file, juce::MemoryBlock& chunk);
    static juce::Result readXmlAsChunk (const juce::File& file, juce::MemoryBlock& chunk);
    static juce::Result write (const std::string& file, const juce::MemoryBlock& data);

    /** The same, into an output opened before. */
    static juce::Result write (class OutputFile& output, const juce::MemoryBlock& data);
};
