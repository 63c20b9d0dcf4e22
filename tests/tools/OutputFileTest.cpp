#include <gtest/gtest.h>

#include "TestSupport.h"
#include "tools/render/CheckedFileStream.h"
#include "tools/render/OutputFile.h"

#include "framework/files/AtomicFile.h"

#include <cerrno>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using tumbalo::test::namesIn;

namespace
{
struct TemporaryFolder
{
    ~TemporaryFolder() { folder.deleteRecursively(); }
    juce::File folder = tumbalo::test::createUniqueTemporaryFolder ("tumbalo-output-file-test");
};
} // namespace

TEST (CheckedFileStream, KeepsTheCauseOfTheFirstRefusedWriteAndRefusesEveryWriteAfterIt)
{
    const auto fd = ::open ("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE (fd, 0);
    CheckedFileStream::Record record;
    {
        CheckedFileStream stream (fd, record);
        EXPECT_FALSE (stream.writeInt (1));
        EXPECT_EQ (record.error, ENOSPC);
        record.error = EIO;
        EXPECT_FALSE (stream.writeInt (2));
        EXPECT_EQ (record.error, EIO);   // the first cause stays
    }
    ::close (fd);
}

TEST (CheckedFileStream, CountsTheBytesToTheFurthestWriteWhereverItSeeks)
{
    TemporaryFolder temp;
    const auto file = temp.folder.getChildFile ("data");
    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE (fd, 0);
    CheckedFileStream::Record record;
    CheckedFileStream stream (fd, record);
    EXPECT_TRUE (stream.writeRepeatedByte ('x', 100));
    EXPECT_TRUE (stream.setPosition (4));
    EXPECT_TRUE (stream.writeInt (7));   // a header completed at the end, as a WAV writer does
    EXPECT_EQ (record.end, 100);
    EXPECT_EQ (record.error, 0);
    ::close (fd);
    EXPECT_EQ (file.getSize(), 100);
}

TEST (OutputFile, AFullDeviceFailsTheWriteWithTheSystemsCause)
{
    const auto result = OutputFile::write ("/dev/full", [] (juce::OutputStream& stream) { return stream.writeRepeatedByte (0, 1000); });
    ASSERT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("Cannot write /dev/full: No space left on device")) << result.getErrorMessage();
}

TEST (OutputFile, AWorkFileNeverCommittedIsRemoved)
{
    TemporaryFolder temp;
    const auto target = temp.folder.getChildFile ("output.bin");
    ASSERT_TRUE (target.replaceWithText ("old"));
    {
        OutputFile output (target.getFullPathName().toStdString());
        ASSERT_TRUE (output.open().wasOk());
        auto stream = output.createStream();
        ASSERT_NE (stream, nullptr);
        EXPECT_TRUE (stream->writeRepeatedByte (1, 5000));
        // The work file has no name while it is written: nothing but the target is to be seen.
        EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFiles), 1);
    }
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFiles), 1);
    EXPECT_EQ (target.loadFileAsString(), "old");
}

namespace
{
std::string bytesOf (const juce::File& file)
{
    return file.getFullPathName().toStdString();
}
} // namespace

// The names are joined as text, never through juce::File, which would take "sub/.." off before the
// code under test saw it.
TEST (OutputFile, NamesOfOneFileShareAnIdentityAndADeviceHasNone)
{
    TemporaryFolder temp;
    const auto folder = bytesOf (temp.folder);
    const auto file = folder + "/a.wav";
    ASSERT_TRUE (temp.folder.getChildFile ("a.wav").createSymbolicLink (temp.folder.getChildFile ("link.wav"), false));   // dangling: names a file to come
    ASSERT_TRUE (temp.folder.getChildFile ("sub").createDirectory().wasOk());

    EXPECT_FALSE (OutputFile::identity (file).empty());
    EXPECT_EQ (OutputFile::identity (folder + "/link.wav"), OutputFile::identity (file));
    EXPECT_EQ (OutputFile::identity (folder + "/sub/../a.wav"), OutputFile::identity (file));
    EXPECT_EQ (OutputFile::identity (folder + "/sub/./../a.wav"), OutputFile::identity (file));
    EXPECT_NE (OutputFile::identity (folder + "/b.wav"), OutputFile::identity (file));
    EXPECT_NE (OutputFile::identity (folder + "/sub/a.wav"), OutputFile::identity (file));
    EXPECT_TRUE (OutputFile::identity ("/dev/null").empty());

    // Once the file is there, its identity is the file's, whichever name reaches it.
    ASSERT_TRUE (temp.folder.getChildFile ("a.wav").replaceWithText ("x"));
    EXPECT_EQ (OutputFile::identity (folder + "/sub/../link.wav"), OutputFile::identity (file));
}

