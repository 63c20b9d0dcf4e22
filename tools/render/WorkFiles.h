#pragma once

#include <juce_core/juce_core.h>

/**
    The work files of tumbalo-render's outputs, made, renamed and removed here so that a stop by
    Ctrl-C (SIGINT), SIGTERM or a closed terminal (SIGHUP) removes every one of them before the tool
    ends: a render of an hour leaves no hidden file of hundreds of megabytes beside its target.

    Those signals are taken by a thread of this class that waits for them (sigwait), not by a
    handler: the deliverables' own JUCE installs a SIGINT handler of its own as it loads, which
    would swallow Ctrl-C, and a blocked signal reaches no handler at all. The tool blocks them in
    its first thread before any other thread starts, so every thread, the plug-in's included,
    inherits the block; a forked child gets them back.

    Threads: any; one lock guards the list of work files and every change to it, so a stop either
    finds a work file and removes it, or comes after its rename.
*/
class WorkFiles
{
public:
    /** In main, before any other thread starts: blocks the stop signals and starts the thread that
        waits for them. Without it the work files are still tracked, and removed by their owners. */
    static void takeOverStopSignals();

    /** Makes a new, empty work file with a unique name in folder (hidden, named after baseName);
        its descriptor (read and write), or -1 with errno set. mode is reduced by the umask. */
    static int create (const juce::File& folder, const juce::String& baseName, mode_t mode, juce::File& made);

    /** Renames a work file made here over target; false with errno set. */
    static bool renameOver (const juce::File& workFile, const juce::File& target);

    /** Removes a work file made here. */
    static void remove (const juce::File& workFile);
};
