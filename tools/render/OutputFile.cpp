#include "OutputFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// As many links in a row as the kernel follows before it gives up (ELOOP).
constexpr int maximumLinks = 40;

juce::String describeError (int error)
{
    return juce::String::fromUTF8 (std::strerror (error));
}

juce::Result cannotWrite (const juce::File& file, const juce::String& reason)
{
    return juce::Result::fail ("Cannot write " + file.getFullPathName() + ": " + reason);
}

// Every byte, however the kernel splits the writes.
bool writeAllBytes (int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const auto written = ::write (fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= (size_t) written;
    }
    return true;
}
} // namespace

OutputFile::OutputFile (const juce::File& file) : target (file)
{
}

OutputFile::~OutputFile() = default;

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
            error = "cannot read the link " + juce::String (current) + ": " + describeError (errno);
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
        error = "the folder " + juce::String (folder) + " cannot be reached: " + describeError (errno);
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

juce::Result OutputFile::prepare()
{
    juce::String error;
    resolved = resolve (target, plain, error);
    if (resolved == juce::File())
        return cannotWrite (target, error);

    // A plain file's work file is its hidden sibling, so that the rename stays in one file system;
    // a device's or a FIFO's lives in the temporary folder, since its own folder (/dev) is no place
    // for files.
    work = plain ? std::make_unique<juce::TemporaryFile> (resolved, juce::TemporaryFile::useHiddenFile)
                 : std::make_unique<juce::TemporaryFile> (target.getFileExtension());
    return juce::Result::ok();
}

juce::File OutputFile::getWorkFile() const
{
    return work != nullptr ? work->getFile() : juce::File();
}

juce::Result OutputFile::commit()
{
    if (work == nullptr || ! work->getFile().existsAsFile())
        return cannotWrite (target, "nothing was written");

    if (! plain)
        return copyIntoTarget();

    if (! work->overwriteTargetFileWithTemporary())
        return juce::Result::fail ("Cannot replace " + resolved.getFullPathName());

    return juce::Result::ok();
}

juce::Result OutputFile::copyIntoTarget() const
{
    // Opened as it is: never created (it exists; if it went meanwhile, nothing takes its place) and
    // never truncated. A FIFO waits here for its reader.
    int fd = -1;
    do
        fd = ::open (target.getFullPathName().toRawUTF8(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);

    if (fd < 0)
        return cannotWrite (target, describeError (errno));

    juce::FileInputStream in (work->getFile());
    bool ok = in.openedOk();
    juce::HeapBlock<char> buffer (65536);
    while (ok && ! in.isExhausted())
    {
        const auto got = in.read (buffer, 65536);
        ok = got > 0 && writeAllBytes (fd, buffer, (size_t) got);
    }

    const auto writeError = errno;
    const auto closed = ::close (fd) == 0;
    if (! ok)
        return cannotWrite (target, describeError (writeError));
    if (! closed)
        return cannotWrite (target, describeError (errno));

    return juce::Result::ok();
}

juce::Result OutputFile::write (const juce::File& target, const std::function<bool (juce::OutputStream&)>& writeAll)
{
    OutputFile output (target);
    if (auto prepared = output.prepare(); prepared.failed())
        return prepared;

    {
        juce::FileOutputStream stream (output.getWorkFile());
        if (! stream.openedOk())
            return cannotWrite (target, stream.getStatus().getErrorMessage());

        if (! writeAll (stream))
            return cannotWrite (target, stream.getStatus().failed() ? stream.getStatus().getErrorMessage() : juce::String ("the data could not be made"));

        stream.flush();
        if (stream.getStatus().failed())
            return cannotWrite (target, stream.getStatus().getErrorMessage());
    }

    return output.commit();
}
