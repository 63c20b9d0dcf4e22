#pragma once

#include <juce_core/juce_core.h>

/**
    Where a path really leads once every symbolic link on the way is resolved, and whether a write
    there stays inside the folder it is meant for.

    A lexical check ("the path begins with the root's path") is not enough: a folder below the root
    may be a link to anywhere, and a write through it lands outside. So every place that writes into
    a root asks staysInside with the very file or folder it will create, replace or write through.

    A path that does not exist yet is resolved through its deepest existing ancestor, the missing
    rest appended: that is where creating it would put it. A link that cannot be resolved (dangling,
    a loop, too deep) resolves to nothing and so stays inside nothing: a write never follows it.

    Threads: stateless; any thread. It reads the file system only.
*/
struct RealPath
{
    /** The path with every link resolved, or an empty juce::File when some existing part of it cannot
        be resolved. */
    static juce::File of (const juce::File& file);

    /** True when file, resolved, is root itself or lies below it (root resolved too). */
    static bool staysInside (const juce::File& file, const juce::File& root);

    /** True when no link lies on the way from root down to file (file included): its real path is
        root's real path followed by the same names. root itself may be a link. */
    static bool passesNoLink (const juce::File& file, const juce::File& root);
};
