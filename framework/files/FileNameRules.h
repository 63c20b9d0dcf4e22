#pragma once

#include <juce_core/juce_core.h>

/**
    The one rule by which a user-typed or file-supplied name becomes part of a path: banks,
    categories, presets, patterns and the parts of archive entries all pass through it.

    A name is taken exactly as typed, with only the blanks around it trimmed (that is take()), and is
    then either accepted whole or refused with a sentence saying why (check()). Nothing is ever
    removed, replaced or shortened on the user's behalf: a refused name stays in its field and the
    user decides.

    Refused: an empty name; a name beginning with "." (".", "..", hidden files and our own ".corvel-"
    working entries) or "~" (which juce::File::getChildFile reads as the home folder); a slash or a
    backslash; the characters other systems cannot store (: * ? " < > |), so a bank exported here
    imports anywhere; line breaks, tabs and other control characters; and more than maximumNameBytes
    bytes of UTF-8 (a file name may hold 255 bytes, and our temporary siblings add a prefix, a suffix
    and the extension). Trailing dots and inner blanks are kept: this file system stores them as they
    are, and what the user typed is what they get.

    Also refused: every character that shows as nothing or only steers its neighbours, so that no
    name can pass for another ("Favo" + U+200B + "rites" for "Favorites"): every format character
    (Unicode's class Cf: soft hyphen, zero-width spaces and joiners, direction marks, bidi
    embeddings, overrides and isolates, word joiner, byte order mark, tags...), and the fillers
    shown as nothing (U+034F, U+115F, U+1160, U+17B4, U+17B5, U+180B-U+180D, U+180F, U+2800,
    U+3164, U+FFA0). Line and paragraph separators and the C1 controls count as control characters.

    Every space separator (class Zs: the no-break spaces, U+2000-U+200A, U+205F, U+3000 ...) is a
    blank like a plain space wherever the rule looks at blanks: take() trims it, check() sees " .."
    behind one, and sameName() compares names with each as a plain space (and variation selectors
    left out), so "All" + U+2009 + "Presets" is the reserved "All Presets". Inside a name they are
    kept as typed. The rule judges by its own tables of code points, the same in every locale.

    childOf() is the only way such a name becomes a file: it checks the name and then checks that the
    file it built lies directly in the folder meant, so even a rule missed here cannot point anywhere
    else.

    Threads: stateless; any thread.
*/
struct FileNameRules
{
    static constexpr size_t maximumNameBytes = 200;

    /** The name as the user gave it: the text with the blanks around it (every space separator,
        tabs and line breaks) removed, nothing else. */
    static juce::String take (const juce::String& text);

    /** True when the two names read the same apart from letter case: compared taken (see take()),
        every space separator as a plain space, variation selectors left out, ignoring case. The test for a name the browser keeps for
        itself and for a second bank that would look like the first. */
    static bool sameName (const juce::String& a, const juce::String& b);

    /** ok, or a failure whose message is one sentence saying which rule the name breaks; it begins
        with what ("Preset names", "Bank names" ...). */
    static juce::Result check (const juce::String& name, const juce::String& what = "Names");

    /** The child of folder named name, or an empty juce::File when the name fails check() or the
        child would not lie directly in folder. */
    static juce::File childOf (const juce::File& folder, const juce::String& name);

    /** The file name + extension (".olp") in folder, with the same checks on the name; the extension
        does not count against the name's limit. */
    static juce::File fileIn (const juce::File& folder, const juce::String& name, const juce::String& extension);

    //==============================================================================
    /** The extension a new preset file is given. */
    static constexpr const char* presetExtension = ".olp";

    /** The one test of a preset's file name, asked by the browser's scan, the top bar's menu, an
        import, Save and Delete alike: it ends in ".olp" in any letter case (".OLP", ".Olp"), so a
        preset that one of them shows, every other one finds. The bytes form judges a name as it
        is stored (an archive's entry names need not be UTF-8). */
    static bool isPresetFileName (const juce::String& fileName);
    static bool isPresetFileName (const char* bytes, size_t numBytes);

    /** The file in folder that holds the preset called name: one that is already there with the
        extension in another letter case ("Pad.OLP"; ".olp" first when there are several), so
        saving "Pad" replaces that preset instead of making a second "Pad" beside it; otherwise
        name + ".olp". Empty where fileIn would be. */
    static juce::File presetFileIn (const juce::File& folder, const juce::String& name);
};
