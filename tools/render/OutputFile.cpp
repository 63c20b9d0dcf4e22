#include "OutputFile.h"

#include "PathText.h"
#include "WorkFiles.h"

#include "framework/AtomicFile.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace
{
// As many links in a row as the kernel follows before it gives up (ELOOP).
constexpr int maximumLinks = 40;

// How often a FIFO without a reader is tried again while open() waits for one.
constexpr int readerPollMs = 20;

// The effective capability that lets a process replace another user's file in a sticky folder.
constexpr int capabilityFowner = 3;

int openAsItIs (const std::string& path, int flags)
{
    int fd = -1;
    do
        fd = ::open (path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | flags);
    while (fd < 0 && errno == EINTR);
    return fd;
}

/** The folder part and the last part of a path, as the kernel splits it: "a/b" is "a" and "b",
    "b" is "." and "b", "/b" is "/" and "b", "a/" is "a" and "" (a folder's name). */
void split (const std::string& path, std::string& folder, std::string& name)
{
    const auto slash = path.rfind ('/');
    if (slash == std::string::npos)
    {
        folder = ".";
        name = path;
        return;
    }

    folder = slash == 0 ? std::string ("/") : path.substr (0, slash);
    name = path.substr (slash + 1);
}

bool readLinkAt (int folderFd, const std::string& name, std::string& text)
{
    text.assign (PATH_MAX, '\0');
    const auto length = ::readlinkat (folderFd, name.c_str(), text.data(), text.size());
    if (length < 0)
        return false;
    text.resize ((size_t) length);
    return true;
}

bool hasEffectiveCapability (int capability)
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind ("CapEff:", 0) == 0)
            return ((std::strtoull (line.c_str() + 7, nullptr, 16) >> capability) & 1) != 0;
    return ::geteuid() == 0;
}

/** The file-system flags (chattr) of the folder open at folderFd; 0 where it has none or keeps
    them to itself. */
