/*
 * Reads and writes whole XML document files, each call returning a juce::Result whose message
 * names the file. read() checks existence and size, loads the bytes, then decodes and parses them
 * through GlobalSettings. write() makes the parent folder if needed and hands the UTF-8 text to
 * UserDataFile or AtomicFile, depending on links.
 */
#include "framework/settings/XmlDocumentFile.h"

#include "framework/files/AtomicFile.h"
#include "framework/files/UserDataFile.h"
#include "framework/settings/GlobalSettings.h"

juce::Result XmlDocumentFile::read (const juce::File& file, std::unique_ptr<juce::XmlElement>& root)
{
    // Cleared first so that every failure below leaves root null.
    root.reset();
    const auto name = file.getFileName().quoted();

    if (! file.existsAsFile())
        return juce::Result::fail ("The file " + name + " does not exist.");

    const auto size = file.getSize();

    if (size == 0)
        return juce::Result::fail ("The file " + name + " is empty.");

    // Checked before loading, so an oversized file is never read into memory.
    if (size > maximumBytes)
        return juce::Result::fail ("The file " + name + " is too large to be a Tumbalo file.");

    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes))
        return juce::Result::fail ("The file " + name + " could not be read.");

    juce::String text;

    // When decoding fails, root stays null and the damaged-file message below reports it.
    if (GlobalSettings::decodeText (bytes.getData(), bytes.getSize(), text))
        root = GlobalSettings::parseDocumentText (text);

    if (root == nullptr)
        return juce::Result::fail ("The file " + name + " is damaged or is not an XML document.");

    return juce::Result::ok();
}

juce::Result XmlDocumentFile::write (const juce::File& file, const juce::XmlElement& root, Links links)
{
    const auto name = file.getFileName().quoted();
    const auto folder = file.getParentDirectory();

    if (! folder.isDirectory())
        if (const auto made = folder.createDirectory(); made.failed())
            return juce::Result::fail ("The folder for " + name + " could not be created: " + made.getErrorMessage() + ".");

    // The same text that XmlElement::writeTo would put into the file, with its default format.
    const auto text = root.toString();
    const auto utf8 = text.toUTF8();

    // sizeInBytes() counts the terminating null, so subtracting 1 writes the text without it.
    const auto written = links == Links::follow ? UserDataFile::replaceWithData (file, utf8.getAddress(), utf8.sizeInBytes() - 1)
                                                : AtomicFile::replace (file, utf8.getAddress(), utf8.sizeInBytes() - 1);

    if (written.failed())
        return juce::Result::fail ("The file " + name + " could not be written: " + written.getErrorMessage()
                                   + ". The previous version, if any, is unchanged.");

    return juce::Result::ok();
}
