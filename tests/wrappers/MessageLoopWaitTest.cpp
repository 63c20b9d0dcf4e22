// The idle wait of the plug-ins' own message threads: it must sleep through nothing and end for
// everything JUCE's loop has to dispatch.

#include "MessageLoopStep.h"
#include "TestSupport.h"
#include "wrappers/common/MessageLoopWait.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace
{
// Long enough never to end a wait that something should have ended on a loaded machine; a wait
// that ends only for the time reports so, and the test fails.
const int generousWaitMs = tumbalo::test::giveUpMs (tumbalo::test::hangBoundMs);
} // namespace

TEST (MessageLoopWait, EndsForAWakeOrAMessagePostedFromAnotherThread)
{
    ASSERT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());

    struct Case { const char* name; std::function<void (MessageLoopWait&, std::atomic<bool>&)> fromAnotherThread; };
    const Case cases[] = {
        { "wake", [] (MessageLoopWait& wait, std::atomic<bool>&) { wait.wake(); } },
        { "a posted message", [] (MessageLoopWait&, std::atomic<bool>& delivered)
          { juce::MessageManager::callAsync ([&delivered] { delivered = true; }); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MessageLoopWait wait;
        std::atomic<bool> delivered { false };
        std::thread other ([&] { c.fromAnotherThread (wait, delivered); });

        EXPECT_TRUE (wait.waitForWork (generousWaitMs));
        other.join();

        while (juce::dispatchNextMessageOnSystemQueue (true)) {}
        EXPECT_EQ (delivered.load(), juce::String (c.name) == "a posted message");
    }
}

TEST (MessageLoopWait, AWakeThatCameBeforeTheWaitEndsIt)
{
    // A thread asked to stop just before it went to sleep must not sleep through the request.
    MessageLoopWait wait;
    wait.wake();
    EXPECT_TRUE (wait.waitForWork (generousWaitMs));
}
