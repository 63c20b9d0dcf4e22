// An open editor sleeps until something it shows may have changed: the processor counts every such
// change and wakes a sleeping editor once, from whichever thread made it, and stays quiet otherwise.

#include "SequencerTestSupport.h"

#include "processor/CorvelParameter.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tumbalo::test;

TEST (ShownStateSignal, ASleepingListenerIsWokenOnceWhateverTheNumberOfChanges)
{
    ShownStateSignal signal;
    // The count before this test's changes; 101 notifies follow it, one here and then 100 on the
    // thread.
    const auto seen = signal.changes();

    // Awake, changes are counted and nobody is woken.
    signal.notify();
    EXPECT_EQ (signal.wakeUps(), 0u);
    EXPECT_FALSE (signal.sleepUnlessChangedSince (seen)) << "a change since the last look must keep the listener awake";

    // Taking the current count as seen lets the listener go to sleep, which the burst below needs.
    ASSERT_TRUE (signal.sleepUnlessChangedSince (signal.changes()));
    // Joining the thread before the checks makes its count and wake-up visible on this one.
    std::thread ([&] { for (int i = 0; i < 100; ++i) signal.notify(); }).join();
    EXPECT_EQ (signal.changes(), seen + 101);
    EXPECT_EQ (signal.wakeUps(), 1u) << "a burst of changes wakes a sleeping listener once";

    // Marks the listener awake again, so the next notify is only counted.
    signal.stayAwake();
    signal.notify();
    EXPECT_EQ (signal.wakeUps(), 1u);
}

TEST (ShownStateSignal, TheProcessorNotifiesWhatAnEditorShowsAndNothingElse)
{
    // The host starts stopped, so the sequencer runs only once a case starts the transport.
    SequencerFixture f (false);
    auto& signal = f.processor.shownState;
    f.runner.block (256);

    struct Case
    {
        const char* name;
        std::function<void()> change;
        bool shown;
    };
    // The cases share one processor and run in order: each later one relies on the transport state
    // the earlier ones left.
    const Case cases[] = {
        { "a block with the sequencer stopped", [&] { f.runner.block (256); }, false },
        { "a parameter set on the audio thread", [&] { std::thread ([&] { f.processor.params[5]->setValue (0.25f); }).join(); }, true },
        { "a mute set by the host", [&] { f.processor.params[3]->setValue (1.0f); }, true },
        { "the host's transport starting the sequencer", [&] { f.head.playing = true; f.runner.block (256); }, true },
        { "a block that moves the playing step", [&] { f.runner.run (f.runner.elapsed + 44100, 256); }, true },
        { "the host's transport stopping it", [&] { f.head.playing = false; f.runner.block (256); }, true },
        { "another block with the sequencer stopped", [&] { f.runner.block (256); }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts from a sleeping listener with a fresh baseline, so a shown change adds
        // exactly one wake-up and a hidden one adds none.
        ASSERT_TRUE (signal.sleepUnlessChangedSince (signal.changes()));
        const auto wakeUps = signal.wakeUps();

        c.change();

        EXPECT_EQ (signal.wakeUps(), wakeUps + (c.shown ? 1u : 0u));
        // Wakes the listener so the next case's sleep starts from a known state.
        signal.stayAwake();
    }
}
