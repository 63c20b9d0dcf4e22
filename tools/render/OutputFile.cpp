#include "OutputFile.h"

#include "WorkFiles.h"

#include "framework/AtomicFile.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// As many links in a row as the kernel follows before it gives up (ELOOP).
constexpr int maximumLinks = 40;

// How often a FIFO without a reader is tried again while open() waits for one.
constexpr int readerPollMs = 20;

int openAsItIs (const juce::File& file, int flags)
{
    int fd = -1;
    do
        fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_NOCTTY | O_CLOEXEC | flags);
    while (fd < 0 && errno == EINTR);
    return fd;
}
} // namespace

OutputFile::OutputFile (const juce::File& file) : target (file)
{
}

OutputFile::~OutputFile()
{
    discardWork();
    if (targetFd >= 0)
        ::close (targetFd);
}

juce::File OutputFile::resolve (const juce::File& file, bool& isPlainFile, juce::String& error)
{
    isPlainFile = true;
    const auto path = file.getFullPathName().toStdString();

    // The kernel's own view first, through every link (magic ones such as /dev/stdout included):
    // anything but a plain file is written into as it is, never replaced.
    struct stat info {};
    if (::stat (path.c_str(), &info) == 0)
    {
        if (S_ISDIR (info.st_mode))
        {
            error = file.getFullPathName() + " is a folder";
            return {};
        }

        if (! S_ISREG (info.st_mode))
        {
            isPlainFile = false;
            return file;
        }
    }

    // A plain file, or nothing yet: the links are followed by hand, so that a dangling one leads to
    // the name it gives, where the file is then made.
    auto current = path;
    for (int links = 0;; ++links)
    {
        struct stat linkInfo {};
        if (::lstat (current.c_str(), &linkInfo) != 0 || ! S_ISLNK (linkInfo.st_mode))
            break;

        if (links == maximumLinks)
        {
            error = file.getFullPathName() + " is a chain of more than " + juce::String (maximumLinks) + " links (a loop?)";
            return {};
        }

        std::string next (PATH_MAX, '\0');
        const auto length = ::readlink (current.c_str(), next.data(), next.size());
        if (length <= 0)
        {
            error = "cannot read the link " + juce::String (current) + ": " + AtomicFile::describeError (errno);
            return {};
        }
        next.resize ((size_t) length);

        // A relative link is read from the folder that holds it.
        current = next.front() == '/' ? next : current.substr (0, current.rfind ('/') + 1) + next;
    }

    const auto slash = current.rfind ('/');
    const auto folder = slash == 0 ? std::string ("/") : current.substr (0, slash);
    const auto name = current.substr (slash + 1);
    if (name.empty() || name == "." || name == "..")
    {
        error = juce::String (current) + " is a folder";
        return {};
    }

    char realFolder[PATH_MAX];
    if (::realpath (folder.c_str(), realFolder) == nullptr)
    {
        error = "the folder " + juce::String (folder) + " cannot be reached: " + AtomicFile::describeError (errno);
        return {};
    }

    const auto resolved = juce::File (juce::File::addTrailingSeparator (juce::String::fromUTF8 (realFolder)) + juce::String (name));
    if (resolved.isDirectory())
    {
        error = resolved.getFullPathName() + " is a folder";
        return {};
    }

    return resolved;
}

juce::String OutputFile::identity (const juce::File& file)
{
    bool isPlainFile = true;
    juce::String error;
    const auto found = resolve (file, isPlainFile, error);
    if (found == juce::File())
        return {};
    if (isPlainFile)
        return "file " + found.getFullPathName();

    struct stat info {};
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0 || S_ISCHR (info.st_mode))
        return {};
    return "node " + juce::String ((juce::uint64) info.st_dev) + ":" + juce::String ((juce::uint64) info.st_ino);
}

juce::Result OutputFile::fail (const juce::String& reason)
{
    failure = "Cannot write " + target.getFullPathName() + ": " + reason;
    return juce::Result::fail (failure);
}

juce::Result OutputFile::failWithErrno (int error)
{
    return fail (AtomicFile::describeError (error));
}

juce::Result OutputFile::getStatus() const
{
    if (failure.isNotEmpty())
        return juce::Result::fail (failure);
    if (record.error != 0)
        return juce::Result::fail ("Cannot write " + target.getFullPathName() + ": " + AtomicFile::describeError (record.error));
    return juce::Result::ok();
}

