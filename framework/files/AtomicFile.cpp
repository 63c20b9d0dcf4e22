#include "framework/files/AtomicFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>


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
    return AtomicReplacement::describeError (errorNumber);
}

juce::String AtomicFile::refusalFor (const juce::File& name)
{
    struct stat info {};
    if (::lstat (name.getFullPathName().toRawUTF8(), &info) != 0)
        return {};

    return AtomicReplacement::kindCause (info.st_mode);
}

bool AtomicFile::isReplaceable (const juce::File& target)
{
    // lstat: the name itself, not what a link there names.
    struct stat info {};
    if (::lstat (target.getFullPathName().toRawUTF8(), &info) != 0)
        return errno == ENOENT;

    return S_ISREG (info.st_mode);
}

namespace
{
/** The whole replacement; on failure, causeAlone is the cause without the place. */
juce::Result replaceReporting (const std::string& target, const void* data, size_t numBytes, AtomicReplacement::Fault& fault, juce::String& causeAlone)
{
    AtomicReplacement replacement;
    auto result = replacement.begin (target);
    int error = 0;
    fault = AtomicReplacement::Fault::none;

    if (result.wasOk() && ! AtomicFile::writeAll (replacement.getFd(), data, numBytes, error))
    {
        replacement.discard();
        causeAlone = AtomicFile::describeError (error);
        fault = AtomicReplacement::Fault::file;
        return juce::Result::fail (causeAlone);
    }

    if (result.wasOk())
        result = replacement.commit ((juce::uint64) numBytes);

    if (result.failed())
    {
        fault = replacement.getFault();
        causeAlone = replacement.getCause();
    }

    return result;
}
} // namespace

juce::Result AtomicFile::replace (const juce::File& target, const void* data, size_t numBytes)
{
    if (target == juce::File())
        return juce::Result::fail ("it has no name");

    // The presets' writers name the file themselves, in a folder of their own: the cause alone.
    auto fault = AtomicReplacement::Fault::none;
    juce::String causeAlone;
    const auto result = replaceReporting (target.getFullPathName().toStdString(), data, numBytes, fault, causeAlone);
    return result.wasOk() ? result : juce::Result::fail (causeAlone);
}

juce::Result AtomicFile::replace (const std::string& target, const void* data, size_t numBytes, AtomicReplacement::Fault* fault)
{
    auto found = AtomicReplacement::Fault::none;
    juce::String causeAlone;
    const auto result = replaceReporting (target, data, numBytes, found, causeAlone);

    if (fault != nullptr)
        *fault = found;

    return result;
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
