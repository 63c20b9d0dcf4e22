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

    Also refused: the invisible format characters (zero-width space, non-joiner and joiner, word
    joiner, byte order mark). They show as nothing, so "Favo" + U+200B + "rites" would read as a
    second "Favorites", and two presets could look alike while being different files.

    No-break spaces (U+00A0, U+2007, U+202F) are blanks like a plain space wherever the rule looks at
    blanks: take() trims them with the others, check() sees " .." behind one, and sameName() compares
    names with them as plain spaces, so "patterns" + U+00A0 is the reserved "patterns" as
    "patterns " is. Inside a name they are kept as typed.

    childOf() is the only way such a name becomes a file: it checks the name and then checks that the
    file it built lies directly in the folder meant, so even a rule missed here cannot point anywhere
    else.

    Threads: stateless; any thread.
*/
struct FileNameRules
{
    static constexpr size_t maximumNameBytes = 200;

    /** The name as the user gave it: the text with the blanks around it (no-break spaces too)
        removed, nothing else. */
    static juce::String take (const juce::String& text);

    /** True when the two names read the same apart from letter case: compared taken (see take()),
        no-break spaces as plain spaces, ignoring case. The test for a name the browser keeps for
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
};
