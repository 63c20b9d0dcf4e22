#include "framework/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
juce::Result failWith (int errorNumber)
{
    return juce::Result::fail (AtomicFile::describeError (errorNumber));
}

juce::String kindCause (mode_t mode)
{
    if (S_ISDIR (mode))
        return "it is a folder";
    if (S_ISFIFO (mode))
        return "it is a FIFO";
    if (S_ISCHR (mode) || S_ISBLK (mode))
        return "it is a device";
    if (S_ISSOCK (mode))
        return "it is a socket";
    if (S_ISLNK (mode))
        return "it is a symbolic link";
    return S_ISREG (mode) ? juce::String() : juce::String ("it is not a plain file");
}

/** A hidden sibling of target, made with O_EXCL so no other file is ever opened by mistake. */
int createSibling (const juce::File& target, mode_t mode, juce::String& path, int& error)
{
    static std::atomic<juce::uint32> counter { 0 };
    const auto folder = target.getParentDirectory();

    for (int attempt = 0; attempt < 100; ++attempt)
    {
        // Short whatever the target's name: a long name with more added could pass the name limit.
        path = folder.getChildFile (".tumbalo-" + juce::String ((int) ::getpid()) + "-" + juce::String (counter++) + "-"
                                    + juce::String::toHexString ((juce::int64) juce::Random::getSystemRandom().nextInt64()) + ".tmp")
                   .getFullPathName();
        const auto fd = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);

        if (fd >= 0)
            return fd;

        if (errno != EEXIST)
        {
            error = errno;
            return -1;
        }
    }

    error = EEXIST;
    return -1;
}
} // namespace

bool AtomicFile::writeAll (int fd, const void* data, size_t numBytes, int& error)
{
    auto* bytes = static_cast<const char*> (data);

    while (numBytes > 0)
    {
        const auto written = ::write (fd, bytes, numBytes);

        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }

        // A write that takes nothing without an error would loop forever: a full file system says so
        // on the next call, so only a zero is treated as a lack of space here.
        if (written == 0)
        {
            error = ENOSPC;
            return false;
        }

        bytes += written;
        numBytes -= (size_t) written;
    }

    return true;
}

juce::String AtomicFile::describeError (int errorNumber)
{
    char buffer[256] {};
    // The GNU form returns the text, which may or may not be the buffer.
    return juce::String (::strerror_r (errorNumber, buffer, sizeof (buffer)));
}

juce::String AtomicFile::refusalFor (const juce::File& name)
{
    struct stat info {};
    if (::lstat (name.getFullPathName().toRawUTF8(), &info) != 0)
        return {};

    return kindCause (info.st_mode);
}

bool AtomicFile::isReplaceable (const juce::File& target)
{
    // lstat: the name itself, not what a link there names.
    struct stat info {};
    if (::lstat (target.getFullPathName().toRawUTF8(), &info) != 0)
        return errno == ENOENT;

    return S_ISREG (info.st_mode);
}

juce::Result AtomicFile::replace (const juce::File& target, const void* data, size_t numBytes)
{
    if (target == juce::File())
        return juce::Result::fail ("it has no name");

    struct stat existing {};
    const auto targetPath = target.getFullPathName();
    const bool exists = ::lstat (targetPath.toRawUTF8(), &existing) == 0;

    if (! exists && errno != ENOENT)
        return failWith (errno);

    if (exists && ! S_ISREG (existing.st_mode))
        return juce::Result::fail (kindCause (existing.st_mode));

    // A file its owner made read-only (or one on a read-only file system) is not replaced behind
    // that: the rename would need only the folder's permission. Opening it for writing, without
    // truncating it, asks the same question a direct write would.
    if (exists)
    {
        const auto probe = ::open (targetPath.toRawUTF8(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);

        if (probe < 0)
            return failWith (errno);

        ::close (probe);
    }

    // A new file gets the usual bits less the process's umask (open applies it); a replaced one
    // keeps its own, set explicitly below since the umask may have taken some away.
    juce::String tempPath;
    int error = 0;
    const auto fd = createSibling (target, exists ? (existing.st_mode & 07777) : 0666, tempPath, error);

    if (fd < 0)
        return failWith (error);

    const auto abandon = [&] (int cause)
    {
        ::close (fd);
        ::unlink (tempPath.toRawUTF8());
        return failWith (cause);
    };

    if (exists)
    {
        if ((existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()))
            (void) ::fchown (fd, existing.st_uid, existing.st_gid);   // only where this process may

        if (::fchmod (fd, existing.st_mode & 07777) != 0)
            return abandon (errno);
    }

    if (! writeAll (fd, data, numBytes, error))
        return abandon (error);

    // Some file systems report a lack of space only when the data reaches the disk.
    if (::fsync (fd) != 0)
        return abandon (errno);

    struct stat written {};
    if (::fstat (fd, &written) != 0)
        return abandon (errno);

    if (written.st_size != (off_t) numBytes)
        return abandon (ENOSPC);

    if (::close (fd) != 0)
    {
        const auto cause = errno;
        ::unlink (tempPath.toRawUTF8());
        return failWith (cause);
    }

    if (::rename (tempPath.toRawUTF8(), targetPath.toRawUTF8()) != 0)
    {
        const auto cause = errno;
        ::unlink (tempPath.toRawUTF8());
        return failWith (cause);
    }

    // The rename itself reaches the disk with the folder; a failure here changes nothing already done.
    if (const auto folder = ::open (target.getParentDirectory().getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); folder >= 0)
    {
        (void) ::fsync (folder);
        ::close (folder);
    }

    return juce::Result::ok();
}

bool AtomicFile::replaceWithData (const juce::File& target, const void* data, size_t numBytes)
{
    return replace (target, data, numBytes).wasOk();
}

bool AtomicFile::replaceWithText (const juce::File& target, const juce::String& text, const char* lineFeed)
{
    juce::MemoryOutputStream bytes;
    bytes.writeText (text, false, false, lineFeed);
    return replaceWithData (target, bytes.getData(), bytes.getDataSize());
}
