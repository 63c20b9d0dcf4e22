#pragma once

#include <juce_events/juce_events.h>

#include <functional>

/**
    Calls a function on the message thread at a short fixed interval while it exists.

    The audio thread hands work to the message thread by raising an atomic flag; the function
    checks the flags and does the work. This keeps the audio thread free of JUCE's message posting,
    which takes the message queue's lock and may allocate.

    Threads: construct and destroy on the message thread; the function runs on the message thread.
*/
class MessageThreadRelay : private juce::Timer
{
public:
    static constexpr int defaultIntervalMs = 20;

    explicit MessageThreadRelay (std::function<void()> callbackToUse, int intervalMs = defaultIntervalMs);
    ~MessageThreadRelay() override;

private:
    void timerCallback() override;

    std::function<void()> callback;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MessageThreadRelay)
};
