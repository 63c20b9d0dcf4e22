#include "framework/AtomicReplacement.h"

#include "framework/LinkFollower.h"

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
/** A hidden sibling of the target, made with O_EXCL so no other file is ever opened by mistake.
    Short whatever the target's name: a long name with more added could pass the name limit. */
int createSibling (const std::string& folder, mode_t mode, std::string& path, int& error)
{
    static std::atomic<juce::uint32> counter { 0 };

    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto name = ".tumbalo-" + std::to_string ((int) ::getpid()) + "-" + std::to_string (counter++) + "-"
                          + juce::String::toHexString ((juce::int64) juce::Random::getSystemRandom().nextInt64()).toStdString() + ".tmp";
        path = (folder == "/" ? std::string() : folder) + "/" + name;
        const auto fd = ::open (path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);

        if (fd >= 0)
            return fd;

        if (errno != EEXIST)
        {
            error = errno;
            path.clear();
            return -1;
        }
    }

    error = EEXIST;
    path.clear();
    return -1;
}

/** Why a folder may refuse what its permission bits allow: its attributes, or the sticky bit for a
    file that is not this user's. */
juce::String folderRemark (const std::string& folder, bool targetIsAnotherUsers)
{
    juce::String remark;
    const auto fd = ::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);

    if (fd >= 0)
    {
        int flags = 0;

        if (::ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0)
        {
            if ((flags & FS_IMMUTABLE_FL) != 0)
                remark = " (the folder is immutable)";
            else if ((flags & FS_APPEND_FL) != 0)
                remark = " (the folder is append-only)";
        }

        struct stat info {};
        if (remark.isEmpty() && targetIsAnotherUsers && ::fstat (fd, &info) == 0 && (info.st_mode & S_ISVTX) != 0)
            remark = " (the folder is sticky: only the file's owner may replace it)";

        ::close (fd);
    }

    return remark;
}
} // namespace

AtomicReplacement::~AtomicReplacement()
{
    discard();
}

juce::String AtomicReplacement::describeError (int errorNumber)
{
    char buffer[256] {};
    // The GNU form returns the text, which may or may not be the buffer.
    return juce::String (::strerror_r (errorNumber, buffer, sizeof (buffer)));
}

juce::String AtomicReplacement::kindCause (mode_t mode)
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

void AtomicReplacement::discard()
{
    if (fd >= 0)
        ::close (fd);
    fd = -1;

    if (! workPath.empty())
        ::unlink (workPath.c_str());
    workPath.clear();
}

juce::Result AtomicReplacement::fail (Fault what, const juce::String& message, const juce::String& causeAlone)
{
    discard();
    fault = what;
    cause = causeAlone.isEmpty() ? message : causeAlone;
    return juce::Result::fail (message);
}

juce::Result AtomicReplacement::folderFailure (int error)
{
    struct stat existing {};
    const auto anotherUsers = ::lstat (target.c_str(), &existing) == 0 && existing.st_uid != ::geteuid();
    return fail (Fault::folder, "its folder " + LinkFollower::quoted (folder) + " does not let " + (workPath.empty() ? "a file be made" : "the file be replaced")
                                    + " there: " + describeError (error) + folderRemark (folder, anotherUsers),
                 describeError (error));
}

juce::Result AtomicReplacement::begin (const std::string& name)
{
    discard();
    fault = Fault::none;
    cause.clear();
    target = name;
    folder = LinkFollower::folderOf (name);

    if (target.empty())
        return fail (Fault::file, "it has no name");

    struct stat existing {};
    const bool exists = ::lstat (target.c_str(), &existing) == 0;

    if (! exists && errno != ENOENT)
        return fail (Fault::file, describeError (errno));

    if (exists && ! S_ISREG (existing.st_mode))
        return fail (Fault::file, kindCause (existing.st_mode));

    // A file its owner made read-only (or one on a read-only file system) is not replaced behind
    // that: the rename would need only the folder's permission. Opening it for writing, without
    // truncating it, asks the same question a direct write would.
    if (exists)
    {
        const auto probe = ::open (target.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);

        if (probe < 0)
            return fail (Fault::file, describeError (errno));

        ::close (probe);
    }

    // A new file gets the usual bits less the process's umask (open applies it); a replaced one
    // keeps its own, set explicitly below since the umask may have taken some away.
    int error = 0;
    fd = createSibling (folder, exists ? (existing.st_mode & 07777) : 0666, workPath, error);

    if (fd < 0)
        return folderFailure (error);

    if (exists)
    {
        // The replacement is a new file, made by this process: it is the old one's owner's only when
        // this process may give it to them. Otherwise the old file stays, rather than silently
        // changing hands (or being rewritten in place, where a failure half-way would lose it).
        // The user's own file in a group the user is not in (left by "sudo chown -R $USER" of files
        // a root-run host made) stays the user's: its replacement takes the user's group, which the
        // work file already has.
        if ((existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) && ::fchown (fd, existing.st_uid, existing.st_gid) != 0
            && existing.st_uid != ::geteuid())
        {
            return fail (Fault::owner, LinkFollower::quoted (target) + " belongs to another user (user id " + juce::String ((int) existing.st_uid)
                                           + "), and its replacement would be this user's own: it is left as it is"
                                           + folderRemark (folder, true),
                         "it belongs to another user, and its replacement would be this user's own");
        }

        if (::fchmod (fd, existing.st_mode & 07777) != 0)
            return fail (Fault::file, describeError (errno));
    }

    return juce::Result::ok();
}

juce::Result AtomicReplacement::commit (juce::uint64 expectedSize)
{
    if (fd < 0)
        return fail (Fault::file, "it was not begun");

    // Some file systems report a lack of space only when the data reaches the disk.
    if (::fsync (fd) != 0)
        return fail (Fault::file, describeError (errno));

    struct stat written {};
    if (::fstat (fd, &written) != 0)
        return fail (Fault::file, describeError (errno));

    if ((juce::uint64) written.st_size != expectedSize)
        return fail (Fault::file, describeError (ENOSPC));

    const auto closed = ::close (fd);
    fd = -1;

    if (closed != 0)
        return fail (Fault::file, describeError (errno));

    if (::rename (workPath.c_str(), target.c_str()) != 0)
        return folderFailure (errno);

    workPath.clear();

    // The rename itself reaches the disk with the folder; a failure here changes nothing already done.
    if (const auto folderFd = ::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); folderFd >= 0)
    {
        (void) ::fsync (folderFd);
        ::close (folderFd);
    }

    return juce::Result::ok();
}
