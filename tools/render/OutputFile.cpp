#include "OutputFile.h"

#include "WorkFiles.h"

#include "framework/files/AtomicFile.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <linux/fs.h>
#include <unistd.h>

namespace
{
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

bool hasEffectiveCapability (int capability)
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind ("CapEff:", 0) == 0)
            return ((std::strtoull (line.c_str() + 7, nullptr, 16) >> capability) & 1) != 0;
    return ::geteuid() == 0;
}

std::string nameOf (const std::string& path)
{
    return path.substr (path.rfind ('/') + 1);
}

bool isUnsupported (int error)
{
    return error == EOPNOTSUPP || error == ENOSYS;
}
} // namespace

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

juce::Result OutputFile::locate (const std::string& path, LinkFollower::Place& found, bool& isPlain)
{
    found = LinkFollower::follow (path);
    if (! found.ok())
        return juce::Result::fail (found.cause);
    if (found.exists && S_ISDIR (found.mode))
        return juce::Result::fail ("it is a folder");

    // Anything but a plain file is written into as it is, never replaced.
    isPlain = ! found.exists || S_ISREG (found.mode);
    return juce::Result::ok();
}

std::string OutputFile::identity (const std::string& path)
{
    LinkFollower::Place found;
    bool isPlain = true;
    if (locate (path, found, isPlain).failed())
        return {};

    const auto idOf = [] (const struct stat& info)
    { return std::to_string ((unsigned long long) info.st_dev) + ":" + std::to_string ((unsigned long long) info.st_ino); };

    // stat, not lstat: a magic link's place is the name given, and what it leads to is the file.
    struct stat info {};
    if (found.exists)
        return ::stat (found.path.c_str(), &info) != 0 || S_ISCHR (info.st_mode) ? std::string() : idOf (info);

    return ::stat (LinkFollower::folderOf (found.path).c_str(), &info) != 0 ? std::string() : idOf (info) + "/" + nameOf (found.path);
}

