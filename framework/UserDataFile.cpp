#include "framework/UserDataFile.h"

#include "framework/AtomicFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The kernel's own limit for links followed in one path.
constexpr int maximumLinks = 40;

juce::Result readLink (const juce::File& link, juce::String& text)
{
    juce::HeapBlock<char> buffer (PATH_MAX + 1, true);
    const auto length = ::readlink (link.getFullPathName().toRawUTF8(), buffer.get(), PATH_MAX);

    if (length < 0)
        return juce::Result::fail (AtomicFile::describeError (errno));

    text = juce::String::fromUTF8 (buffer.get(), (int) length);
    return juce::Result::ok();
}
} // namespace

juce::Result UserDataFile::followLinks (const juce::File& name, juce::File& end)
{
    end = juce::File();

    if (name == juce::File())
        return juce::Result::fail ("it has no name");

    auto current = name;

    for (int links = 0; links <= maximumLinks; ++links)
    {
        struct stat info {};

        if (::lstat (current.getFullPathName().toRawUTF8(), &info) != 0)
        {
            // Nothing there (or a folder on the way missing): that is where the chain ends.
            if (errno != ENOENT && errno != ENOTDIR)
                return juce::Result::fail (AtomicFile::describeError (errno));

            end = current;
            return juce::Result::ok();
        }

        if (! S_ISLNK (info.st_mode))
        {
            end = current;
            return juce::Result::ok();
        }

        juce::String text;
        if (const auto read = readLink (current, text); read.failed())
            return read;

        if (text.isEmpty())
            return juce::Result::fail ("it is an empty symbolic link");

        // A relative link is read from the folder that really holds the link, as the kernel reads it:
        // the folder's own path may pass through links, and a ".." in the text must not undo those.
        if (text.startsWithChar ('/'))
        {
            current = juce::File (text);
        }
        else
        {
            char real[PATH_MAX + 1] {};

            if (::realpath (current.getParentDirectory().getFullPathName().toRawUTF8(), real) == nullptr)
                return juce::Result::fail (AtomicFile::describeError (errno));

            current = juce::File (juce::String::fromUTF8 (real) + "/" + text);
        }
    }

    return juce::Result::fail ("it is a symbolic link that loops or leads through too many links");
}

juce::Result UserDataFile::resolve (const juce::File& name, juce::File& target)
{
    target = juce::File();
    juce::File end;

    if (const auto followed = followLinks (name, end); followed.failed())
        return followed;

    if (! end.exists())
    {
        // Nothing there: the file is made there, when its folder exists.
        const auto folder = end.getParentDirectory();

        if (! folder.isDirectory())
            return juce::Result::fail (end == name ? "its folder " + folder.getFullPathName().quoted() + " does not exist"
                                                   : "it is a symbolic link into the missing folder " + folder.getFullPathName().quoted());
    }
    else if (const auto refusal = AtomicFile::refusalFor (end); refusal.isNotEmpty())
    {
        return juce::Result::fail (refusal);
    }

    target = end;
    return juce::Result::ok();
}

juce::Result UserDataFile::replaceWithData (const juce::File& name, const void* data, size_t numBytes)
{
    juce::File target;

    if (const auto resolved = resolve (name, target); resolved.failed())
        return resolved;

    return AtomicFile::replace (target, data, numBytes);
}

juce::Result UserDataFile::replaceWithText (const juce::File& name, const juce::String& text, const char* lineFeed)
{
    juce::MemoryOutputStream bytes;
    bytes.writeText (text, false, false, lineFeed);
    return replaceWithData (name, bytes.getData(), bytes.getDataSize());
}

juce::String UserDataFile::describeFailure (const juce::String& subject, const juce::Result& failure)
{
    return subject + " could not be written: " + failure.getErrorMessage() + ".";
}
