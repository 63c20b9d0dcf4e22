#pragma once

#include <juce_core/juce_core.h>

/** Preset paths as the store compares, lists and archives them: "/" between parts, whichever
    separator the system or an archive wrote. */
namespace corvel::presetpath
{
inline juce::String slashed (const juce::String& path)
{
    return path.replaceCharacter ('\\', '/');
}

inline juce::StringArray splitPath (const juce::String& relative)
{
    juce::StringArray parts;
    parts.addTokens (relative, "/\\", "");
    parts.removeEmptyStrings (true);
    return parts;
}
} // namespace corvel::presetpath
