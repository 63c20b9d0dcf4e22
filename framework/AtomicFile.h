#pragma once

#include <juce_core/juce_core.h>

/**
    Replaces a file's whole content so that a reader sees either the old file or the new one, never a
    mixture: the data goes to a hidden temporary sibling, is flushed to disk and checked, and only then
    is the sibling renamed over the target.

    A write that fails for any reason (no space, no permission, a short write) returns false and leaves
    the target exactly as it was; the temporary sibling is removed.

    Threads: any; it touches only the file system. Two writers of the same target do not coordinate:
    the last rename wins.
*/
struct AtomicFile
{
    static bool replaceWithData (const juce::File& target, const void* data, size_t numBytes);

    /** Writes the text as UTF-8 without a byte-order mark, with every line end written as lineFeed. */
    static bool replaceWithText (const juce::File& target, const juce::String& text, const char* lineFeed = "\r\n");
};
