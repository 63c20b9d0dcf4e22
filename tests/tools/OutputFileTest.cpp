#include <gtest/gtest.h>

#include "TestSupport.h"
#include "tools/render/CheckedFileStream.h"
#include "tools/render/OutputFile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    const auto result = OutputFile::write (juce::File ("/dev/full"), [] (juce::OutputStream& stream) { return stream.writeRepeatedByte (0, 1000); });
    ASSERT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("Cannot write /dev/full: No space left on device")) << result.getErrorMessage();
}

TEST (OutputFile, AWorkFileNeverCommittedIsRemoved)
{
    TemporaryFolder temp;
    const auto target = temp.folder.getChildFile ("output.bin");
    ASSERT_TRUE (target.replaceWithText ("old"));
    {
        OutputFile output (target);
        ASSERT_TRUE (output.open().wasOk());
        auto stream = output.createStream();
        ASSERT_NE (stream, nullptr);
        EXPECT_TRUE (stream->writeRepeatedByte (1, 5000));
        EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFiles), 2);
    }
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFiles), 1);
    EXPECT_EQ (target.loadFileAsString(), "old");
}

TEST (OutputFile, NamesOfOneFileShareAnIdentityAndADeviceHasNone)
{
    TemporaryFolder temp;
    const auto file = temp.folder.getChildFile ("a.wav");
    ASSERT_TRUE (file.createSymbolicLink (temp.folder.getChildFile ("link.wav"), false));   // dangling: names a file to come
    ASSERT_TRUE (temp.folder.getChildFile ("sub").createDirectory().wasOk());

    EXPECT_FALSE (OutputFile::identity (file).isEmpty());
    EXPECT_EQ (OutputFile::identity (temp.folder.getChildFile ("link.wav")), OutputFile::identity (file));
    EXPECT_EQ (OutputFile::identity (temp.folder.getChildFile ("sub/../a.wav")), OutputFile::identity (file));
    EXPECT_NE (OutputFile::identity (temp.folder.getChildFile ("b.wav")), OutputFile::identity (file));
    EXPECT_TRUE (OutputFile::identity (juce::File ("/dev/null")).isEmpty());
}
