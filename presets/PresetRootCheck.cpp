#include "presets/PresetRootCheck.h"
#include "presets/PresetPathText.h"

#include "framework/RealPath.h"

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
} // namespace

juce::Result PresetRootCheck::check (const juce::File& path, const juce::File& root, const juce::String& what, LastPart last)
{
    if (root == juce::File())
        return juce::Result::fail ("There is no presets folder");

    if (path != root && ! path.isAChildOf (root))
        return juce::Result::fail (what + " " + quoted (path.getFullPathName()) + " is outside the presets folder");

    // The root may be a link, but it must lead to a folder; a root not made yet is made by the write.
    if (root.isSymbolicLink() && ! root.exists())
        return juce::Result::fail ("The presets folder " + quoted (root.getFullPathName()) + " is a symbolic link that leads nowhere");

    if (root.exists() && ! root.isDirectory())
        return juce::Result::fail ("The presets folder " + quoted (root.getFullPathName()) + " is not a folder");

    if (path == root)
        return juce::Result::fail ("The presets folder itself is never replaced or removed");

    const auto names = namesBelow (path, root);
    const auto shown = names.joinIntoString ("/");
    const auto shownUpTo = [&names] (int last) { return names.joinIntoString ("/", 0, last + 1); };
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
} // namespace corvel