int folderFlags (int folderFd)
{
    const auto fd = ::openat (folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return 0;
    int flags = 0;
    if (::ioctl (fd, FS_IOC_GETFLAGS, &flags) != 0)
        flags = 0;
    ::close (fd);
    return flags;
}

/** Checks that a file can be made in the folder, leaving nothing there: the file is made without
    a name where the file system can, else made and removed. 0, or the errno of the failure. */
int tryCreatingIn (int folderFd)
{
    const auto fd = ::openat (folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0)
    {
        ::close (fd);
        return 0;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return errno;

    std::string name;
    const auto named = WorkFiles::create (folderFd, 0600, name);
    if (named < 0)
        return errno;
    ::close (named);
    return WorkFiles::remove (folderFd, name) ? 0 : errno;
}

bool isUnsupported (int error)
{
    return error == EOPNOTSUPP || error == ENOSYS;
}
} // namespace

OutputFile::Place::Place (Place&& other) noexcept
    : plain (other.plain), folderFd (std::exchange (other.folderFd, -1)), name (std::move (other.name)), exists (other.exists),
      info (other.info)
{
}

OutputFile::Place& OutputFile::Place::operator= (Place&& other) noexcept
{
    if (this != &other)
    {
        if (folderFd >= 0)
            ::close (folderFd);
        plain = other.plain;
        folderFd = std::exchange (other.folderFd, -1);
        name = std::move (other.name);
        exists = other.exists;
        info = other.info;
    }
    return *this;
}

OutputFile::Place::~Place()
{
    if (folderFd >= 0)
        ::close (folderFd);
}

OutputFile::OutputFile (std::string file) : target (std::move (file))
{
}

OutputFile::~OutputFile()
{
    discardWork();
    if (stagingFd >= 0)
        ::close (stagingFd);
    if (targetFd >= 0)
        ::close (targetFd);
}

juce::Result OutputFile::locate (const std::string& path, Place& place)
{
    place = Place();
    if (path.empty())
        return juce::Result::fail ("it has no name");

    // The kernel's own view first, through every link (magic ones such as /dev/stdout included):
    // anything but a plain file is written into as it is, never replaced.
    struct stat followed {};
    const auto known = ::stat (path.c_str(), &followed) == 0;
    if (known && S_ISDIR (followed.st_mode))
        return juce::Result::fail ("it is a folder");
    if (known && ! S_ISREG (followed.st_mode))
    {
        place.plain = false;
        place.exists = true;
        place.info = followed;
        return juce::Result::ok();
    }

    // A plain file, or nothing yet: the links are followed by hand, so that a dangling one leads to
    // the name it gives, where the file is then made. Each hop is taken from the folder that
    // really holds the link, opened by the kernel: a ".." goes up from where a link led, as every
    // other program reads it, never from the text before it.
    std::string folder, name;
    split (path, folder, name);
    int from = AT_FDCWD;
    for (int links = 0;; ++links)
    {
        const auto next = ::openat (from, folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        const auto error = errno;
        if (place.folderFd >= 0)
            ::close (place.folderFd);
        place.folderFd = next;
        if (next < 0)
            return juce::Result::fail ("its folder " + PathText::show (folder) + " cannot be reached: " + AtomicFile::describeError (error));
        from = next;

        if (name.empty() || name == "." || name == "..")
            return juce::Result::fail ("it is a folder");

        struct stat info {};
        if (::fstatat (from, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        {
            if (errno != ENOENT)
                return juce::Result::fail (AtomicFile::describeError (errno));
            break;
        }

        if (S_ISDIR (info.st_mode))
            return juce::Result::fail ("it is a folder");

        if (! S_ISLNK (info.st_mode))
        {
            place.exists = true;
            place.info = info;
            break;
        }

        if (links == maximumLinks)
            return juce::Result::fail ("it is a chain of more than " + juce::String (maximumLinks) + " links (a loop?)");

        std::string text;
        if (! readLinkAt (from, name, text))
            return juce::Result::fail ("its link " + PathText::show (name) + " cannot be read: " + AtomicFile::describeError (errno));
        if (text.empty())
            return juce::Result::fail ("it is an empty symbolic link");

        split (text, folder, name);
    }

    // What the kernel found and what the hand found must be one file; a link that only the kernel
    // follows (a /proc one to a removed file, say) names no file that could be replaced.
    if (known && (! place.exists || place.info.st_dev != followed.st_dev || place.info.st_ino != followed.st_ino))
        return juce::Result::fail ("it leads through a link that names no file by its path");

    place.name = name;
    return juce::Result::ok();
}

std::string OutputFile::identity (const std::string& path)
{
    Place place;
    if (locate (path, place).failed())
        return {};

    if (place.exists)
    {
        if (S_ISCHR (place.info.st_mode))
            return {};
        return std::to_string ((unsigned long long) place.info.st_dev) + ":" + std::to_string ((unsigned long long) place.info.st_ino);
    }

    struct stat folder {};
    if (::fstat (place.folderFd, &folder) != 0)
        return {};
    return std::to_string ((unsigned long long) folder.st_dev) + ":" + std::to_string ((unsigned long long) folder.st_ino) + "/" + place.name;
}

bool OutputFile::isOpenAt (const std::string& path, int fd)
{
    struct stat open {}, named {};
    return ::fstat (fd, &open) == 0 && ::stat (path.c_str(), &named) == 0 && open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

juce::String OutputFile::folderText() const
{
    std::string real (PATH_MAX, '\0');
    const auto link = "/proc/self/fd/" + std::to_string (place.folderFd);
    const auto length = ::readlink (link.c_str(), real.data(), real.size());
    if (length <= 0)
        return "of " + PathText::show (target);
    real.resize ((size_t) length);
    return PathText::show (real);
}

juce::Result OutputFile::fail (const juce::String& reason)
{
    failure = "Cannot write " + PathText::show (target) + ": " + reason;
    return juce::Result::fail (failure);
}

juce::Result OutputFile::failWithErrno (int error)
{
    return fail (AtomicFile::describeError (error));
}

juce::String OutputFile::stagingReason (int error) const
{
    return "the temporary folder " + PathText::show (stagingFolder) + (std::getenv ("TMPDIR") != nullptr ? " ($TMPDIR)" : "")
           + ", where the output waits before it goes there, failed: " + AtomicFile::describeError (error);
}

juce::Result OutputFile::failInStaging (int error)
{
    return fail (stagingReason (error));
}

juce::Result OutputFile::getStatus() const
{
    if (failure.isNotEmpty())
        return juce::Result::fail (failure);
    if (record.error != 0)
        return juce::Result::fail ("Cannot write " + PathText::show (target) + ": "
                                   + (place.plain ? AtomicFile::describeError (record.error) : stagingReason (record.error)));
    return juce::Result::ok();
}

juce::Result OutputFile::checkReplaceable()
{
    // An existing file the tool may not write is the user's to keep, although its folder would let
    // the tool replace it. Tried for real rather than read off the permission bits: a read-only
    // file system, an access list or a root without its power to override them answers as it will.
    if (place.exists)
    {
        const auto fd = ::openat (place.folderFd, place.name.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return fail (AtomicFile::describeError (errno) + " (the file may not be written; it is left as it is)");
        ::close (fd);
    }

    // What the rename at the end will meet, found now: the kernel lets only the file's owner, the
    // folder's owner or a process with CAP_FOWNER replace a file in a sticky folder, and no one
    // remove or replace a name in an append-only one (where a work file could not even be removed).
    struct stat folder {};
    if (::fstat (place.folderFd, &folder) != 0)
        return failWithErrno (errno);

    if (place.exists && (folder.st_mode & S_ISVTX) != 0 && place.info.st_uid != ::geteuid() && folder.st_uid != ::geteuid()
        && ! hasEffectiveCapability (capabilityFowner))
        return fail (AtomicFile::describeError (EPERM) + " (the folder " + folderText()
                     + " is sticky and the file belongs to another user: only its owner may replace it; it is left as it is)");

    const auto flags = folderFlags (place.folderFd);
    if ((flags & FS_APPEND_FL) != 0)
        return fail (AtomicFile::describeError (EPERM) + " (the folder " + folderText()
                     + " is append-only: no file in it may be replaced or renamed)");
    if ((flags & FS_IMMUTABLE_FL) != 0)
        return fail (AtomicFile::describeError (EPERM) + " (the folder " + folderText() + " is immutable: nothing in it may change)");

    if (const auto error = tryCreatingIn (place.folderFd); error != 0)
        return failWithErrno (error);

    return juce::Result::ok();
}

juce::Result OutputFile::openStaging()
{
    // A FIFO or a device cannot be written twice, and a WAV writer completes its header at the end:
    // the output is made whole in a file of its own first. That file has no name (O_TMPFILE), so
    // that no stop and no failure leaves it behind; where the file system cannot do that, it is
    // made and removed at once, the descriptor kept.
    const auto* const fromEnvironment = std::getenv ("TMPDIR");
    stagingFolder = fromEnvironment != nullptr && *fromEnvironment != 0 ? std::string (fromEnvironment) : std::string ("/tmp");

    stagingFd = ::open (stagingFolder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (stagingFd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL))
    {
        const auto folderFd = ::open (stagingFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folderFd < 0)
            return failInStaging (errno);

        const auto flags = folderFlags (folderFd);
        std::string name;
        if ((flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0)
            errno = EPERM;
        else if (stagingFd = WorkFiles::create (folderFd, 0600, name); stagingFd >= 0 && ! WorkFiles::remove (folderFd, name))
        {
            ::close (stagingFd);
            stagingFd = -1;
        }
        const auto error = errno;
        ::close (folderFd);
        errno = error;
    }
    if (stagingFd < 0)
        return failInStaging (errno);

    // The room the output needs, taken now: a full temporary folder is found before the render.
    // Kept beyond the file's end, so that the file's size is still what is written.
    if (expectedSize > 0 && ::fallocate (stagingFd, FALLOC_FL_KEEP_SIZE, 0, (off_t) expectedSize) != 0 && ! isUnsupported (errno))
        return failInStaging (errno);

    return juce::Result::ok();
}

juce::Result OutputFile::open (double readerWaitSeconds)
{
    if (opened)
        return juce::Result::ok();

    if (const auto located = locate (target, place); located.failed())
        return fail (located.getErrorMessage());

    if (place.plain)
    {
        if (auto checked = checkReplaceable(); checked.failed())
            return checked;
        opened = true;
        return juce::Result::ok();
    }

    // Its work file first: a FIFO's reader is not kept waiting for a render that could not be kept.
    if (auto staged = openStaging(); staged.failed())
        return staged;

    // Opened now, before anything is rendered: a FIFO without a reader would otherwise hold the
    // finished output forever. Never created (it exists; if it went meanwhile, nothing takes its
    // place) and never truncated.
    const auto fifo = S_ISFIFO (place.info.st_mode);
    const auto giveUpAt = std::chrono::steady_clock::now()
                          + std::chrono::milliseconds ((juce::int64) std::llround (juce::jmax (0.0, readerWaitSeconds) * 1000.0));
    for (;;)
    {
        // Without a reader, a FIFO opened without blocking says so (ENXIO) instead of waiting.
        targetFd = openAsItIs (target, fifo ? O_NONBLOCK : 0);
        if (targetFd >= 0 || ! fifo || errno != ENXIO)
            break;
        if (std::chrono::steady_clock::now() >= giveUpAt)
            return fail ("no program opened the FIFO for reading within " + juce::String (readerWaitSeconds) + " s (--reader-wait)");
        std::this_thread::sleep_for (std::chrono::milliseconds (readerPollMs));
    }

    if (targetFd < 0)
        return failWithErrno (errno);

    // The writes wait for a slow reader, as a FIFO's writer does.
    if (fifo)
        ::fcntl (targetFd, F_SETFL, ::fcntl (targetFd, F_GETFL) & ~O_NONBLOCK);

    opened = true;
    return juce::Result::ok();
}

std::unique_ptr<juce::OutputStream> OutputFile::createStream()
{
    if (! opened && open().failed())
        return nullptr;

    discardWork();
    record = {};
    failure = {};

    if (place.plain)
    {
        // The plain file's work file is its hidden sibling, so that the rename stays in one folder.
        workFd = WorkFiles::create (place.folderFd, 0666, workName);
        if (workFd < 0)
        {
            failWithErrno (errno);
            return nullptr;
        }
    }
    else
    {
        // Emptied only for another try: a truncation would give back the room open() reserved.
        struct stat info {};
        if (::fstat (stagingFd, &info) != 0 || (info.st_size > 0 && ::ftruncate (stagingFd, 0) != 0) || ::lseek (stagingFd, 0, SEEK_SET) != 0)
        {
            failInStaging (errno);
            return nullptr;
        }
        workFd = stagingFd;
    }

    return std::make_unique<CheckedFileStream> (workFd, record);
}

void OutputFile::discardWork()
{
    // A staging file is kept for another try and closed with this; it has no name to remove.
    if (place.plain && workFd >= 0)
        ::close (workFd);
    workFd = -1;

    if (! workName.empty())
        WorkFiles::remove (place.folderFd, workName);
    workName.clear();
}

juce::Result OutputFile::commit()
{
    const auto failAndDiscard = [this] (int error)
    {
        if (place.plain)
            failWithErrno (error);
        else
            failInStaging (error);
        discardWork();
        return juce::Result::fail (failure);
    };

    if (failure.isNotEmpty())
    {
        discardWork();
        return juce::Result::fail (failure);
    }
    if (workFd < 0)
        return fail ("nothing was written");
    if (record.error != 0)
        return failAndDiscard (record.error);

    // On the disk before it takes the target's place: a full disk or an I/O error that the writes
    // did not report yet shows here, while the old file is still whole.
    if (::fsync (workFd) != 0)
        return failAndDiscard (errno);

    struct stat info {};
    if (::fstat (workFd, &info) != 0)
        return failAndDiscard (errno);
    if ((juce::int64) info.st_size != record.end)
    {
        discardWork();
        return fail ("only " + juce::String ((juce::int64) info.st_size) + " of " + juce::String (record.end) + " bytes reached the disk");
    }

    if (! place.plain)
        return copyIntoTarget();

    // The file that is there now keeps its permission bits; a new one has the umask's.
    struct stat old {};
    if (::fstatat (place.folderFd, place.name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG (old.st_mode)
        && ::fchmod (workFd, old.st_mode & 07777) != 0)
    {
        const auto error = errno;
        discardWork();
        return fail ("cannot give it the old file's permissions: " + AtomicFile::describeError (error));
    }

    const auto closed = ::close (workFd);
    workFd = -1;
    if (closed != 0)
        return failAndDiscard (errno);

    if (! WorkFiles::renameOver (place.folderFd, workName, place.name))
        return failAndDiscard (errno);
    workName.clear();

    // The rename reaches the disk with its folder; the new file is whole either way.
    if (const auto folder = ::openat (place.folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); folder >= 0)
    {
        ::fsync (folder);
        ::close (folder);
    }

    return juce::Result::ok();
}

juce::Result OutputFile::copyIntoTarget()
{
    int error = 0;
    bool fromStaging = false;
    bool ok = ::lseek (stagingFd, 0, SEEK_SET) == 0;
    if (! ok)
    {
        error = errno;
        fromStaging = true;
    }

    char buffer[65536];
    while (ok)
    {
        const auto got = ::read (stagingFd, buffer, sizeof (buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got == 0)
            break;
        if (got < 0)
        {
            ok = false;
            error = errno;
            fromStaging = true;
            break;
        }
        ok = AtomicFile::writeAll (targetFd, buffer, (size_t) got, error);
    }

    const auto closed = ::close (targetFd) == 0;
    if (! closed && ok)
        error = errno;
    targetFd = -1;
    workFd = -1;

    if (! ok || ! closed)
        return fromStaging ? failInStaging (error) : failWithErrno (error);

    return juce::Result::ok();
}

juce::Result OutputFile::write (const std::function<bool (juce::OutputStream&)>& writeAll)
{
    auto stream = createStream();
    if (stream == nullptr)
        return getStatus();

    const auto made = writeAll (*stream);
    stream.reset();

    if (! made && record.error == 0)
    {
        discardWork();
        return fail ("the data could not be made");
    }

    return commit();
}

juce::Result OutputFile::write (const std::string& path, const std::function<bool (juce::OutputStream&)>& writeAll)
{
    OutputFile output (path);
    if (auto opened = output.open(); opened.failed())
        return opened;

    return output.write (writeAll);
}
