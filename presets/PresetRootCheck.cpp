#include "presets/PresetRootCheck.h"
#include "presets/PresetPathText.h"

#include "framework/files/AtomicFile.h"
#include "framework/files/RealPath.h"
#include "framework/files/UserDataFile.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace corvel
{
namespace
{
juce::String quoted (const juce::String& text)
{
    return "\"" + text + "\"";
}

/** The names below root on the way to path, which lies below root by name. */
juce::StringArray namesBelow (const juce::File& path, const juce::File& root)
{
    const auto prefix = juce::File::addTrailingSeparator (root.getFullPathName());
    return presetpath::splitPath (path.getFullPathName().substring (prefix.length()));
}

/** Why a write through link goes nowhere it may: the link is path itself or a folder above it. */
juce::String describeLink (const juce::String& what, const juce::String& shown, const juce::String& linkShown,
                           bool isPathItself, const juce::File& link, const juce::File& root)
{
    const auto opening = what + " " + quoted (shown) + (isPathItself ? juce::String (" is a symbolic link")
                                                                     : " goes through the symbolic link " + quoted (linkShown));

    if (RealPath::of (link) == juce::File())
        return opening + (isPathItself ? " that leads nowhere" : ", which leads nowhere");

    if (! RealPath::staysInside (link, root))
        return opening + (isPathItself ? " that leads outside the presets folder" : ", which leads outside the presets folder");

    return opening + "; presets are kept only in real folders";
}

/** Why a folder that is not there could not be made, without making it: the deepest part of its
    path that exists is not a folder, or cannot be written; empty when nothing stands in the way. */
juce::String whyItCannotBeMade (const juce::File& folder)
{
    auto existing = folder;

    while (! existing.exists() && existing.getParentDirectory() != existing)
        existing = existing.getParentDirectory();

    if (! existing.isDirectory())
        return AtomicFile::describeError (ENOTDIR);

    if (::faccessat (AT_FDCWD, existing.getFullPathName().toRawUTF8(), W_OK, AT_EACCESS) != 0)
        return AtomicFile::describeError (errno);

    return {};
}

/** Makes a folder and its missing parents; a failure names the cause, also where something on the
    way is a file ("Not a directory", where mkdir would only say the file exists). */
juce::Result makeFolder (const juce::File& folder)
{
    if (const auto why = whyItCannotBeMade (folder); why.isNotEmpty())
        return juce::Result::fail (why);

    return folder.createDirectory();
}

/** The root may be a link, but it must lead to a folder; a root not made yet is made by the write. */
juce::Result checkRootItself (const juce::File& root)
{
    if (root.isSymbolicLink() && ! root.exists())
    {
        // A link that loops, or whose place is simply not there, leads nowhere; one whose place
        // could not even be made says where that is and why.
        juce::File target;
        const auto quotedRoot = quoted (root.getFullPathName());

        if (UserDataFile::followLinks (root, target).wasOk() && target != juce::File())
        {
            if (const auto why = whyItCannotBeMade (target); why.isNotEmpty())
                return juce::Result::fail ("The presets folder " + quotedRoot + " is a symbolic link to " + quoted (target.getFullPathName())
                                           + ", which does not exist and cannot be made: " + why);

            // Most often a disk that is not mounted: a folder made in its place would take the
            // presets saved meanwhile, and hide them when the disk is back.
            return juce::Result::fail ("The presets folder " + quotedRoot + " is a symbolic link to the missing folder "
                                       + quoted (target.getFullPathName()) + " (on a disk that is not mounted?), and nothing is made in its place");
        }

        return juce::Result::fail ("The presets folder " + quotedRoot + " is a symbolic link that leads nowhere");
    }

    if (root.exists() && ! root.isDirectory())
        return juce::Result::fail ("The presets folder " + quoted (root.getFullPathName()) + " is not a folder");

    return juce::Result::ok();
}
} // namespace

juce::Result PresetRootCheck::checkRoot (const juce::File& root)
{
    if (root == juce::File())
        return juce::Result::fail ("There is no presets folder");

    return checkRootItself (root);
}

juce::Result PresetRootCheck::checkRootTakesNewFolders (const juce::File& root)
{
    if (root == juce::File())
        return juce::Result::fail ("There is no presets folder");

    if (const auto usable = checkRootItself (root); usable.failed())
        return usable;

    if (! root.isDirectory())
        if (const auto made = makeFolder (root); made.failed())
            return juce::Result::fail ("The presets folder " + quoted (root.getFullPathName()) + " cannot be made: " + made.getErrorMessage());

    // Asked of the process's effective rights rather than through File::hasWriteAccess, which
    // answers yes to the superuser whatever the folder: a read-only mount refuses even the superuser.
    if (::faccessat (AT_FDCWD, root.getFullPathName().toRawUTF8(), W_OK, AT_EACCESS) != 0)
        return juce::Result::fail ("The presets folder " + quoted (root.getFullPathName()) + " cannot be written: "
                                   + AtomicFile::describeError (errno));

    return juce::Result::ok();
}

juce::Result PresetRootCheck::check (const juce::File& path, const juce::File& root, const juce::String& what, LastPart last)
{
    if (root == juce::File())
        return juce::Result::fail ("There is no presets folder");

    if (path != root && ! path.isAChildOf (root))
        return juce::Result::fail (what + " " + quoted (path.getFullPathName()) + " is outside the presets folder");

    if (const auto usable = checkRootItself (root); usable.failed())
        return usable;

    if (path == root)
        return juce::Result::fail ("The presets folder itself is never replaced or removed");

    const auto names = namesBelow (path, root);
    const auto shown = names.joinIntoString ("/");
    const auto shownUpTo = [&names] (int lastIndex) { return names.joinIntoString ("/", 0, lastIndex + 1); };
    auto step = root;

    for (int i = 0; i < names.size(); ++i)
    {
        step = juce::File (juce::File::addTrailingSeparator (step.getFullPathName()) + names[i]);
        const auto isPathItself = i == names.size() - 1;

        if (step.isSymbolicLink())
        {
            if (isPathItself && last == LastPart::mayBeLink)
                return juce::Result::ok();

            return juce::Result::fail (describeLink (what, shown, shownUpTo (i), isPathItself, step, root));
        }

        // Nothing below a part that is not there can be a link.
        if (! step.exists())
            break;

        if (! isPathItself && ! step.isDirectory())
            return juce::Result::fail (what + " " + quoted (shown) + " lies below " + quoted (shownUpTo (i))
                                       + ", which is a file, not a folder");
    }

    return juce::Result::ok();
}

juce::StringArray PresetRootCheck::realPartsBelow (const juce::File& file, const juce::File& root)
{
    const auto realRoot = RealPath::of (root);
    const auto realFolder = RealPath::of (file.getParentDirectory());

    if (file == juce::File() || realRoot == juce::File() || realFolder == juce::File()
        || (realFolder != realRoot && ! realFolder.isAChildOf (realRoot)))
        return {};

    auto parts = realFolder == realRoot ? juce::StringArray() : namesBelow (realFolder, realRoot);
    parts.add (file.getFileName());
    return parts;
}

juce::File PresetRootCheck::rootAsNamedBy (const juce::File& path, const juce::File& root)
{
    if (root == juce::File() || path == root || path.isAChildOf (root))
        return root;

    const auto realRoot = RealPath::of (root);

    if (realRoot == juce::File())
        return root;

    juce::Array<juce::File> folders;

    for (auto folder = path.getParentDirectory(); folder != folder.getParentDirectory(); folder = folder.getParentDirectory())
        folders.insert (0, folder);

    for (const auto& folder : folders)
        if (RealPath::of (folder) == realRoot)
            return folder;

    return root;
}
} // namespace corvel
