// JUCE's VST2 client (the plug-in entry point and JUCE's wrapper around our processor), compiled
// here rather than from JUCE's own plug-in client target, for one change in how it waits.
//
// While no host drives the loop (no editor open), JUCE keeps a message thread of its own that
// looks at the message queue and then sleeps for one millisecond, over and over: a thousand
// wake-ups a second in every process that has loaded the plug-in, whether anything happens or not.
// Both that thread and the host's idle calls reach the queue through one function, which is
// renamed below for this file only; ours dispatches exactly as JUCE's does and, on JUCE's own
// message thread only, sleeps until there is something to dispatch. The host's idle calls never
// wait.

#define dispatchNextMessageOnSystemQueue tumbaloVst2DispatchNextMessage
#include <juce_audio_plugin_client/juce_audio_plugin_client_VST2.cpp>
#undef dispatchNextMessageOnSystemQueue

#if JucePlugin_Build_VST && (JUCE_LINUX || JUCE_BSD)

#include "wrappers/common/MessageLoopWait.h"

namespace juce
{
// JUCE's Linux message queue (juce_linux_Messaging.cpp): dispatches what is pending, if anything.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);

namespace
{
// The wait's timeout only bounds how long a descriptor JUCE opened meanwhile goes unwatched.
constexpr int idleWaitMs = 500;

/** Sleeps on JUCE's message thread until there is work, and wakes when the thread is asked to stop
    (the host opening an editor takes the loop over, and stops the thread first). */
void waitOnPluginMessageThread (Thread& thread)
{
    // One per library: JUCE keeps one plug-in message thread, started anew whenever the host gives
    // the loop back. A wake left over from an earlier stop only costs one extra look at the queue.
    static MessageLoopWait wait;

    // Listening only for the wait's length: JUCE may delete the thread object as soon as its run
    // has returned, so nothing of ours may outlive that on the thread.
    struct StopWaker final : Thread::Listener
    {
        void exitSignalSent() override { wait.wake(); }
    } waker;

    thread.addListener (&waker);

    if (! thread.threadShouldExit())
        wait.waitForWork (idleWaitMs);

    thread.removeListener (&waker);
}
} // namespace

bool tumbaloVst2DispatchNextMessage (bool returnIfNoPendingMessages)
{
    if (dispatchNextMessageOnSystemQueue (returnIfNoPendingMessages))
        return true;

    auto* messageThread = dynamic_cast<MessageThread*> (Thread::getCurrentThread());
    if (messageThread == nullptr)
        return false;

    waitOnPluginMessageThread (*messageThread);
    return dispatchNextMessageOnSystemQueue (true);
}
} // namespace juce

#endif
