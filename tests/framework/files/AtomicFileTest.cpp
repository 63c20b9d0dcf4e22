#include <gtest/gtest.h>

#include "TestSupport.h"
#include "framework/files/AtomicFile.h"

#include <functional>

#include <sys/stat.h>

namespace
{
struct TargetCase
{
    const char* name;
    // Makes what lies at the target before the write, beside a plain file "other" holding "other".
    std::function<bool (const juce::File& target, const juce::File& other)> make;
    bool written;
    const char* kindAfter;
};

class AtomicFileTargets : public testing::TestWithParam<TargetCase>
{
};

// The product's own writes replace a plain file or make a new one; whatever else lies at the name
// is refused and stays as it was, and nothing is written through a link.
TEST_P (AtomicFileTargets, ReplaceOnlyPlainFilesAndLeaveEverythingElseAsItWas)
{
    const auto& c = GetParam();
    const auto folder = tumbalo::test::createUniqueTemporaryFolder ("atomic-file");
    const auto target = folder.getChildFile ("target.xml"), other = folder.getChildFile ("other.xml");
    ASSERT_TRUE (other.replaceWithText ("other"));
    ASSERT_TRUE (c.make (target, other));

    EXPECT_EQ (AtomicFile::replaceWithText (target, "new"), c.written);
    EXPECT_EQ (tumbalo::test::kindOfFile (target), juce::String (c.kindAfter));
    if (c.written)
    {
        EXPECT_EQ (target.loadFileAsString(), "new");
    }
    EXPECT_EQ (other.loadFileAsString(), "other") << "written through a link";
    EXPECT_FALSE (folder.getChildFile ("missing.xml").exists());

    // Nothing else is left behind: the target and the other file only.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 2);
    EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, false, ".*").size(), 0) << "a temporary file stayed";
    folder.deleteRecursively();
}

INSTANTIATE_TEST_SUITE_P (
    Targets, AtomicFileTargets,
    testing::Values (
        TargetCase { "PlainFile", [] (const juce::File& target, const juce::File&) { return target.replaceWithText ("old"); }, true, "file" },
        TargetCase { "MissingFile", [] (const juce::File&, const juce::File&) { return true; }, true, "file" },
        TargetCase { "LinkToAFile", [] (const juce::File& target, const juce::File& o) { return o.createSymbolicLink (target, false); }, false, "link" },
        TargetCase { "DanglingLink",
                     [] (const juce::File& target, const juce::File& o) { return o.getSiblingFile ("missing.xml").createSymbolicLink (target, false); },
                     false, "link" },
        TargetCase { "Fifo", [] (const juce::File& target, const juce::File&) { return ::mkfifo (target.getFullPathName().toRawUTF8(), 0600) == 0; },
                     false, "fifo" },
        TargetCase { "Folder", [] (const juce::File& target, const juce::File&) { return target.createDirectory().wasOk(); }, false, "folder" }),
    [] (const testing::TestParamInfo<TargetCase>& instance) { return std::string (instance.param.name); });
} // namespace
