#include "framework/files/FileNameRules.h"

#include <cstring>

namespace
{
/** Code point ranges, first and last included. The rule keeps its own tables so that it judges a
    name the same way in every locale (the C library's iswspace and friends follow the host's). */
struct CodePoints
{
    juce::juce_wchar first, last;
};

template <size_t n>
bool isIn (const CodePoints (&table)[n], juce::juce_wchar c)
{
    for (const auto& range : table)
        if (c >= range.first && c <= range.last)
            return true;

    return false;
}

/** Every space separator (Unicode's class Zs): each is a blank like a plain space. */
constexpr CodePoints spaceSeparators[] {
    { 0x0020, 0x0020 }, { 0x00a0, 0x00a0 }, { 0x1680, 0x1680 }, { 0x2000, 0x200a }, { 0x202f, 0x202f }, { 0x205f, 0x205f },
    { 0x3000, 0x3000 },
};

/** Line breaks and other controls: C0 and C1 controls (class Cc), DEL, and the line and paragraph
    separators (classes Zl and Zp). */
constexpr CodePoints controls[] {
    { 0x0000, 0x001f }, { 0x007f, 0x009f }, { 0x2028, 0x2029 },
};

/** What shows as nothing, or only moves or joins its neighbours: every format character (class Cf:
    soft hyphen, zero-width spaces and joiners, direction marks, embeddings, overrides and isolates,
    word joiner and invisible operators, byte order mark, tags...), and the fillers and other
    characters that are ignored when shown (combining grapheme joiner, the Hangul fillers, the
    Khmer inherent vowels, the Mongolian variation selectors, the braille blank, unassigned
    default-ignorable code points). Variation selectors (an emoji's coloured form) are kept. */
constexpr CodePoints invisible[] {
    // Class Cf.
    { 0x00ad, 0x00ad }, { 0x0600, 0x0605 }, { 0x061c, 0x061c }, { 0x06dd, 0x06dd }, { 0x070f, 0x070f }, { 0x0890, 0x0891 },
    { 0x08e2, 0x08e2 }, { 0x180e, 0x180e }, { 0x200b, 0x200f }, { 0x202a, 0x202e }, { 0x2060, 0x206f }, { 0xfeff, 0xfeff },
    { 0xfff9, 0xfffb }, { 0x110bd, 0x110bd }, { 0x110cd, 0x110cd }, { 0x13430, 0x1343f }, { 0x1bca0, 0x1bca3 },
    { 0x1d173, 0x1d17a }, { 0xe0000, 0xe00ff },
    // Fillers and other characters shown as nothing.
    { 0x034f, 0x034f }, { 0x115f, 0x1160 }, { 0x17b4, 0x17b5 }, { 0x180b, 0x180d }, { 0x180f, 0x180f }, { 0x2800, 0x2800 },
    { 0x3164, 0x3164 }, { 0xffa0, 0xffa0 }, { 0xfff0, 0xfff8 }, { 0xe01f0, 0xe0fff },
};

/** Variation selectors: kept in a name, but no part of what a name reads as. */
constexpr CodePoints variationSelectors[] {
    { 0xfe00, 0xfe0f }, { 0xe0100, 0xe01ef },
};

bool isSpace (juce::juce_wchar c)
{
    return isIn (spaceSeparators, c);
}

/** Blanks trimmed around a name: the spaces, and the tabs and line breaks that a paste may bring. */
bool isBlank (juce::juce_wchar c)
{
    return isSpace (c) || (c >= 0x09 && c <= 0x0d) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

/** The text as the rules that look at blanks read it: every space a plain one, variation
    selectors left out. */
juce::String asRead (const juce::String& text)
{
    juce::String result;
    result.preallocateBytes (text.getNumBytesAsUTF8());

    for (auto character : text)
        if (! isIn (variationSelectors, character))
            result << juce::String::charToString (isSpace (character) ? (juce::juce_wchar) ' ' : character);

    return result;
}
} // namespace

juce::String FileNameRules::take (const juce::String& text)
{
    // Only the blanks around the name go; whatever lies inside stays as typed.
    auto start = text.getCharPointer();
    auto end = start.findTerminatingNull();

    while (start != end && isBlank (*start))
        ++start;

    while (end != start && isBlank (*(end - 1)))
        --end;

    return juce::String (start, end);
}

bool FileNameRules::sameName (const juce::String& a, const juce::String& b)
{
    return take (asRead (a)).equalsIgnoreCase (take (asRead (b)));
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
        if (isIn (controls, character))
            return juce::Result::fail (what + " cannot contain line breaks, tabs or other control characters");

    for (auto character : name)
        if (isIn (invisible, character))
            return juce::Result::fail (what + " cannot contain invisible characters (zero-width spaces, joiners, direction marks, "
                                              "soft hyphens, fillers or other format characters)");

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

bool FileNameRules::isPresetFileName (const char* bytes, size_t numBytes)
{
    // Letter case compared on the ASCII letters of the extension alone, the same in every locale.
    constexpr size_t extensionLength = 4;

    if (bytes == nullptr || numBytes < extensionLength)
        return false;

    const auto* end = bytes + numBytes - extensionLength;

    for (size_t i = 0; i < extensionLength; ++i)
    {
        auto c = end[i];

        if (c >= 'A' && c <= 'Z')
            c = (char) (c - 'A' + 'a');

        if (c != presetExtension[i])
            return false;
    }

    return true;
}

bool FileNameRules::isPresetFileName (const juce::String& fileName)
{
    const auto* bytes = fileName.toRawUTF8();
    return isPresetFileName (bytes, std::strlen (bytes));
}

juce::File FileNameRules::presetFileIn (const juce::File& folder, const juce::String& name)
{
    const auto plain = fileIn (folder, name, presetExtension);

    if (plain == juce::File() || plain.exists() || plain.isSymbolicLink())
        return plain;

    // Every other letter case of "olp": a handful of look-ups, where a listing of a large bank
    // would read every name in it.
    for (int caseBits = 1; caseBits < 8; ++caseBits)
    {
        juce::String extension (".");

        for (int i = 0; i < 3; ++i)
            extension << juce::String::charToString ((caseBits >> i) & 1 ? (juce::juce_wchar) (presetExtension[i + 1] - 'a' + 'A')
                                                                          : (juce::juce_wchar) presetExtension[i + 1]);

        const auto other = fileIn (folder, name, extension);

        if (other.exists() || other.isSymbolicLink())
            return other;
    }

    return plain;
}
