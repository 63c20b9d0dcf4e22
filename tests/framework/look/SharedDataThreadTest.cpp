#include "SharedDataTestSupport.h"

#include "framework/ThreadNames.h"

#include <pthread.h>

using tumbalo::test::DeadlockGuard;
using tumbalo::test::everySlotIs;
using tumbalo::test::GatedSource;
using tumbalo::test::makeSlotImage;
using tumbalo::test::pumpMessagesUntil;
using tumbalo::test::pumpPendingMessages;
using tumbalo::test::samePixels;

namespace
{
/** What an editor's finished callback does: takes the message manager lock and looks at the
    images; records how often and how it ran. */
struct Recorder
{
    SharedData::Callback callback (SharedData& store, float brightness, float contrast)
    {
        return [this, &store, brightness, contrast]
        {
            const juce::MessageManagerLock lock;
            ++calls;
            onStoreThread = juce::Thread::getCurrentThread() == &store;
            char name[16] {};
            pthread_getname_np (pthread_self(), name, sizeof (name));
            const std::lock_guard<std::mutex> guard (nameLock);
            threadName = name;
            sawItsValues = everySlotIs (store, brightness, contrast);
        };
    }

    std::atomic<int> calls { 0 };
    std::atomic<bool> onStoreThread { false };
    std::atomic<bool> sawItsValues { false };
    /** The name the system knows the calling thread by, as profilers show it. */
    std::mutex nameLock;
    std::string threadName;
};

/** Holds the store's next background pass at the given slot until released. */
void holdPassAt (GatedSource& source, int slot)
{
    source.holdAtSlot = slot;
}
} // namespace

TEST (SharedDataThread, ABackgroundPassCallsBackOnTheStoreThreadWithTheNewImages)
{
    GatedSource source;
    SharedData store (source.function());
    Recorder done;

    store.update (0.4f, 0.3f, done.callback (store, 0.4f, 0.3f));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return done.calls.load() == 1; }));
    EXPECT_TRUE (done.onStoreThread);
    EXPECT_TRUE (done.sawItsValues);
    {
        const std::lock_guard<std::mutex> guard (done.nameLock);
        EXPECT_EQ (done.threadName, corvel::ThreadNames::imageStore) << "the store's thread runs under another's name";
    }

    // The thread can serve the next request too.
    Recorder again;
    store.update (-0.2f, 0.1f, again.callback (store, -0.2f, 0.1f));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return again.calls.load() == 1; }));
    EXPECT_TRUE (again.sawItsValues);
    pumpPendingMessages();
    EXPECT_EQ (done.calls.load(), 1);
}

TEST (SharedDataThread, ASecondRequestDuringAPassEndsWithACallbackThatSeesItsValues)
{
    struct Case
    {
        const char* what;
        bool sameOwner;
        int firstCalls; // a replaced callback is never called; another owner's still is
    };
    for (const auto& c : { Case { "the same owner replaces its callback", true, 0 },
                           Case { "a second owner asks too", false, 1 } })
    {
        GatedSource source;
        SharedData store (source.function());
        Recorder first, second;
        int ownerA = 0, ownerB = 0;

        holdPassAt (source, 10);
        store.update (0.5f, 0.0f, first.callback (store, c.sameOwner ? 0.5f : -0.3f, c.sameOwner ? 0.0f : 0.2f), &ownerA);
        ASSERT_TRUE (source.entered.wait (tumbalo::test::giveUpMs (tumbalo::test::hangBoundMs))) << c.what;

        store.update (-0.3f, 0.2f, second.callback (store, -0.3f, 0.2f), c.sameOwner ? &ownerA : &ownerB);
        source.release.signal();

        ASSERT_TRUE (pumpMessagesUntil ([&] { return second.calls.load() == 1 && first.calls.load() == c.firstCalls; })) << c.what;
        EXPECT_TRUE (second.sawItsValues) << c.what;
        pumpPendingMessages();
        EXPECT_EQ (second.calls.load(), 1) << c.what;
        EXPECT_EQ (first.calls.load(), c.firstCalls) << c.what;
        if (c.firstCalls > 0)
        {
            EXPECT_TRUE (first.sawItsValues) << c.what; // its pass was overtaken: it sees the later values
        }
    }
}

TEST (SharedDataThread, AProcessorsSynchronousPassDoesNotDropAnEditorsCallback)
{
    GatedSource source;
    SharedData store (source.function());
    Recorder editor;
    int window = 0;

    holdPassAt (source, 20);
    store.update (0.25f, 0.25f, editor.callback (store, 0.25f, 0.25f), &window);
    ASSERT_TRUE (source.entered.wait (tumbalo::test::giveUpMs (tumbalo::test::hangBoundMs)));

    std::thread releaser ([&] { juce::Thread::sleep (20); source.release.signal(); });
    {
        DeadlockGuard guard ("a synchronous pass during a background pass");
        store.update (0.25f, 0.25f, {}); // another instance being constructed
    }
    releaser.join();

    ASSERT_TRUE (pumpMessagesUntil ([&] { return editor.calls.load() == 1; }));
    EXPECT_TRUE (editor.sawItsValues);
}

