#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <map>

#include <unistd.h>

namespace tumbalo::test
{
/** Every entry below folder with its content; links are listed with their target and never followed,
    so a loop or a link out of the folder cannot make the listing wander. */
inline std::map<juce::String, juce::String> listWithoutFollowingLinks (const juce::File& folder)
{
    std::map<juce::String, juce::String> result;
    std::function<void (const juce::File&)> walk = [&] (const juce::File& dir)
    {
        for (const auto& f : dir.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
        {
            const auto relative = f.getRelativePathFrom (folder);

            if (f.isSymbolicLink())
            {
                result[relative] = "link to " + f.getNativeLinkedTarget();
            }
            else if (f.isDirectory())
            {
                result[relative] = "folder";
                walk (f);
            }
            else
            {
                result[relative] = f.loadFileAsString();
            }
        }
    };

    walk (folder);
    return result;
}

/** A symbolic link at link that leads to target, whether target exists or not (juce refuses a
    missing target, so dangling and looping links are made with symlink(2) directly). */
inline bool makeLink (const juce::File& link, const juce::File& target)
{
    return ::symlink (target.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()) == 0;
}

/** A zip archive holding one small preset at entryName (written in-process: quicker than a python
    run on a busy machine). */
inline bool writeOnePresetZip (const juce::File& archive, const juce::String& entryName)
{
    static const char preset[] = "<Tumbalo_SETTINGS Version=\"1\"/>";
    juce::ZipFile::Builder zip;
    zip.addEntry (new juce::MemoryInputStream (preset, sizeof (preset) - 1, false), 9, entryName, juce::Time::getCurrentTime());
    archive.deleteFile();
    juce::FileOutputStream out (archive);
    return out.openedOk() && zip.writeToStream (out, nullptr);
}
} // namespace tumbalo::test