namespace
{
std::string contentOf (const std::string& path)
{
    std::string content;
    const auto fd = ::open (path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "(none)";
    char buffer[256];
    for (ssize_t got; (got = ::read (fd, buffer, sizeof (buffer))) > 0;)
        content.append (buffer, (size_t) got);
    ::close (fd);
    return content;
}

juce::Result writeText (const std::string& target, const char* text)
{
    return OutputFile::write (target, [text] (juce::OutputStream& stream) { return stream.writeText (text, false, false, nullptr); });
}

} // namespace

// Each hop is read as the kernel reads it: a ".." after a linked folder goes up from where the link
// leads, not back to the folder that holds the link.
TEST (OutputFile, LinksAreFollowedAsTheKernelFollowsThem)
{
    TemporaryFolder temp;
    const auto folder = bytesOf (temp.folder);
    ASSERT_TRUE (temp.folder.getChildFile ("real/deep").createDirectory().wasOk());
    ASSERT_EQ (::symlink ("real/deep", (folder + "/LINK").c_str()), 0);
    ASSERT_EQ (::symlink ((folder + "/real/deep").c_str(), (folder + "/ABS").c_str()), 0);
    ASSERT_EQ (::symlink ("LINK", (folder + "/CHAIN").c_str()), 0);
    ASSERT_EQ (::symlink ("LINK/../through.wav", (folder + "/through-link.wav").c_str()), 0);
    ASSERT_EQ (::symlink ("LOOP2", (folder + "/LOOP1").c_str()), 0);
    ASSERT_EQ (::symlink ("LOOP1", (folder + "/LOOP2").c_str()), 0);
    ASSERT_EQ (::symlink ("self.wav", (folder + "/self.wav").c_str()), 0);

    struct Case
    {
        const char* name;
        const char* writtenAs;   // where the bytes must be, below the folder; none: the write fails
        const char* cause;
    };
    const Case cases[] {
        { "LINK/../relative.wav", "real/relative.wav", nullptr },
        { "ABS/../absolute.wav", "real/absolute.wav", nullptr },
        { "CHAIN/../chain.wav", "real/chain.wav", nullptr },
        { "CHAIN/./../dots.wav", "real/dots.wav", nullptr },
        { "through-link.wav", "real/through.wav", nullptr },
        { "LOOP1/loop.wav", nullptr, "more than 40 links" },
        { "self.wav", nullptr, "more than 40 links" },
    };

    for (const auto& c : cases)
    {
        const auto result = writeText (folder + "/" + c.name, c.name);
        if (c.writtenAs == nullptr)
        {
            EXPECT_TRUE (result.failed()) << c.name;
            EXPECT_TRUE (result.getErrorMessage().contains (c.cause)) << c.name << ": " << result.getErrorMessage();
            continue;
        }

        ASSERT_TRUE (result.wasOk()) << c.name << ": " << result.getErrorMessage();
        EXPECT_EQ (contentOf (folder + "/" + c.writtenAs), c.name);
        EXPECT_EQ (OutputFile::identity (folder + "/" + c.name), OutputFile::identity (folder + "/" + c.writtenAs)) << c.name;
    }

    // Nothing landed where the names read as text would have put it, and no work file stayed.
    EXPECT_EQ (namesIn (temp.folder).joinIntoString (" "), "ABS CHAIN LINK LOOP1 LOOP2 real self.wav through-link.wav");
    EXPECT_EQ (namesIn (temp.folder.getChildFile ("real")).joinIntoString (" "), "absolute.wav chain.wav deep dots.wav relative.wav through.wav");
}

// Linux takes any byte in a name but '/' and zero: the file written is the one of these bytes,
// never one of a name JUCE would have made of them.
TEST (OutputFile, ANameThatIsNotUtf8IsWrittenAsItsBytes)
{
    TemporaryFolder temp;
    const auto folder = bytesOf (temp.folder);
    ASSERT_TRUE (temp.folder.getChildFile ("x").replaceWithText ("keep"));
    ASSERT_TRUE (temp.folder.getChildFile ("caf\t.wav").replaceWithText ("keep"));

    for (const std::string name : { "x\x80y.wav", "caf\xe9.wav", "\xff", "a\xc3(.wav" })
    {
        ASSERT_TRUE (writeText (folder + "/" + name, "new").wasOk()) << name;
        EXPECT_EQ (contentOf (folder + "/" + name), "new") << name;
    }
    EXPECT_EQ (contentOf (folder + "/x"), "keep");
    EXPECT_EQ (contentOf (folder + "/caf\t.wav"), "keep");
    EXPECT_EQ (namesIn (temp.folder).size(), 6);
}

// The work file's name is short whatever the target's: a name of the longest length the file
// system takes leaves room for it.
TEST (OutputFile, ANameOfAnyLegalLengthIsWritten)
{
    TemporaryFolder temp;
    const auto folder = bytesOf (temp.folder);
    const auto limit = (size_t) ::pathconf (folder.c_str(), _PC_NAME_MAX);
    ASSERT_GE (limit, 255u);

    for (const auto length : { (size_t) 241, limit - 1, limit })
    {
        const auto name = std::string (length - 4, 'n') + ".wav";
        const auto result = writeText (folder + "/" + name, "new");
        ASSERT_TRUE (result.wasOk()) << length << ": " << result.getErrorMessage();
        EXPECT_EQ (contentOf (folder + "/" + name), "new");
    }
    EXPECT_EQ (namesIn (temp.folder).size(), 3);

    const auto tooLong = writeText (folder + "/" + std::string (limit + 1, 'n'), "new");
    EXPECT_TRUE (tooLong.getErrorMessage().contains ("File name too long")) << tooLong.getErrorMessage();
    EXPECT_EQ (namesIn (temp.folder).size(), 3);
}

// A folder whose names may only be added to (chattr +a) lets a work file be made but neither
// renamed over the target nor removed again: it is refused before any, and nothing is left there.
TEST (OutputFile, AnAppendOnlyFolderIsRefusedBeforeAnythingIsMadeInIt)
{
    TemporaryFolder temp;
    const auto folder = temp.folder.getChildFile ("append-only");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    ASSERT_TRUE (folder.getChildFile ("output.wav").replaceWithText ("old"));

    const auto fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE (fd, 0);
    int flags = 0;
    const auto set = ::ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags |= FS_APPEND_FL, ::ioctl (fd, FS_IOC_SETFLAGS, &flags) == 0);
    const auto why = errno;
    if (! set)
    {
        ::close (fd);
        GTEST_SKIP() << "this file system or user cannot make a folder append-only (chattr +a needs CAP_LINUX_IMMUTABLE): "
                     << AtomicFile::describeError (why);
    }

    for (const auto* name : { "output.wav", "new.wav" })
    {
        OutputFile output (bytesOf (folder.getChildFile (name)));
        const auto opened = output.open();
        EXPECT_TRUE (opened.failed()) << name;
        EXPECT_TRUE (opened.getErrorMessage().contains ("Operation not permitted (the folder " + folder.getFullPathName() + " is append-only"))
            << opened.getErrorMessage();
    }

    flags &= ~FS_APPEND_FL;
    ::ioctl (fd, FS_IOC_SETFLAGS, &flags);
    ::close (fd);
    EXPECT_EQ (namesIn (folder).joinIntoString (" "), "output.wav");
    EXPECT_EQ (folder.getChildFile ("output.wav").loadFileAsString(), "old");
}
