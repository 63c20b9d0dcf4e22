#pragma once

#include <juce_core/juce_core.h>

/**
    Where a path really leads once every symbolic link on the way is resolved, and whether it then
    lies inside a given folder.

    A lexical check ("the path begins with the root's path") cannot tell: a folder below the root
    may be a link to anywhere. The presets' writers do not ask staysInside, though: they go through
    PresetRootCheck, which refuses every link below the presets folder wherever it leads, and uses
    this to say where a refused link leads.

    A path that does not exist yet is resolved through its deepest existing ancestor, the missing
    rest appended: that is where creating it would put it. A link that cannot be resolved (dangling,
    a loop, too deep) resolves to nothing and so stays inside nothing.

    Threads: stateless; any thread. It reads the file system only.
*/
struct RealPath
{
    /** The path with every link resolved, or an empty juce::File when some existing part of it cannot
        be resolved. */
    static juce::File of (const juce::File& file);

    /** True when file, resolved, is root itself or lies below it (root resolved too). */
    static bool staysInside (const juce::File& file, const juce::File& root);
};
