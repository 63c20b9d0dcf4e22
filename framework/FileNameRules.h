#pragma once

#include <juce_core/juce_core.h>

/**
    The one gate through which a user-typed or file-supplied name becomes part of a path.

    A name passes when it is not empty, is not "." or "..", does not begin with "." (hidden files and
    our own ".corvel-" working folders) or "~" (which juce::File::getChildFile reads as the home
    folder), holds no slash, backslash or control character, and fits in 200 bytes of UTF-8 (most file
    systems allow 255 bytes for one name, and our temporary siblings add a prefix and a suffix).

    childOf() is the only way such a name becomes a file: it checks the name and then checks that the
    file it built lies directly in the folder meant, so even a rule missed here cannot point anywhere
    else.

    Threads: stateless; any thread.
*/
struct FileNameRules
{
    static constexpr size_t maximumNameBytes = 200;

    /** Trims the text, drops the characters juce::File::createLegalFileName drops, and trims again.
        The result still has to pass check(). */
    static juce::String clean (const juce::String& text);

    /** ok, or a failure whose message is one fixed sentence saying which rule the name breaks. */
    static juce::Result check (const juce::String& name);

    /** The child of folder named name, or an empty juce::File when the name fails check() or the
        child would not lie directly in folder. */
    static juce::File childOf (const juce::File& folder, const juce::String& name);
};
