#pragma once

#include <string>

#include <sys/types.h>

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

    /** Makes a new, empty work file with a unique hidden name in the folder open at folderFd (the
        name is short whatever the target's, so that a target's name of any legal length leaves room
        for it); its descriptor (read and write), or -1 with errno set. mode is reduced by the
        umask. The folder's descriptor stays the caller's. */
    static int create (int folderFd, mode_t mode, std::string& name);

    /** Renames a work file made here over target, both in the folder open at folderFd; false with
        errno set. */
    static bool renameOver (int folderFd, const std::string& workName, const std::string& target);

    /** Removes a work file made here; false with errno set when the folder would not let it go. */
    static bool remove (int folderFd, const std::string& workName);
};
