/*
 * Loads plug-in state from disk, either as raw bytes or as an XML settings element turned into a
 * chunk with copyXmlToBinary, and writes a chunk through OutputFile. Both reads first pass one
 * shared check that refuses folders, missing files, empty files and oversized files, so nothing
 * larger than maximumSize is ever loaded.
 */
#include "StateFile.h"

#include "OutputFile.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
juce::Result checkReadable (const juce::File& file, const juce::String& what)
{
    // Tested before existence, since a folder is not a file and would otherwise be reported as
    // missing.
    if (file.isDirectory())
        return juce::Result::fail ("The " + what + " " + file.getFullPathName() + " is a folder, not a file");

    if (! file.existsAsFile())
        return juce::Result::fail ("No " + what + " at " + file.getFullPathName());

    if (file.getSize() == 0)
        return juce::Result::fail ("The " + what + " " + file.getFullPathName() + " is empty");

    if (file.getSize() > StateFile::maximumSize)
        return juce::Result::fail ("The " + what + " " + file.getFullPathName() + " is larger than "
                                   + juce::File::descriptionOfSizeInBytes (StateFile::maximumSize));

    return juce::Result::ok();
}
} // namespace

juce::Result StateFile::readChunk (const juce::File& file, juce::MemoryBlock& chunk)
{
    if (auto result = checkReadable (file, "state file"); result.failed())
        return result;

    chunk.reset();
    // Also fails when loading yields no bytes, so a chunk returned with ok is never empty.
    if (! file.loadFileAsData (chunk) || chunk.isEmpty())
        return juce::Result::fail ("Cannot read the state file " + file.getFullPathName());

    return juce::Result::ok();
}

juce::Result StateFile::readXmlAsChunk (const juce::File& file, juce::MemoryBlock& chunk)
{
    if (auto result = checkReadable (file, "state XML file"); result.failed())
        return result;

    juce::XmlDocument document (file);
    const auto element = document.getDocumentElement();
    // A null element means the text did not parse; the parser's reason is appended only when it
    // gives one.
    if (element == nullptr)
    {
        const auto reason = document.getLastParseError();
        return juce::Result::fail ("The state XML file " + file.getFullPathName() + " is not well-formed XML"
                                   + (reason.isNotEmpty() ? ": " + reason : juce::String()));
    }

    chunk.reset();
    juce::AudioProcessor::copyXmlToBinary (*element, chunk);
    return juce::Result::ok();
}

juce::Result StateFile::write (const std::string& file, const juce::MemoryBlock& data)
{
    OutputFile output (file);
    if (auto opened = output.open(); opened.failed())
        return opened;
    return write (output, data);
}

juce::Result StateFile::write (OutputFile& output, const juce::MemoryBlock& data)
{
    return output.write ([&data] (juce::OutputStream& stream)
    {
        // An empty chunk writes nothing and counts as success; otherwise the stream's write result
        // decides.
        return data.isEmpty() || stream.write (data.getData(), data.getSize());
    });
}
