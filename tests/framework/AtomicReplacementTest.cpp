// When the system refuses a replacement, the message names the place at fault (the folder that
// takes no file, and why, or the file that is another user's), the old file stays exactly as it
// was, and nothing is left behind; another user's file is never silently made this user's own.

#include <gtest/gtest.h>

#include "FileConditions.h"
#include "TestSupport.h"
#include "framework/AtomicFile.h"
#include "framework/LinkFollower.h"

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

/** Sets or clears a folder's inode flag; false where the file system has no such flags. */
bool setFolderFlag (const std::string& folder, int flag, bool on)
{
    const auto fd = ::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    auto ok = ::ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | flag) : (flags & ~flag);
    ok = ok && ::ioctl (fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close (fd);
    return ok;
}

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

    if (c.folderFlag != 0 && ! setFolderFlag (folder, c.folderFlag, true))
    {
        temporary.deleteRecursively();
        GTEST_SKIP() << "this file system keeps no immutable attribute (" << std::strerror (errno) << ")";
    }

    juce::Result result = juce::Result::ok();
    {
        std::unique_ptr<tumbalo::test::WithoutPermissionOverride> asAUser;
        if (c.asAUser)
            asAUser = std::make_unique<tumbalo::test::WithoutPermissionOverride>();
        result = AtomicFile::replace (file, "new", 3);
    }

    if (c.folderFlag != 0)
        setFolderFlag (folder, c.folderFlag, false);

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
