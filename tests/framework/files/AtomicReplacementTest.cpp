// When the system refuses a replacement, the message names the place at fault (the folder that
// takes no file, and why, or the file that is another user's), the old file stays exactly as it
// was, and nothing is left behind; another user's file is never silently made this user's own.

#include <gtest/gtest.h>

#include "FileConditions.h"
#include "TestSupport.h"
#include "framework/files/AtomicFile.h"
#include "framework/files/AtomicReplacement.h"
#include "framework/files/LinkFollower.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr uid_t nobody = 65534;
constexpr const char* oldContent = "the old file";

struct Case
{
    const char* name;
    mode_t folderMode;
    uid_t folderOwner;
    int folderFlag;          // an inode flag of the folder (immutable), 0 for none
    uid_t fileOwner;
    gid_t fileGroup;
    gid_t groupAfter;        // the file's group once the call is over
    bool asAUser;            // written without root's overrides (WithoutPermissionOverride)
    bool written;
    const char* cause;       // what the message says ("" when written)
    bool namesFolder;        // the message names the folder (else the file)
};

const Case cases[] {
    // Root may give the replacement to the old file's owner: it keeps it.
    { "AnotherUsersFileAsRoot", 0755, 0, 0, nobody, nobody, nobody, false, true, "", false },
    { "AnotherUsersFileInAFolderOfOurs", 0755, 0, 0, nobody, nobody, nobody, true, false, "belongs to another user", false },
    { "AnotherUsersFileInAStickyFolder", 01777, nobody, 0, nobody, nobody, nobody, true, false, "the folder is sticky", false },
    { "WritableFileInAFolderThatTakesNoFile", 0555, 0, 0, 0, 0, 0, true, false, "Permission denied", true },
    { "WritableFileInAnImmutableFolder", 0755, 0, FS_IMMUTABLE_FL, 0, 0, 0, false, false, "immutable", true },
    // Our own file whose group we are not in (after "sudo chown -R $USER"): it stays ours, in our group.
    { "OurFileInAGroupWeAreNotIn", 0755, 0, 0, 0, nobody, 0, true, true, "", false },
    // Names may be added there but none removed: a work file made there would stay for ever.
    { "WritableFileInAnAppendOnlyFolder", 0755, 0, FS_APPEND_FL, 0, 0, 0, false, false, "append-only", true },
};

class AtomicReplacementRefusals : public testing::TestWithParam<Case>
{
};

TEST_P (AtomicReplacementRefusals, NameThePlaceAtFaultAndKeepTheOldFileAndItsOwner)
{
    const auto& c = GetParam();

    if (::geteuid() != 0)
        GTEST_SKIP() << "files of another user and folder attributes can be made only as root";

    const auto temporary = tumbalo::test::createUniqueTemporaryFolder ("atomic-replacement");
    char real[PATH_MAX] {};
    ASSERT_NE (::realpath (temporary.getFullPathName().toRawUTF8(), real), nullptr);
    const std::string folder = std::string (real) + "/shared", file = folder + "/data.xml";

    ASSERT_EQ (::mkdir (folder.c_str(), 0755), 0);
    ASSERT_TRUE (juce::File (juce::String::fromUTF8 (file.c_str())).replaceWithText (oldContent));
    ASSERT_EQ (::chown (file.c_str(), c.fileOwner, c.fileGroup), 0);
    ASSERT_EQ (::chmod (file.c_str(), 0666), 0);
    ASSERT_EQ (::chown (folder.c_str(), c.folderOwner, c.folderOwner), 0);
    ASSERT_EQ (::chmod (folder.c_str(), c.folderMode), 0);

    if (const auto error = c.folderFlag != 0 ? tumbalo::test::setInodeFlag (folder, c.folderFlag, true) : 0; error != 0)
    {
        temporary.deleteRecursively();
        GTEST_SKIP() << "this file system keeps no such attribute (" << std::strerror (error) << ")";
    }

    juce::Result result = juce::Result::ok();
    {
        std::unique_ptr<tumbalo::test::WithoutPermissionOverride> asAUser;
        if (c.asAUser)
            asAUser = std::make_unique<tumbalo::test::WithoutPermissionOverride>();
        result = AtomicFile::replace (file, "new", 3);
    }

    if (c.folderFlag != 0)
        tumbalo::test::setInodeFlag (folder, c.folderFlag, false);

    struct stat after {};
    ASSERT_EQ (::stat (file.c_str(), &after), 0);
    EXPECT_EQ (after.st_uid, c.fileOwner) << "the file changed hands";
    EXPECT_EQ (after.st_gid, c.groupAfter);
    EXPECT_EQ (after.st_mode & 07777, (mode_t) 0666);

    const auto content = juce::File (juce::String::fromUTF8 (file.c_str())).loadFileAsString();

    if (c.written)
    {
        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
        EXPECT_EQ (content, "new");
    }
    else
    {
        EXPECT_TRUE (result.failed());
        EXPECT_EQ (content, oldContent);
        EXPECT_TRUE (result.getErrorMessage().contains (c.cause)) << result.getErrorMessage();
        const auto place = c.namesFolder ? "its folder " + LinkFollower::quoted (folder) : LinkFollower::quoted (file);
        EXPECT_TRUE (result.getErrorMessage().contains (place)) << result.getErrorMessage();
    }

    ::chmod (folder.c_str(), 0755);
    EXPECT_EQ (juce::File (juce::String::fromUTF8 (folder.c_str())).getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1)
        << "a work file stayed";
    temporary.deleteRecursively();
}

INSTANTIATE_TEST_SUITE_P (Places, AtomicReplacementRefusals, testing::ValuesIn (cases),
                          [] (const testing::TestParamInfo<Case>& param) { return std::string (param.param.name); });
} // namespace

// While it is written, the work file has no name where the file system allows that: a kill, a
// crash or an abort before the commit leaves nothing in the folder. Whole, it takes the target's
// place, and nothing else is there either.
TEST (AtomicReplacement, TheWorkFileHasNoNameUntilItIsCommittedWhole)
{
    const auto temporary = tumbalo::test::createUniqueTemporaryFolder ("atomic-replacement");
    const auto folder = temporary.getFullPathName().toStdString(), file = folder + "/data.xml";
    ASSERT_TRUE (juce::File (temporary.getChildFile ("data.xml")).replaceWithText (oldContent));

    if (const auto probe = ::open (folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600); probe >= 0)
        ::close (probe);
    else
    {
        temporary.deleteRecursively();
        GTEST_SKIP() << "this file system makes no unnamed files (" << std::strerror (errno) << ")";
    }

    AtomicReplacement replacement;
    ASSERT_TRUE (replacement.begin (file).wasOk());
    ASSERT_EQ (::write (replacement.getFd(), "new", 3), 3);

    EXPECT_EQ (tumbalo::test::namesIn (temporary).joinIntoString (", "), "data.xml") << "the work file has a name";
    EXPECT_EQ (replacement.getWorkPath(), "");
    EXPECT_EQ (temporary.getChildFile ("data.xml").loadFileAsString(), oldContent);

    ASSERT_TRUE (replacement.commit (3).wasOk());
    EXPECT_EQ (tumbalo::test::namesIn (temporary).joinIntoString (", "), "data.xml");
    EXPECT_EQ (temporary.getChildFile ("data.xml").loadFileAsString(), "new");
    temporary.deleteRecursively();
}
