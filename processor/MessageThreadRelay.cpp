#include "processor/MessageThreadRelay.h"

MessageThreadRelay::MessageThreadRelay (std::function<bool()> callbackToUse)
    : callback (std::move (callbackToUse))
{
}

MessageThreadRelay::~MessageThreadRelay()
{
    stopTimer();
}

void MessageThreadRelay::start()
{
    if (! isTimerRunning())
        startTimer (intervalMs);
}

void MessageThreadRelay::timerCallback()
{
    if (! callback || ! callback())
        stopTimer();
}