TEST (SharedDataThread, ACancelledCallbackIsNeverCalled)
{
    GatedSource source;
    SharedData store (source.function());
    Recorder cancelled, later;
    int window = 0;

    holdPassAt (source, 7);
    store.update (0.5f, 0.5f, cancelled.callback (store, 0.5f, 0.5f), &window);
    ASSERT_TRUE (source.entered.wait (tumbalo::test::giveUpMs (tumbalo::test::hangBoundMs)));
    store.cancelCallback (&window);
    source.release.signal();

    // A later request of another owner: once it is answered, the cancelled pass is long over.
    store.update (0.1f, 0.0f, later.callback (store, 0.1f, 0.0f));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return later.calls.load() == 1; }));
    pumpPendingMessages();
    EXPECT_EQ (cancelled.calls.load(), 0);
}

TEST (SharedDataThread, AnEditorClosingDuringAPassDoesNotDeadlockTheMessageThread)
{
    // The editor's callback waits for the message manager lock, while the message thread clears
    // the callback (with an empty one, which also runs a pass right here) as the window closes.
    for (int holdSlot : { 0, 35 })
    {
        GatedSource source;
        auto store = std::make_unique<SharedData> (source.function());
        Recorder editor;

        holdPassAt (source, holdSlot);
        store->update (0.5f, -0.5f, editor.callback (*store, 0.5f, -0.5f));
        ASSERT_TRUE (source.entered.wait (tumbalo::test::giveUpMs (tumbalo::test::hangBoundMs)));

        std::thread releaser ([&] { juce::Thread::sleep (20); source.release.signal(); });
        {
            DeadlockGuard guard ("clearing the callback on the message thread during a pass");
            store->update (0.5f, -0.5f, {});
        }
        releaser.join();

        pumpPendingMessages();
        EXPECT_TRUE (everySlotIs (*store, 0.5f, -0.5f));
        {
            // The store's thread must not be left stuck on the message manager lock either.
            DeadlockGuard guard ("destroying the store after the editor closed");
            store.reset();
        }
        pumpPendingMessages();
        EXPECT_EQ (editor.calls.load(), 0) << holdSlot;
    }
}

TEST (SharedDataThread, CancellingFromAnotherThreadWaitsForARunningCallback)
{
    GatedSource source;
    SharedData store (source.function());
    int window = 0;
    juce::WaitableEvent inCallback, letCallbackEnd;
    std::atomic<bool> callbackEnded { false }, endedBeforeCancelReturned { false };

    store.update (0.1f, 0.1f, [&]
                  {
                      const juce::MessageManagerLock lock;
                      inCallback.signal();
                      letCallbackEnd.wait (-1);
                      callbackEnded = true;
                  },
                  &window);

    std::thread canceller ([&]
                           {
                               inCallback.wait (-1);
                               std::thread ender ([&] { juce::Thread::sleep (20); letCallbackEnd.signal(); });
                               store.cancelCallback (&window);
                               endedBeforeCancelReturned = callbackEnded.load();
                               ender.join();
                           });

    // The message thread only has to hand its lock to the callback; the callback holds it until
    // it ends, which parks this thread in the meantime.
    {
        DeadlockGuard guard ("cancelling from another thread while the callback runs");
        EXPECT_TRUE (pumpMessagesUntil ([&] { return callbackEnded.load(); }));
        canceller.join();
    }
    EXPECT_TRUE (endedBeforeCancelReturned);
}

TEST (SharedDataThread, DestroyingTheStoreDuringAPassStopsBetweenTwoImages)
{
    GatedSource source;
    auto store = std::make_unique<SharedData> (source.function());
    Recorder editor;
    const int decodesBeforePass = source.calls.load();

    holdPassAt (source, 4);
    store->update (0.5f, 0.5f, editor.callback (*store, 0.5f, 0.5f));
    ASSERT_TRUE (source.entered.wait (tumbalo::test::giveUpMs (tumbalo::test::hangBoundMs)));

    std::thread releaser ([&] { juce::Thread::sleep (20); source.release.signal(); });
    {
        DeadlockGuard guard ("destroying the store during a pass");
        store.reset();
    }
    releaser.join();

    // The held image was the fifth of the pass; none after it was decoded.
    EXPECT_EQ (source.callsWhenHeld.load() - decodesBeforePass, 5);
    EXPECT_EQ (source.calls.load(), source.callsWhenHeld.load());
    pumpPendingMessages();
    EXPECT_EQ (editor.calls.load(), 0);
}

TEST (SharedDataThread, DestroyingTheStoreWhileItsCallbackWaitsForTheMessageThreadReturns)
{
    GatedSource source;
    auto store = std::make_unique<SharedData> (source.function());
    Recorder editor;
    const int decodesBeforePass = source.calls.load();

    store->update (0.2f, 0.2f, editor.callback (*store, 0.2f, 0.2f));

    // Without pumping messages the store's thread ends its pass and then waits for the message
    // thread; this thread (the message thread) now destroys the store.
    while (source.calls.load() - decodesBeforePass < SharedData::numImages)
        juce::Thread::sleep (1);
    juce::Thread::sleep (50);

    {
        DeadlockGuard guard ("destroying the store while its callback waits for the message thread");
        store.reset();
    }
    pumpPendingMessages();
    EXPECT_EQ (editor.calls.load(), 0);
}
