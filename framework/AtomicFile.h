#pragma once

#include <juce_core/juce_core.h>

/**
    Replaces a file's whole content so that a reader sees either the old file or the new one, never a
    mixture: the data goes to a hidden temporary sibling, is flushed to disk and checked, and only then
    is the sibling renamed over the target.

    A write that fails for any reason (no space, no permission, a short write) returns false and leaves
    the target exactly as it was; the temporary sibling is removed.

    Only a plain file, or a name where nothing is yet, is replaced. Anything else there (a symbolic
    link, a folder, a FIFO, a device) is refused and left as it is: the rename would put a file in
    its place, and a link is never written through here, since the callers resolve links and check
    that the resolved file stays inside its root before they write.

    Threads: any; it touches only the file system. Two writers of the same target do not coordinate:
    the last rename wins.
*/
struct AtomicFile
{
    static bool replaceWithData (const juce::File& target, const void* data, size_t numBytes);

    /** True when target is a plain file, not a link to one, or nothing is there yet. */
    static bool isReplaceable (const juce::File& target);

    /** Writes the text as UTF-8 without a byte-order mark, with every line end written as lineFeed. */
    static bool replaceWithText (const juce::File& target, const juce::String& text, const char* lineFeed = "\r\n");
};
