#pragma once

#include <juce_events/juce_events.h>

#include <functional>

/**
    Calls a function on the message thread once a second, from start() until the function says it
    has nothing left to wait for.

    The audio thread hands work to the message thread by raising an atomic flag; the function
    checks the flags and does the work. This keeps the audio thread free of JUCE's message posting,
    which takes the message queue's lock and may allocate.

    It runs only while there is something to wait for, and then slowly, because an instance nobody
    looks at must cost nothing: every tick wakes JUCE's timer thread and the message thread, and a
    process in which no timer was ever started has no timer thread at all. Whoever needs the work
    done sooner and for longer (an open editor) runs the same work from its own, faster loop.

    Threads: construct, start and destroy on the message thread; the function runs on the message
    thread.
*/
class MessageThreadRelay : private juce::Timer
{
public:
    static constexpr int intervalMs = 1000;

    /** The function does the flagged work and returns true while more is still to come. */
    explicit MessageThreadRelay (std::function<bool()> callbackToUse);
    ~MessageThreadRelay() override;

    /** Calls the function every intervalMs from now on, until it returns false. */
    void start();

    bool isRunning() const noexcept { return isTimerRunning(); }

private:
    void timerCallback() override;

    std::function<bool()> callback;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MessageThreadRelay)
};
