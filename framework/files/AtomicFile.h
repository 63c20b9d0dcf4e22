#pragma once

#include "framework/files/AtomicReplacement.h"

#include <juce_core/juce_core.h>

#include <string>

/**
    Replaces a file's whole content so that a reader sees either the old file or the new one, never a
    mixture: the data goes to a hidden temporary sibling, every write is checked, the sibling is
    synced to disk and its size compared, and only then is it renamed over the target. The new file
    takes the permission bits and the owner of the file it replaces: a file whose owner this process
    cannot keep (another user's) is refused and left as it is.

    A write that fails for any reason (no space, no permission, a read-only file system, a short
    write) fails with the system's own words for the cause ("No space left on device") and leaves the
    target exactly as it was; the temporary sibling is removed.

    Only a plain file, or a name where nothing is yet, is replaced. Anything else there (a symbolic
    link, a folder, a FIFO, a device) is refused and left as it is: the rename would put a file in
    its place. The presets' writers resolve and check links themselves before they come here; the
    user's own data files (settings, favourites, patterns...) come through UserDataFile, which
    follows a link to the file it names and replaces that one.

    Threads: any; it touches only the file system. Two writers of the same target do not coordinate:
    the last rename wins.

    The whole sequence (checks, work file, sync, size, rename, refusals that name the place at fault,
    keeping the owner or refusing) is AtomicReplacement's; this is that for data already in memory.
*/
struct AtomicFile
{
    /** Ok, or a failure whose message is the cause alone, ready to follow "could not be written: ":
        for the presets' writers, which name the file and its folder themselves. */
    static juce::Result replace (const juce::File& target, const void* data, size_t numBytes);

    /** The same for a target named by its bytes (a real place: LinkFollower's end, or a name with no
        link in it), kept exactly; the message names the place at fault where that is the folder or
        the owner (AtomicReplacement); fault, when given, says whose the failure is. */
    static juce::Result replace (const std::string& target, const void* data, size_t numBytes,
                                 AtomicReplacement::Fault* fault = nullptr);

    static bool replaceWithData (const juce::File& target, const void* data, size_t numBytes);

    /** True when target is a plain file, not a link to one, or nothing is there yet. */
    static bool isReplaceable (const juce::File& target);

    /** Writes the text as UTF-8 without a byte-order mark, with every line end written as lineFeed. */
    static bool replaceWithText (const juce::File& target, const juce::String& text, const char* lineFeed = "\r\n");

    /** The cause for what lies at a name that is not a plain file: "it is a folder", "it is a FIFO",
        "it is a device", "it is a socket", "it is a symbolic link"; empty for a plain file or nothing. */
    static juce::String refusalFor (const juce::File& name);

    /** The system's own words for an error number ("Permission denied", "Read-only file system"). */
    static juce::String describeError (int errorNumber);

    /** Writes every byte to fd, however the kernel splits the writes; false with error set when
        one fails (a write that takes nothing is a lack of space). */
    static bool writeAll (int fd, const void* data, size_t numBytes, int& error);
};
