#include "framework/FileNameRules.h"

juce::String FileNameRules::take (const juce::String& text)
{
    return text.trim();
}

juce::Result FileNameRules::check (const juce::String& name, const juce::String& what)
{
    if (name.trim().isEmpty())
        return juce::Result::fail (what + " cannot be empty");

    // A blank in front does not make a name safe: trimmed, " .." and " ~" are the names below.
    const auto trimmed = name.trimStart();

    if (trimmed.startsWithChar ('.'))
        return juce::Result::fail (what + " cannot begin with a dot");

    if (trimmed.startsWithChar ('~'))
        return juce::Result::fail (what + " cannot begin with \"~\"");

    for (auto character : name)
        if (character < 0x20 || character == 0x7f)
            return juce::Result::fail (what + " cannot contain line breaks, tabs or other control characters");

    if (name.containsAnyOf ("/\\:*?\"<>|"))
        return juce::Result::fail (what + " cannot contain any of / \\ : * ? \" < > |");

    if (name.getNumBytesAsUTF8() > maximumNameBytes)
        return juce::Result::fail (what + " cannot be longer than " + juce::String ((int) maximumNameBytes)
                                   + " bytes (letters with accents and other scripts take two to four bytes each)");

    return juce::Result::ok();
}

juce::File FileNameRules::childOf (const juce::File& folder, const juce::String& name)
{
    return fileIn (folder, name, {});
}

juce::File FileNameRules::fileIn (const juce::File& folder, const juce::String& name, const juce::String& extension)
{
    if (folder == juce::File() || check (name).failed() || extension.containsAnyOf ("/\\"))
        return {};

    // Built by joining, not by juce::File::getChildFile, so no part of the name is read as a path.
    const auto fileName = name + extension;
    const juce::File child (juce::File::addTrailingSeparator (folder.getFullPathName()) + fileName);

    if (child.getParentDirectory() != folder || child.getFileName() != fileName)
        return {};

    return child;
}
