/*
 * Runs the artwork generator named by TUMBALO_ARTWORK_GENERATOR as a child process, twice, into
 * separate temporary folders. It checks that both runs write identical PNG bytes and that each PNG
 * equals the BinaryData resource of the same name. A second test starts the generator with no
 * arguments and expects a non-zero exit code and a message naming --out. TempFolder gives each run
 * a fresh path and deletes it recursively when the test ends.
 */
#include <gtest/gtest.h>

#include "TestPaths.h"
#include "TestSupport.h"

#include "BinaryData.h"

#include <juce_core/juce_core.h>

#ifndef TUMBALO_ARTWORK_GENERATOR
 #error "the path of the artwork generator is given by the build"
#endif

namespace
{
// Returns the output folder on success, or a default File otherwise; that File is not a directory,
// so the caller's isDirectory assertion catches both a failed start and a failed exit.
juce::File runGenerator (const juce::File& out)
{
    juce::ChildProcess generator;
    const juce::StringArray command { TUMBALO_ARTWORK_GENERATOR, "--out", out.getFullPathName() };
    if (! generator.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return {};
    // The output is drained before waiting, and it is kept so that a failure can report it.
    const auto output = generator.readAllProcessOutput();
    // A timeout and a non-zero exit code both count as failures and print the captured output.
    if (! generator.waitForProcessToFinish (tumbalo::test::giveUpMs (120000)) || generator.getExitCode() != 0)
    {
        ADD_FAILURE() << output;
        return {};
    }
    return out;
}

class TempFolder
{
public:
    // getNonexistentChildFile picks a name not yet taken, so the two folders in one test never
    // collide; the generator has to create the folder itself.
    TempFolder() : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tumbalo-artwork", "")) {}
    ~TempFolder() { folder.deleteRecursively(); }
    const juce::File folder;
};
} // namespace

TEST (ArtworkGenerator, TwoRunsGiveIdenticalBytesAndTheEmbeddedPictures)
{
    TempFolder first, second;
    ASSERT_TRUE (runGenerator (first.folder).isDirectory());
    ASSERT_TRUE (runGenerator (second.folder).isDirectory());

    const auto files = first.folder.findChildFiles (juce::File::findFiles, false, "*.png");
    // The count is only a lower bound; the second run must then give the same number of files.
    ASSERT_GE (files.size(), 123);
    EXPECT_EQ (second.folder.findChildFiles (juce::File::findFiles, false, "*.png").size(), files.size());

    for (const auto& file : files)
    {
        juce::MemoryBlock a, b;
        ASSERT_TRUE (file.loadFileAsData (a));
        ASSERT_TRUE (second.folder.getChildFile (file.getFileName()).loadFileAsData (b)) << file.getFileName();
        EXPECT_TRUE (a == b) << file.getFileName();

        // The plug-in embeds exactly what the generator draws, under the file's resource name.
        const auto resourceName = file.getFileNameWithoutExtension() + "_png";
        // getNamedResource fills size and returns null for a name it does not know.
        int size = 0;
        const char* embedded = BinaryData::getNamedResource (resourceName.toRawUTF8(), size);
        ASSERT_NE (embedded, nullptr) << resourceName;
        EXPECT_TRUE (juce::MemoryBlock (embedded, (size_t) size) == a) << resourceName;
    }
}

TEST (ArtworkGenerator, FailsClearlyWithoutAnOutputFolder)
{
    juce::ChildProcess generator;
    ASSERT_TRUE (generator.start (juce::StringArray { TUMBALO_ARTWORK_GENERATOR }, juce::ChildProcess::wantStdErr));
    const auto output = generator.readAllProcessOutput();
    ASSERT_TRUE (generator.waitForProcessToFinish (tumbalo::test::giveUpMs (60000)));
    // The expected value is written as 0u because getExitCode returns an unsigned value.
    EXPECT_NE (generator.getExitCode(), 0u);
    EXPECT_TRUE (output.contains ("--out")) << output;
}