juce::Result OutputFile::open (double readerWaitSeconds)
{
    if (opened)
        return juce::Result::ok();

    juce::String error;
    resolved = resolve (target, plain, error);
    if (resolved == juce::File())
        return fail (error);

    if (plain)
    {
        // Tried for real rather than read off the permission bits: a read-only file system, an
        // access list or a root without its power to override them answers as it will later.
        juce::File probe;
        const auto probeFd = WorkFiles::create (resolved.getParentDirectory(), resolved.getFileName(), 0600, probe);
        if (probeFd < 0)
            return failWithErrno (errno);
        ::close (probeFd);
        WorkFiles::remove (probe);

        // An existing file the tool may not write is the user's to keep, although its folder
        // would let the tool replace it.
        if (resolved.existsAsFile())
        {
            const auto fd = openAsItIs (resolved, O_NONBLOCK);
            if (fd < 0)
                return fail (AtomicFile::describeError (errno) + " (the file may not be written; it is left as it is)");
            ::close (fd);
        }
    }
    else
    {
        // Opened now, before anything is rendered: a FIFO without a reader would otherwise hold the
        // finished output forever. Never created (it exists; if it went meanwhile, nothing takes its
        // place) and never truncated.
        struct stat info {};
        const auto fifo = ::stat (target.getFullPathName().toRawUTF8(), &info) == 0 && S_ISFIFO (info.st_mode);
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
    }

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

    // A plain file's work file is its hidden sibling, so that the rename stays in one file system;
    // a device's or a FIFO's lives in the temporary folder, since its own folder (/dev) is no place
    // for files.
    workFd = plain ? WorkFiles::create (resolved.getParentDirectory(), resolved.getFileName(), 0666, workFile)
                   : WorkFiles::create (juce::File::getSpecialLocation (juce::File::tempDirectory), "tumbalo-render-" + target.getFileName(),
                                        0600, workFile);
    if (workFd < 0)
    {
        failWithErrno (errno);
        return nullptr;
    }

    return std::make_unique<CheckedFileStream> (workFd, record);
}

void OutputFile::discardWork()
{
    if (workFd >= 0)
        ::close (workFd);
    workFd = -1;

    if (workFile != juce::File())
        WorkFiles::remove (workFile);
    workFile = juce::File();
}

juce::Result OutputFile::commit()
{
    const auto failAndDiscard = [this] (const juce::String& reason)
    {
        discardWork();
        return fail (reason);
    };

    if (failure.isNotEmpty())
    {
        discardWork();
        return juce::Result::fail (failure);
    }
    if (workFd < 0)
        return fail ("nothing was written");
    if (record.error != 0)
        return failAndDiscard (AtomicFile::describeError (record.error));

    // On the disk before it takes the target's place: a full disk or an I/O error that the writes
    // did not report yet shows here, while the old file is still whole.
    if (::fsync (workFd) != 0)
        return failAndDiscard (AtomicFile::describeError (errno));

    struct stat info {};
    if (::fstat (workFd, &info) != 0)
        return failAndDiscard (AtomicFile::describeError (errno));
    if ((juce::int64) info.st_size != record.end)
        return failAndDiscard ("only " + juce::String ((juce::int64) info.st_size) + " of " + juce::String (record.end)
                               + " bytes reached the disk");

    if (! plain)
        return copyIntoTarget();

    // The file that is there now keeps its permission bits; a new one has the umask's.
    struct stat old {};
    if (::stat (resolved.getFullPathName().toRawUTF8(), &old) == 0 && S_ISREG (old.st_mode)
        && ::fchmod (workFd, old.st_mode & 07777) != 0)
        return failAndDiscard ("cannot give it the old file's permissions: " + AtomicFile::describeError (errno));

    const auto closed = ::close (workFd);
    workFd = -1;
    if (closed != 0)
        return failAndDiscard (AtomicFile::describeError (errno));

    if (! WorkFiles::renameOver (workFile, resolved))
        return failAndDiscard (AtomicFile::describeError (errno));
    workFile = juce::File();

    // The rename reaches the disk with its folder; the new file is whole either way.
    if (const auto folder = ::open (resolved.getParentDirectory().getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        folder >= 0)
    {
        ::fsync (folder);
        ::close (folder);
    }

    return juce::Result::ok();
}

juce::Result OutputFile::copyIntoTarget()
{
    bool ok = ::lseek (workFd, 0, SEEK_SET) == 0;
    int error = ok ? 0 : errno;
    char buffer[65536];
    while (ok)
    {
        const auto got = ::read (workFd, buffer, sizeof (buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got == 0)
            break;
        if (got < 0)
        {
            ok = false;
            error = errno;
            break;
        }
        ok = AtomicFile::writeAll (targetFd, buffer, (size_t) got, error);
    }

    const auto closed = ::close (targetFd) == 0;
    if (! closed && ok)
        error = errno;
    targetFd = -1;
    discardWork();

    if (! ok || ! closed)
        return failWithErrno (error);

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

juce::Result OutputFile::write (const juce::File& target, const std::function<bool (juce::OutputStream&)>& writeAll)
{
    OutputFile output (target);
    if (auto opened = output.open(); opened.failed())
        return opened;

    return output.write (writeAll);
}
