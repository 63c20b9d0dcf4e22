#include "framework/files/AtomicReplacement.h"

#include "framework/files/LinkFollower.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
/** A hidden name beside the target that nothing has yet. Short whatever the target's name: a long
    name with more added could pass the name limit. */
std::string siblingName (const std::string& folder)
{
    static std::atomic<juce::uint32> counter { 0 };
    return (folder == "/" ? std::string() : folder) + "/.tumbalo-" + std::to_string ((int) ::getpid()) + "-" + std::to_string (counter++) + "-"
           + juce::String::toHexString ((juce::int64) juce::Random::getSystemRandom().nextInt64()).toStdString() + ".tmp";
}

/** Gives a unique hidden name to what make (the name) makes, retrying while the name is taken:
    make returns 0, or the error number. */
int withSiblingName (const std::string& folder, std::string& path, const std::function<int (const std::string&)>& make)
{
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        path = siblingName (folder);
        const auto error = make (path);

        if (error != EEXIST)
        {
            if (error != 0)
                path.clear();
            return error;
        }
    }

    path.clear();
    return EEXIST;
}

/** Links the unnamed file at fd into folder under a hidden name (given in path). Through its
    /proc link, which needs no privilege; by the descriptor itself where /proc is not there. */
int linkUnnamed (int fd, const std::string& folder, std::string& path)
{
    const auto procLink = "/proc/self/fd/" + std::to_string (fd);
    return withSiblingName (folder, path, [&] (const std::string& name)
    {
        if (::linkat (AT_FDCWD, procLink.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return 0;
        if (errno == EEXIST)
            return EEXIST;
        return ::linkat (fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
    });
}

/** Why a folder may refuse what its permission bits allow: its attributes, or the sticky bit for a
    file that is not this user's. */
juce::String folderRemark (const std::string& folder, bool targetIsAnotherUsers)
{
    const auto remark = AtomicReplacement::flagsRemark (AtomicReplacement::inodeFlags (folder), "the folder");
    if (remark.isNotEmpty())
        return " (" + remark + ")";

    struct stat info {};
    if (targetIsAnotherUsers && ::stat (folder.c_str(), &info) == 0 && (info.st_mode & S_ISVTX) != 0)
        return " (the folder is sticky: only the file's owner may replace it)";

    return {};
}
} // namespace

int AtomicReplacement::inodeFlags (const std::string& path)
{
    const auto fd = ::open (path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return 0;

    int flags = 0;
    if (::ioctl (fd, FS_IOC_GETFLAGS, &flags) != 0)
        flags = 0;
    ::close (fd);
    return flags;
}

juce::String AtomicReplacement::flagsRemark (int flags, const juce::String& what)
{
    if ((flags & FS_IMMUTABLE_FL) != 0)
        return what + " is immutable";
    if ((flags & FS_APPEND_FL) != 0)
        return what + " is append-only";
    return {};
}

int AtomicReplacement::probeWrite (const std::string& path)
{
    // Without truncating it, and without waiting for a FIFO's reader.
    const auto probe = ::open (path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (probe < 0)
        return errno;

    ::close (probe);
    return 0;
}

int AtomicReplacement::createWorkFile (const std::string& folder, mode_t mode, std::string& namedPath, int& error)
{
    namedPath.clear();
    // O_TMPFILE: the file has no name until it is linked in whole, so a stop, a crash or a kill
    // leaves nothing behind. File systems without it say so by one of these.
    const auto unnamed = ::open (folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (unnamed >= 0)
        return unnamed;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
    {
        error = errno;
        return -1;
    }

    // In an append-only or immutable folder a named file could never be removed again.
    if (flagsRemark (inodeFlags (folder), {}).isNotEmpty())
    {
        error = EPERM;
        return -1;
    }

    // O_EXCL, so that no other file is ever opened by mistake.
    int fd = -1;
    error = withSiblingName (folder, namedPath, [&] (const std::string& name)
    {
        fd = ::open (name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        return fd >= 0 ? 0 : errno;
    });
    return fd;
}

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
    // that: the rename would need only the folder's permission. Opening it for writing asks the
    // same question a direct write would.
    if (exists)
        if (const auto error = probeWrite (target); error != 0)
        {
            const auto remark = flagsRemark (inodeFlags (target), "the file");
            return fail (Fault::file, describeError (error) + (remark.isEmpty() ? juce::String() : " (" + remark + ": it may not be replaced)"));
        }

    // A folder whose names may only be added to, or not changed at all, would keep the work file
    // for ever: nothing is made there.
    if (const auto remark = flagsRemark (inodeFlags (folder), "the folder"); remark.isNotEmpty())
        return fail (Fault::folder, "its folder " + LinkFollower::quoted (folder) + " does not let the file be replaced there: "
                                        + describeError (EPERM) + " (" + remark + ")",
                     describeError (EPERM));

    // A new file gets the usual bits less the process's umask (open applies it); a replaced one
    // keeps its own, set explicitly below since the umask may have taken some away.
    int error = 0;
    fd = createWorkFile (folder, exists ? (existing.st_mode & 07777) : 0666, workPath, error);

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

juce::Result AtomicReplacement::prepare (juce::uint64 expectedSize)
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

    return juce::Result::ok();
}

juce::Result AtomicReplacement::commit (juce::uint64 expectedSize)
{
    if (auto prepared = prepare (expectedSize); prepared.failed())
        return prepared;

    if (workPath.empty())
    {
        // Linked in only now that it is whole, under a name of its own, then renamed over the
        // target as a named work file is.
        if (const auto error = linkUnnamed (fd, folder, workPath); error != 0)
            return folderFailure (error);
    }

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
