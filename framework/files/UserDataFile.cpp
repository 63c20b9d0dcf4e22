/*
 * Turns a name into the file a write should reach by following its links through LinkFollower,
 * then replaces that file through AtomicFile. followLinks gives an end even past a missing folder.
 * resolve refuses any failure and any existing end that is not a regular file. replaceWithData
 * resolves first and writes only to the resolved target. The juce::File forms pass the full path's
 * UTF-8 to the std::string forms, which do the work.
 */
#include "framework/files/UserDataFile.h"

#include "framework/files/AtomicFile.h"

#include <sys/stat.h>

juce::Result UserDataFile::followLinks (const juce::File& name, juce::File& end)
{
    // Cleared first, so that every failure leaves end empty.
    end = juce::File();

    if (name == juce::File())
        return juce::Result::fail ("it has no name");

    const auto place = LinkFollower::follow (name.getFullPathName().toStdString());

    // A missing folder or a non-folder on the way still yields an end: the name as it would lead
    // were the folder there. Every other failure (a loop, an unreadable link, a folder that may
    // not be searched) gives only the cause.
    if (place.ok())
        end = juce::File (juce::String::fromUTF8 (place.path.c_str()));
    else if (! place.unreached.empty())
        end = juce::File (juce::String::fromUTF8 (place.unreached.c_str()));
    else
        return juce::Result::fail (place.cause);

    return juce::Result::ok();
}

juce::Result UserDataFile::resolve (const std::string& name, std::string& target)
{
    target.clear();
    const auto place = LinkFollower::follow (name);

    if (! place.ok())
        return juce::Result::fail (place.cause);

    // A missing end passes, so the write creates a plain file at place.path. An existing end that
    // is not a regular file is refused, naming place.path whenever it differs from the name as
    // given.
    if (place.exists && ! S_ISREG (place.mode))
    {
        const auto kind = AtomicReplacement::kindCause (place.mode);
        return juce::Result::fail (place.path == name ? kind : kind + ": " + LinkFollower::quoted (place.path) + ", where its link leads");
    }

    target = place.path;
    return juce::Result::ok();
}

juce::Result UserDataFile::resolve (const juce::File& name, juce::File& target)
{
    target = juce::File();
    std::string end;

    if (name == juce::File())
        return juce::Result::fail ("it has no name");

    // The end is turned back into a juce::File only on success, so target stays empty on failure.
    const auto resolved = resolve (name.getFullPathName().toStdString(), end);

    if (resolved.wasOk())
        target = juce::File (juce::String::fromUTF8 (end.c_str()));

    return resolved;
}

juce::Result UserDataFile::replaceWithData (const std::string& name, const void* data, size_t numBytes)
{
    std::string target;

    // Nothing is written when resolving fails.
    if (const auto resolved = resolve (name, target); resolved.failed())
        return resolved;

    auto fault = AtomicReplacement::Fault::none;
    // fault reports whether the refusal came from the file itself; only such a refusal gets the
    // target appended below.
    const auto written = AtomicFile::replace (target, data, numBytes, &fault);

    // The file's own refusals are the cause alone: say which file, when it is not the name given.
    if (written.failed() && fault == AtomicReplacement::Fault::file && target != name)
        return juce::Result::fail (written.getErrorMessage() + " (in " + LinkFollower::quoted (target) + ", where its link leads)");

    return written;
}

juce::Result UserDataFile::replaceWithData (const juce::File& name, const void* data, size_t numBytes)
{
    if (name == juce::File())
        return juce::Result::fail ("it has no name");

    return replaceWithData (name.getFullPathName().toStdString(), data, numBytes);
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

juce::String UserDataFile::stamp (const juce::File& name)
{
    struct stat info {};

    if (name == juce::File() || ::stat (name.getFullPathName().toRawUTF8(), &info) != 0)
        return {};

    // stat() follows links, so the stamp describes the file at the end, not the link.
    return juce::String ((juce::int64) info.st_dev) + ":" + juce::String ((juce::int64) info.st_ino) + ":" + juce::String ((juce::int64) info.st_size)
           + ":" + juce::String ((juce::int64) info.st_mtim.tv_sec) + "." + juce::String ((juce::int64) info.st_mtim.tv_nsec);
}
