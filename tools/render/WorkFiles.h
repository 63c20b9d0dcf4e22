#pragma once

#include "framework/files/AtomicReplacement.h"

#include <juce_core/juce_core.h>

/**
    The work files of tumbalo-render's outputs, begun, committed and discarded here (through the
    framework's AtomicReplacement, which makes, names and renames them) so that a stop by Ctrl-C
    (SIGINT), SIGTERM or a closed terminal (SIGHUP) removes every one of them before the tool ends:
    a render of an hour leaves no hidden file of hundreds of megabytes beside its target. Most work
    files have no name until their commit (which holds the lock), so no stop can find one; only
    those on a file system that cannot make unnamed files are listed here.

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

    /** replacement.begin (target), its work file known from then on. */
    static juce::Result begin (AtomicReplacement& replacement, const std::string& target);

    /** replacement.prepare (size), its work file forgotten if that removed it. */
    static juce::Result prepare (AtomicReplacement& replacement, juce::uint64 size);

    /** replacement.commit (size), its work file forgotten (renamed over the target, or removed). */
    static juce::Result commit (AtomicReplacement& replacement, juce::uint64 size);

    /** replacement.discard(), its work file forgotten. */
    static void discard (AtomicReplacement& replacement);
};
