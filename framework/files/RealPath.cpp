#include "framework/files/RealPath.h"

#include <climits>
#include <cstdlib>

juce::File RealPath::of (const juce::File& file)
{
    if (file == juce::File())
        return {};

    // Walk up to the deepest part that is on disk; a link counts as on disk even when it leads
    // nowhere, so that realpath meets it and refuses it.
    auto existing = file;
    juce::StringArray missing;

    while (! existing.exists() && ! existing.isSymbolicLink())
    {
        const auto parent = existing.getParentDirectory();

        if (parent == existing)
            return {};

        missing.insert (0, existing.getFileName());
        existing = parent;
    }

    char resolved[PATH_MAX];

    if (::realpath (existing.getFullPathName().toRawUTF8(), resolved) == nullptr)
        return {};

    auto path = juce::String::fromUTF8 (resolved);

    for (const auto& part : missing)
        path = juce::File::addTrailingSeparator (path) + part;

    return juce::File (path);
}

bool RealPath::staysInside (const juce::File& file, const juce::File& root)
{
    const auto realRoot = of (root);
    const auto realFile = of (file);

    if (realRoot == juce::File() || realFile == juce::File())
        return false;

    return realFile == realRoot || realFile.isAChildOf (realRoot);
}
