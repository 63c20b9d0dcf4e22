#pragma once

/**
    The idle wait of a JUCE message loop that runs on a thread of its own inside a plug-in: it
    sleeps until there is something to dispatch instead of looking every millisecond.

    Everything JUCE's Linux message loop dispatches arrives through a file descriptor it watches:
    posted messages (timers included) through its queue's socket, X events through the display
    connection, and whatever else registered a descriptor with the loop. Waiting in poll on those,
    plus a descriptor of the caller's own for "stop waiting", costs nothing while nothing happens.

    Threads: waitForWork on the thread that dispatches JUCE's messages (it reads JUCE's list of
    descriptors, which only that thread changes); wake from any thread.
*/
class MessageLoopWait
{
public:
    MessageLoopWait();
    ~MessageLoopWait();

    /** Sleeps until one of JUCE's descriptors is readable, wake() was called, or timeoutMs passed
        (the timeout bounds how long a descriptor JUCE opened meanwhile goes unwatched). False when
        it returned for the time alone. */
    bool waitForWork (int timeoutMs);

    /** Ends the current wait, or the next one at once. Any thread; no lock, no allocation. */
    void wake() noexcept;

private:
    const int wakeFd;

    MessageLoopWait (const MessageLoopWait&) = delete;
    MessageLoopWait& operator= (const MessageLoopWait&) = delete;
};