bool OutputFile::isOpenAt (const std::string& path, int fd)
{
    struct stat open {}, named {};
    return ::fstat (fd, &open) == 0 && ::stat (path.c_str(), &named) == 0 && open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

juce::Result OutputFile::fail (const juce::String& reason)
{
    failure = "Cannot write " + LinkFollower::printable (target) + ": " + reason;
    return juce::Result::fail (failure);
}

juce::Result OutputFile::failWithErrno (int error)
{
    return fail (AtomicFile::describeError (error));
}

juce::String OutputFile::stagingReason (int error) const
{
    return "the temporary folder " + LinkFollower::printable (stagingFolder) + (std::getenv ("TMPDIR") != nullptr ? " ($TMPDIR)" : "")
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
        return juce::Result::fail ("Cannot write " + LinkFollower::printable (target) + ": "
                                   + (plain ? AtomicFile::describeError (record.error) : stagingReason (record.error)));
    return juce::Result::ok();
}

juce::Result OutputFile::checkReplaceable()
{
    // What the rename at the end would meet, found before anything is made: the kernel lets only
    // the file's owner, the folder's owner or a process with CAP_FOWNER replace a file in a sticky
    // folder, and no one remove or rename a name in an append-only one (where even a work file
    // made there could not be removed again).
    const auto folder = LinkFollower::folderOf (place.path);
    const auto folderText = LinkFollower::printable (folder);
    const auto flags = AtomicReplacement::inodeFlags (folder);
    if ((flags & FS_APPEND_FL) != 0)
        return fail (AtomicFile::describeError (EPERM) + " (the folder " + folderText + " is append-only: no file in it may be replaced or renamed)");
    if ((flags & FS_IMMUTABLE_FL) != 0)
        return fail (AtomicFile::describeError (EPERM) + " (the folder " + folderText + " is immutable: nothing in it may change)");

    struct stat folderInfo {}, fileInfo {};
    if (place.exists && ::stat (folder.c_str(), &folderInfo) == 0 && ::lstat (place.path.c_str(), &fileInfo) == 0
        && (folderInfo.st_mode & S_ISVTX) != 0 && fileInfo.st_uid != ::geteuid() && folderInfo.st_uid != ::geteuid()
        && ! hasEffectiveCapability (capabilityFowner))
        return fail (AtomicFile::describeError (EPERM) + " (the folder " + folderText
                     + " is sticky and the file belongs to another user: only its owner may replace it; it is left as it is)");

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

    int error = 0;
    std::string named;
    stagingFd = AtomicReplacement::createWorkFile (stagingFolder, 0600, named, error);
    if (stagingFd >= 0 && ! named.empty() && ::unlink (named.c_str()) != 0)
    {
        error = errno;
        ::close (stagingFd);
        stagingFd = -1;
    }
    if (stagingFd < 0)
        return failInStaging (error);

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

    if (const auto located = locate (target, place, plain); located.failed())
        return fail (located.getErrorMessage());

    if (plain)
    {
        if (auto checked = checkReplaceable(); checked.failed())
            return checked;

        // Begun now: its checks (an existing file the tool may not write, or whose owner it could
        // not keep; a folder that takes no new file) are answered for real, before the render.
        if (auto begun = WorkFiles::begin (replacement, place.path); begun.failed())
            return fail (begun.getErrorMessage());

        opened = true;
        return juce::Result::ok();
    }

    // Its work file first: a FIFO's reader is not kept waiting for a render that could not be kept.
    if (auto staged = openStaging(); staged.failed())
        return staged;

    // Opened now, before anything is rendered: a FIFO without a reader would otherwise hold the
    // finished output forever. Never created (it exists; if it went meanwhile, nothing takes its
    // place) and never truncated.
    const auto fifo = S_ISFIFO (place.mode);
    const auto giveUpAt = std::chrono::steady_clock::now()
                          + std::chrono::milliseconds ((juce::int64) std::llround (juce::jmax (0.0, readerWaitSeconds) * 1000.0));
    for (;;)
    {
        // Without a reader, a FIFO opened without blocking says so (ENXIO) instead of waiting.
        targetFd = openAsItIs (place.path, fifo ? O_NONBLOCK : 0);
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

    record = {};
    failure = {};
    pending = false;

    if (plain)
    {
        // A work file already written into (or committed) gives way to a new one.
        if (replacement.getFd() < 0 || ::lseek (replacement.getFd(), 0, SEEK_END) != 0)
            if (auto begun = WorkFiles::begin (replacement, place.path); begun.failed())
            {
                fail (begun.getErrorMessage());
                return nullptr;
            }
        workFd = replacement.getFd();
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
    if (plain)
        WorkFiles::discard (replacement);
    workFd = -1;
}

juce::Result OutputFile::commit()
{
    if (failure.isNotEmpty())
    {
        discardWork();
        return juce::Result::fail (failure);
    }
    if (workFd < 0)
        return fail ("nothing was written");
    if (record.error != 0)
    {
        const auto status = getStatus();
        discardWork();
        failure = status.getErrorMessage();
        return status;
    }

    // Whole on the disk before it goes anywhere: a full disk or an I/O error that the writes did
    // not report yet shows here, before the target, a FIFO's reader or a device gets any of it.
    if (plain)
    {
        if (auto prepared = WorkFiles::prepare (replacement, (juce::uint64) record.end); prepared.failed())
        {
            workFd = -1;
            return fail (prepared.getErrorMessage());
        }
    }
    else
    {
        struct stat info {};
        if (::fsync (stagingFd) != 0 || ::fstat (stagingFd, &info) != 0)
            return failInStaging (errno);
        if ((juce::int64) info.st_size != record.end)
            return failInStaging (ENOSPC);
    }

    pending = true;
    return heldBack ? juce::Result::ok() : deliver();
}

juce::Result OutputFile::deliver()
{
    if (! pending)
        return juce::Result::ok();
    pending = false;

    if (plain)
    {
        workFd = -1;
        if (auto committed = WorkFiles::commit (replacement, (juce::uint64) record.end); committed.failed())
            return fail (committed.getErrorMessage());
    }
    else if (auto copied = copyIntoTarget(); copied.failed())
    {
        return copied;
    }

    delivered = true;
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
