/*
 * Tests how StateFile writes and reads plugin state. A binary chunk must be written and read back
 * unchanged, a failed write must leave no file, and empty, missing and oversized files must be
 * refused. XML text must become a chunk that JUCE's binary state reader accepts. Each test works
 * in its own temporary folder, which is removed when the test ends.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "tools/render/StateFile.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <filesystem>

namespace
{
// Deletes its folder in the destructor, so the files are removed even when an ASSERT returns
// early.
struct StateFileFolder
{
    ~StateFileFolder() { folder.deleteRecursively(); }
    juce::File folder = tumbalo::test::createUniqueTemporaryFolder ("tumbalo-state-file-test");
};
} // namespace

TEST (StateFile, AChunkIsWrittenAndReadBackByteForByte)
{
    StateFileFolder temp;
    const auto file = temp.folder.getChildFile ("state.bin");
    juce::MemoryBlock chunk;
    // Appends the first byte in memory of each int i, giving 1000 bytes whose values change along
    // the chunk.
    for (int i = 0; i < 1000; ++i)
        chunk.append (&i, 1);

    ASSERT_TRUE (StateFile::write (file.getFullPathName().toStdString(), chunk).wasOk());
    juce::MemoryBlock read;
    ASSERT_TRUE (StateFile::readChunk (file, read).wasOk());
    EXPECT_EQ (read, chunk);
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1); // no temporary left behind
}

TEST (StateFile, AFailedWriteLeavesNoFileBehind)
{
    StateFileFolder temp;
    // The parent folder does not exist, so the write must fail.
    const auto file = temp.folder.getChildFile ("missing folder/state.bin");
    EXPECT_TRUE (StateFile::write (file.getFullPathName().toStdString(), juce::MemoryBlock (16, true)).failed());
    EXPECT_FALSE (file.exists());
}

TEST (StateFile, EmptyMissingAndOversizedFilesAreRefusedUnread)
{
    StateFileFolder temp;
    const auto empty = temp.folder.getChildFile ("empty.bin");
    ASSERT_TRUE (empty.create().wasOk());

    const auto huge = temp.folder.getChildFile ("huge.bin");
    ASSERT_TRUE (huge.create().wasOk());
    // resize_file extends the file to one byte past maximumSize without writing those bytes, so
    // the test needs little disk space.
    std::filesystem::resize_file (huge.getFullPathName().toStdString(), (std::uintmax_t) StateFile::maximumSize + 1); // sparse

    struct Case { juce::File file; const char* messagePart; };
    for (const auto& c : { Case { empty, "empty" }, Case { huge, "larger" }, Case { temp.folder.getChildFile ("nope.bin"), "No state file" } })
    {
        juce::MemoryBlock chunk;
        const auto raw = StateFile::readChunk (c.file, chunk);
        ASSERT_TRUE (raw.failed()) << c.file.getFileName();
        EXPECT_TRUE (raw.getErrorMessage().contains (c.messagePart)) << raw.getErrorMessage();
        // readXmlAsChunk refuses the same three files.
        EXPECT_TRUE (StateFile::readXmlAsChunk (c.file, chunk).failed()) << c.file.getFileName();
    }
}

TEST (StateFile, XmlTextBecomesTheChunkAPluginSaves)
{
    StateFileFolder temp;
    const auto file = temp.folder.getChildFile ("settings.xml");
    ASSERT_TRUE (file.replaceWithText ("<?xml version=\"1.0\"?>\n<Tumbalo_SETTINGS MasterGain=\"0.5\" SequencerSteps=\"16\"/>\n"));

    juce::MemoryBlock chunk;
    ASSERT_TRUE (StateFile::readXmlAsChunk (file, chunk).wasOk());

    // getXmlFromBinary is the JUCE reader for state saved with copyXmlToBinary, so a non-null
    // result shows the chunk has that form.
    const auto element = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    ASSERT_NE (element, nullptr);
    EXPECT_TRUE (element->hasTagName ("Tumbalo_SETTINGS"));
    EXPECT_EQ (element->getDoubleAttribute ("MasterGain"), 0.5);
    EXPECT_EQ (element->getIntAttribute ("SequencerSteps"), 16);
}

TEST (StateFile, TextThatIsNotXmlIsRefused)
{
    StateFileFolder temp;
    // Plain text, an unclosed tag, an unterminated attribute value and control bytes must each be
    // refused, with a message that names the file.
    for (const auto* text : { "not xml at all", "<open>", "<a b=\"1></a>", "\x01\x02\x03" })
    {
        const auto file = temp.folder.getChildFile ("bad.xml");
        ASSERT_TRUE (file.replaceWithText (text));
        juce::MemoryBlock chunk;
        const auto result = StateFile::readXmlAsChunk (file, chunk);
        EXPECT_TRUE (result.failed()) << text;
        EXPECT_TRUE (result.getErrorMessage().contains ("bad.xml")) << result.getErrorMessage();
    }
}
