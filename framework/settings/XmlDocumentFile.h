#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/**
    Whole XML documents kept in files (presets, patterns, favourites): read with the same careful
    decoding as the settings files, and written atomically.

    Threads: stateless; any thread.
*/
struct XmlDocumentFile
{
    /** The largest document file that is read at all (real ones are a few kilobytes). */
    static constexpr juce::int64 maximumBytes = 4 * 1024 * 1024;

    /** The file's root element, or a failure that says why there is none. */
    static juce::Result read (const juce::File& file, std::unique_ptr<juce::XmlElement>& root);

    /** What a symbolic link at the file's name means to write. */
    enum class Links
    {
        refuse,   // presets: their store resolves and checks links itself, a link here is refused
        follow    // the user's own files (patterns, favourites): written through to the linked file
    };

    /** Writes a whole document atomically: the old file stays as it was unless the new one was
        written completely. Makes the missing parent folders. A failure names the system's cause. */
    static juce::Result write (const juce::File& file, const juce::XmlElement& root, Links links = Links::refuse);
};
