#include "framework/FileNameRules.h"

juce::String FileNameRules::clean (const juce::String& text)
{
    return juce::File::createLegalFileName (text.trim()).trim();
}

juce::Result FileNameRules::check (const juce::String& name)
{
    if (name.trim().isEmpty())
        return juce::Result::fail ("Names cannot be empty");

    if (name.startsWithChar ('.'))
        return juce::Result::fail ("Names cannot be \".\" or \"..\" or begin with a dot");

    if (name.startsWithChar ('~'))
        return juce::Result::fail ("Names cannot begin with \"~\"");

    // A blank in front does not make a name safe: trimmed, " .." and " ~" are the names above.
    const auto trimmed = name.trimStart();

    if (trimmed.startsWithChar ('.') || trimmed.startsWithChar ('~'))
        return juce::Result::fail ("Names cannot begin with a dot or \"~\"");

    if (name.containsAnyOf ("/\\"))
        return juce::Result::fail ("Names cannot contain slashes");

    for (auto character : name)
        if (character < 0x20 || character == 0x7f)
            return juce::Result::fail ("Names cannot contain control characters");

    if (name.getNumBytesAsUTF8() > maximumNameBytes)
        return juce::Result::fail ("Names cannot be longer than 200 bytes");

    return juce::Result::ok();
}

juce::File FileNameRules::childOf (const juce::File& folder, const juce::String& name)
{
    if (folder == juce::File() || check (name).failed())
        return {};

    const auto child = folder.getChildFile (name);

    if (child.getParentDirectory() != folder || child.getFileName() != name)
        return {};

    return child;
}
