#include "framework/AtomicFile.h"

#include <cerrno>

#include <sys/stat.h>

bool AtomicFile::isReplaceable (const juce::File& target)
{
    // lstat: the name itself, not what a link there names.
    struct stat info {};
    if (::lstat (target.getFullPathName().toRawUTF8(), &info) != 0)
        return errno == ENOENT;

    return S_ISREG (info.st_mode);
}

bool AtomicFile::replaceWithData (const juce::File& target, const void* data, size_t numBytes)
{
    if (! isReplaceable (target))
        return false;

    juce::TemporaryFile temp (target, juce::TemporaryFile::useHiddenFile);

    {
        juce::FileOutputStream out (temp.getFile());

        if (! out.openedOk())
            return false;

        // FileOutputStream reports a short write (a full disk) only through its return value, never
        // through its status, so both are checked, and the size on disk is compared afterwards.
        if (numBytes > 0 && ! out.write (data, numBytes))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    if (temp.getFile().getSize() != (juce::int64) numBytes)
        return false;

    return temp.overwriteTargetFileWithTemporary();
}

bool AtomicFile::replaceWithText (const juce::File& target, const juce::String& text, const char* lineFeed)
{
    juce::MemoryOutputStream bytes;
    bytes.writeText (text, false, false, lineFeed);
    return replaceWithData (target, bytes.getData(), bytes.getDataSize());
}
