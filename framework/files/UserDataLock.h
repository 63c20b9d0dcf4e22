#pragma once

#include <juce_core/juce_core.h>

#include <string>

/**
    Holds one of the user's shared files (the settings files, the MIDI-learn map, the favourites)
    for one read-merge-replace, so that two writers, in this process or in others, never merge into
    the same old content and undo each other's change.

    The lock is the kernel's exclusive flock() on the folder that really holds the file (the end of
    its links, where the replacement is renamed in): a folder can be locked like a file, so nothing
    is made for it and no lock file is ever left beside the user's files, and the kernel drops the
    lock when its holder closes it, throws past it or dies. Every file in the folder shares the one
    lock; each save holds it for a few milliseconds.

    Waiting is bounded: a holder that does not let go within the bound (a process stopped in a
    debugger, or another writer saving without pause) makes the lock fail with a message, and the
    caller writes nothing rather than risk the other's change; its change stays for its next save. Where no lock can be taken at all (a folder this user may not read, one not
    made yet, a file system without flock) the caller goes on without one, as it would alone.

    Threads: one object on one thread; objects on several threads exclude one another.
*/
class UserDataLock
{
public:
    /** How long a writer waits for another one before it gives up. */
    static constexpr int defaultBoundMs = 2000;

    /** Locks the folder that holds the file the name leads to, waiting up to boundMs. */
    explicit UserDataLock (const juce::File& name, int boundMs = defaultBoundMs);
    ~UserDataLock();

    /** Ok when the lock is held or none could be taken; a failure when another writer held it past
        the bound, ready to follow "<name> could not be written: ". */
    const juce::Result& getResult() const noexcept { return result; }

    /** True while this object holds the folder's lock. */
    bool isHeld() const noexcept { return fd >= 0; }

    /** The folder the lock is taken on ("" when none was found). */
    const std::string& getFolder() const noexcept { return folder; }

private:
    int fd = -1;
    std::string folder;
    juce::Result result = juce::Result::ok();

    JUCE_DECLARE_NON_COPYABLE (UserDataLock)
};
