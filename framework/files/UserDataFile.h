#pragma once

// framework/files: the user's files on disk. A name becomes part of a path only through
// FileNameRules; a write follows links as the kernel does (LinkFollower, RealPath) and replaces the
// file atomically (AtomicReplacement, AtomicFile); bytes from outside are checked as UTF-8 first
// (Utf8Text). The ground floor: it includes no other room, so anything may use it.

#include "framework/files/LinkFollower.h"

#include <juce_core/juce_core.h>

#include <string>

/**
    Writes the user's own data files: the settings files, the MIDI-learn map, the favourites, the
    pattern files and the exported MIDI file. Many users keep such files elsewhere (a dotfiles
    folder) and link them in, so the name is followed as the kernel follows it (LinkFollower: up to
    40 links, each ".." taken in the real folder) to the file it finally names, and that file is
    replaced atomically in its own folder (AtomicReplacement): the link stays a link, and the file
    keeps its permission bits and its owner.

    Refused, with the reason: a link that loops or goes through more than 40 links, a link into a
    folder that does not exist, a name that leads to a folder, a FIFO, a device or a socket, and a
    file this user may not write or whose owner the replacement could not keep. A name where nothing
    is yet is made as a plain file when its folder exists. A dangling link into an existing folder
    makes the file the link names.

    Every failure's message is ready to follow "could not be written: ", and names the place at
    fault when that is not the name itself: the file a link leads to, or the folder that refuses.

    Presets, banks and categories are not written here: their store refuses links (PresetRootCheck).

    Names are bytes; the juce::File forms pass the path's UTF-8.

    Threads: stateless; any thread. It touches only the file system.
*/
struct UserDataFile
{
    /** Where name really leads (LinkFollower::follow). Fails only for a link that loops, goes too
        deep or cannot be read; a missing folder (or a file in its place) on the way gives where the
        name would lead were the folder there. */
    static juce::Result followLinks (const juce::File& name, juce::File& end);

    /** The file a name finally leads to once every link on the way is followed: the name itself
        when it holds no link. Fails (target empty) for a loop, a link into a missing folder, or an
        end that is not a plain file (a folder, a FIFO, a device), saying which and where. */
    static juce::Result resolve (const std::string& name, std::string& target);
    static juce::Result resolve (const juce::File& name, juce::File& target);

    static juce::Result replaceWithData (const std::string& name, const void* data, size_t numBytes);
    static juce::Result replaceWithData (const juce::File& name, const void* data, size_t numBytes);

    /** Writes the text as UTF-8 without a byte-order mark, with every line end written as lineFeed. */
    static juce::Result replaceWithText (const juce::File& name, const juce::String& text, const char* lineFeed = "\r\n");

    /** The identity, size and modification time of the file the name leads to, as text ("" when
        there is none): it changes with every replacement, so a reader can tell that another writer
        stored the file since it last read it without reading it again. */
    static juce::String stamp (const juce::File& name);

    /** "<subject> could not be written: <cause>." for a failure of the functions above. */
    static juce::String describeFailure (const juce::String& subject, const juce::Result& failure);
};
