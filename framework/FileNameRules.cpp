#include "framework/FileNameRules.h"

namespace
{
bool isNoBreakSpace (juce::juce_wchar character)
{
    return character == 0x00a0 || character == 0x2007 || character == 0x202f;
}

bool isInvisibleFormatCharacter (juce::juce_wchar character)
{
    return (character >= 0x200b && character <= 0x200d) || character == 0x2060 || character == 0xfeff;
}

/** The text with every no-break space made a plain one, for the rules that look at blanks. */
juce::String withPlainSpaces (const juce::String& text)
{
    juce::String result;
    result.preallocateBytes (text.getNumBytesAsUTF8());

    for (auto character : text)
        result << juce::String::charToString (isNoBreakSpace (character) ? (juce::juce_wchar) ' ' : character);

    return result;
}
} // namespace

juce::String FileNameRules::take (const juce::String& text)
{
    // Only the blanks around the name go, no-break spaces among them; whatever lies inside stays
    // as typed.
    auto start = text.getCharPointer();
    auto end = start.findTerminatingNull();

    const auto isBlank = [] (juce::juce_wchar c) { return juce::CharacterFunctions::isWhitespace (c) || isNoBreakSpace (c); };

    while (start != end && isBlank (*start))
        ++start;

    while (end != start && isBlank (*(end - 1)))
        --end;

    return juce::String (start, end);
}

bool FileNameRules::sameName (const juce::String& a, const juce::String& b)
{
    return take (withPlainSpaces (a)).equalsIgnoreCase (take (withPlainSpaces (b)));
}

juce::Result FileNameRules::check (const juce::String& name, const juce::String& what)
{
    if (take (name).isEmpty())
        return juce::Result::fail (what + " cannot be empty");

    // A blank in front does not make a name safe: trimmed, " .." and " ~" are the names below (a
    // no-break space in front too).
    const auto trimmed = take (name);

    if (trimmed.startsWithChar ('.'))
        return juce::Result::fail (what + " cannot begin with a dot");

    if (trimmed.startsWithChar ('~'))
        return juce::Result::fail (what + " cannot begin with \"~\"");

    for (auto character : name)
        if (character < 0x20 || character == 0x7f)
            return juce::Result::fail (what + " cannot contain line breaks, tabs or other control characters");

    for (auto character : name)
        if (isInvisibleFormatCharacter (character))
            return juce::Result::fail (what + " cannot contain invisible characters (zero-width spaces, joiners or byte order marks)");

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
