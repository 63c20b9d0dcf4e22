#pragma once

#include <juce_core/juce_core.h>

/**
    Writes the user's own data files: the settings files, the MIDI-learn map, the favourites, the
    pattern files and the exported MIDI file. Many users keep such files elsewhere (a dotfiles
    folder) and link them in, so a symbolic link at the name is followed, through any number of
    links, to the file it finally names, and that file is replaced atomically in its own folder
    (AtomicFile): the link stays a link, and the file keeps its permission bits.

    Refused, with the reason: a link that loops or goes too deep, a link into a folder that does not
    exist, and a name that leads to a folder, a FIFO, a device or a socket. A name where nothing is
    yet is made as a plain file when its folder exists. A dangling link into an existing folder makes
    the file the link names.

    Every failure's message is the cause alone ("Permission denied", "it is a folder"), ready to
    follow "could not be written: ".

    Presets, banks and categories are not written here: their store refuses links (PresetRootCheck).

    Threads: stateless; any thread. It touches only the file system.
*/
struct UserDataFile
{
    /** Where the chain of links at name ends: the first path that is no link (it may not exist).
        Fails only for a link that loops, goes too deep or cannot be read. */
    static juce::Result followLinks (const juce::File& name, juce::File& end);

    /** The file a name finally leads to once every link on the way is followed: the name itself
        when it is no link. Fails (target empty) for a loop, a link into a missing folder, or an end
        that is not a plain file (a folder, a FIFO, a device), saying which. */
    static juce::Result resolve (const juce::File& name, juce::File& target);

    static juce::Result replaceWithData (const juce::File& name, const void* data, size_t numBytes);

    /** Writes the text as UTF-8 without a byte-order mark, with every line end written as lineFeed. */
    static juce::Result replaceWithText (const juce::File& name, const juce::String& text, const char* lineFeed = "\r\n");

    /** "<subject> could not be written: <cause>." for a failure of the functions above. */
    static juce::String describeFailure (const juce::String& subject, const juce::Result& failure);
};
