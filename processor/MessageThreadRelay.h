#pragma once

#include <juce_events/juce_events.h>

#include <functional>

/**
    Calls a function on the message thread at a fixed interval while it exists.

    The audio thread hands work to the message thread by raising an atomic flag; the function
    checks the flags and does the work. This keeps the audio thread free of JUCE's message posting,
    which takes the message queue's lock and may allocate.

    The interval is long (a second) because nothing the flags stand for is urgent while no one
    watches: an idle instance must cost next to nothing, and every timer tick wakes JUCE's timer
    thread and the message thread. Whoever needs the work done sooner (an open editor) runs the
    same function from its own, faster loop.

    Threads: construct and destroy on the message thread; the function runs on the message thread.
*/
class MessageThreadRelay : private juce::Timer
{
public:
    static constexpr int defaultIntervalMs = 1000;

    explicit MessageThreadRelay (std::function<void()> callbackToUse, int intervalMs = defaultIntervalMs);
    ~MessageThreadRelay() override;

    /** How often the function runs, in milliseconds. */
    int getIntervalMs() const noexcept { return getTimerInterval(); }

private:
    void timerCallback() override;

    std::function<void()> callback;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MessageThreadRelay)
};
