#include "processor/MessageThreadRelay.h"

MessageThreadRelay::MessageThreadRelay (std::function<void()> callbackToUse, int intervalMs)
    : callback (std::move (callbackToUse))
{
    startTimer (intervalMs);
}

MessageThreadRelay::~MessageThreadRelay()
{
    stopTimer();
}

void MessageThreadRelay::timerCallback()
{
    if (callback)
        callback();
}
