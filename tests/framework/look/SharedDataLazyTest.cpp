/*
 * Checks that the shared image store decodes its pictures only when they are first needed. Making
 * processors leaves it undecoded, and the first read or an ahead-of-time request decodes every
 * slot. The result must match decoding everything at once and then adjusting it. GatedSource
 * supplies the pictures so a test can stop the store's thread at a chosen slot, count its decodes
 * and then release it. prepareImages starts that thread and reports back through a callback, and
 * cancelCallback can withdraw the callback for a given owner.
 */
#include "SharedDataTestSupport.h"

#include "TestSupport.h"
#include "framework/settings/GlobalSettings.h"
#include "processor/TumbaloAudioProcessor.h"

using tumbalo::test::DeadlockGuard;
using tumbalo::test::everySlotIs;
using tumbalo::test::GatedSource;
using tumbalo::test::pumpMessagesUntil;
using tumbalo::test::pumpPendingMessages;
using tumbalo::test::samePixels;

namespace
{
/** What the editor saw before images were decoded on first use: every slot decoded from its
    embedded PNG at once, then given the brightness and contrast. */
juce::Image eagerlyRenderedSlot (int slot, float brightness, float contrast)
{
    // A slot whose embedded PNG fails to decode falls back to its placeholder before the
    // adjustment, so the comparison always has an image to compare against.
    auto decodedImage = SharedData::decodeEmbeddedImage (slot);
    if (! decodedImage.isValid())
        decodedImage = SharedData::makePlaceholder (slot);
    return SharedData::applyBrightnessContrast (decodedImage, brightness, contrast);
}

// Reads go through store.getImage, so on an undecoded store the first read is what triggers
// decoding; each mismatch is reported with the slot's resource name.
void expectEverySlotAsEagerlyRendered (const SharedData& store, float brightness, float contrast)
{
    for (int slot = 0; slot < SharedData::numImages; ++slot)
        EXPECT_TRUE (samePixels (store.getImage (slot), eagerlyRenderedSlot (slot, brightness, contrast)))
            << SharedData::getSlotInfo (slot).resourceName;
}

struct Look
{
    const char* name;
    float brightness, contrast;
};

// One neutral look and one with nonzero values, so each test checks both that nothing is adjusted
// and that saved brightness and contrast reach the images.
constexpr Look looks[] = { { "neutral", 0.0f, 0.0f }, { "stored brightness and contrast", 0.3f, -0.2f } };

void writeLook (const Look& look)
{
    // Saves brightness and contrast into the product settings, where a processor made afterwards
    // reads them; ASSERT_TRUE only leaves this helper, and a failed save is still recorded against
    // the test.
    GlobalSettings writer;
    writer.setProductDouble ("Brightness", look.brightness, false);
    writer.setProductDouble ("Contrast", look.contrast, false);
    ASSERT_TRUE (writer.saveProductSettings());
}
} // namespace

TEST (SharedDataLazy, MakingProcessorsDecodesNothingUntilAnImageIsRead)
{
    for (const auto& look : looks)
    {
        SCOPED_TRACE (look.name);
        tumbalo::test::useFreshDataFolder();
        writeLook (look);

        auto first = std::make_unique<TumbaloAudioProcessor>();
        auto second = std::make_unique<TumbaloAudioProcessor>();
        ASSERT_EQ (first->sharedData.get(), second->sharedData.get());
        // The store is shared across the whole process, so a count of two proves that only these
        // processors hold it and that it took the look written above, not one left over by an
        // earlier test.
        ASSERT_EQ (first->sharedData.use_count(), 2) << "another test still holds the process's store";
        // Two processors existing must not have decoded anything yet.
        EXPECT_FALSE (first->sharedData->imagesReady());

        // The first read is what an editor does when it builds its controls.
        expectEverySlotAsEagerlyRendered (*second->sharedData, look.brightness, look.contrast);
        // Both processors hold the same store, so reading through one marks the images ready for
        // the other as well.
        EXPECT_TRUE (first->sharedData->imagesReady());
    }
}

TEST (SharedDataLazy, ImagesDecodedAheadOnTheStoreThreadEqualTheEagerlyRenderedOnes)
{
    for (const auto& look : looks)
    {
        SCOPED_TRACE (look.name);
        SharedData store;
        // Setting values does not decode; the images stay undecoded until asked for.
        store.update (look.brightness, look.contrast, {}); // as the processor does with stored values
        EXPECT_FALSE (store.imagesReady());

        std::atomic<bool> ready { false }, onStoreThread { false };
        store.prepareImages ([&]
                             {
                                 // The store is itself the decoding thread, so comparing the
                                 // current thread with its address shows where the callback ran;
                                 // both flags are atomics because they are written there and read
                                 // on this thread.
                                 onStoreThread = juce::Thread::getCurrentThread() == &store;
                                 ready = store.imagesReady();
                             });
        // Keeps the message loop turning until the callback has reported readiness.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return ready.load(); }));
        EXPECT_TRUE (onStoreThread);
        expectEverySlotAsEagerlyRendered (store, look.brightness, look.contrast);
    }
}

TEST (SharedDataLazy, AnImageReadDuringTheDecodeWaitsForItAndDecodesOnlyOnce)
{
    // Holds the decode at three different slots, so the reads arrive at different points of the
    // pass.
    for (int heldSlot : { 0, 20, 35 })
    {
        GatedSource source;
        SharedData store (source.function());
        store.update (0.25f, 0.5f, {});
        EXPECT_EQ (source.calls.load(), 0) << heldSlot;

        // holdAtSlot makes the source block at that slot after signalling entered, until release
        // is signalled; waiting for entered ensures the reads below start while the store's thread
        // is held.
        source.holdAtSlot = heldSlot;
        store.prepareImages();
        ASSERT_TRUE (source.entered.wait (tumbalo::test::giveUpMs (tumbalo::test::hangBoundMs))) << heldSlot;
        EXPECT_FALSE (store.imagesReady()) << heldSlot;

        // Releases the held decode from another thread after 20 ms, because the reads below block
        // this thread until the decode finishes.
        std::thread releaser ([&] { juce::Thread::sleep (20); source.release.signal(); });
        {
            DeadlockGuard guard ("reading an image while the store's thread decodes");
            // Every slot must come back adjusted with the current values, so a read made during
            // the decode waits for it instead of returning an empty slot.
            EXPECT_TRUE (everySlotIs (store, 0.25f, 0.5f)) << heldSlot; // never an empty slot
        }
        releaser.join();
        // One source call per slot shows that the reads waited for the running decode rather than
        // decoding the slots a second time.
        EXPECT_EQ (source.calls.load(), SharedData::numImages) << heldSlot;
    }
}

TEST (SharedDataLazy, AskingAheadCallsTheOwnerBackOnceWhetherOrNotTheImagesWereReady)
{
    // Covers both orders: asking ahead on an untouched store, and asking ahead on one where a read
    // of slot 3 came first.
    for (bool readBefore : { false, true })
    {
        GatedSource source;
        SharedData store (source.function());
        if (readBefore)
            store.getImage (3);

        std::atomic<int> calls { 0 };
        std::atomic<bool> sawReadyImages { false };
        int window = 0;
        // The window address registers the owner whose callback cancelCallback could withdraw;
        // sawReadyImages records whether the images were finished and neutral when the callback
        // ran.
        store.prepareImages ([&]
                             {
                                 const juce::MessageManagerLock lock;
                                 ++calls;
                                 sawReadyImages = store.imagesReady() && everySlotIs (store, 0.0f, 0.0f);
                             },
                             &window);

        ASSERT_TRUE (pumpMessagesUntil ([&] { return calls.load() == 1; })) << readBefore;
        // After the first answer the queue is drained, left for 20 ms and drained again, so a late
        // second callback would be counted before the check.
        pumpPendingMessages();
        juce::Thread::sleep (20);
        pumpPendingMessages();
        EXPECT_EQ (calls.load(), 1) << readBefore;
        EXPECT_TRUE (sawReadyImages) << readBefore;
        // Even when a read came first, the source was called only once per slot in total, so
        // asking ahead afterwards decodes nothing new.
        EXPECT_EQ (source.calls.load(), SharedData::numImages) << readBefore;
    }
}

TEST (SharedDataLazy, AnEditorClosedBeforeTheImagesAreReadyIsNeverCalledBack)
{
    GatedSource source;
    SharedData store (source.function());
    std::atomic<int> calls { 0 };
    int window = 0;

    // Holding at slot 12 keeps the decode unfinished while its owner is withdrawn, as happens when
    // an editor closes mid-decode.
    source.holdAtSlot = 12;
    store.prepareImages ([&] { ++calls; }, &window);
    ASSERT_TRUE (source.entered.wait (tumbalo::test::giveUpMs (tumbalo::test::hangBoundMs)));
    store.cancelCallback (&window);
    source.release.signal();

    std::atomic<bool> laterAnswered { false };
    // A second request with no owner is waited for, which gives any callback for the withdrawn
    // owner time to arrive before calls is checked.
    store.prepareImages ([&] { laterAnswered = true; });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return laterAnswered.load(); }));
    pumpPendingMessages();
    EXPECT_EQ (calls.load(), 0);
}

TEST (SharedDataLazy, PassesWithTheValuesTheImagesCarryAlreadyDecodeNothing)
{
    GatedSource source;
    SharedData store (source.function());
    store.update (0.1f, 0.2f, {});
    EXPECT_TRUE (everySlotIs (store, 0.1f, 0.2f));
    // The first read decoded every slot; its count is the baseline for what later updates add.
    const int afterFirstRead = source.calls.load();

    // Another instance with the same stored look, made while the images are in use.
    store.update (0.1f, 0.2f, {});
    // These are the same values the images already carry, so no slot is decoded again.
    EXPECT_EQ (source.calls.load(), afterFirstRead);

    store.update (0.0f, 0.2f, {});
    // Changing only brightness calls the source once more for each slot.
    EXPECT_EQ (source.calls.load(), afterFirstRead + SharedData::numImages);
    EXPECT_TRUE (everySlotIs (store, 0.0f, 0.2f));
}

TEST (SharedDataLazy, ManyProcessorsMadeAtOnceOnSeveralThreadsShareOneUndecodedStore)
{
    tumbalo::test::useFreshDataFolder();
    constexpr int numThreads = 4, perThread = 3;
    std::vector<std::unique_ptr<TumbaloAudioProcessor>> processors (numThreads * perThread);
    {
        // A manual-reset event holds all four threads until it is signalled, so they make their
        // processors together and race for the one store.
        juce::WaitableEvent go (true);
        std::vector<std::thread> threads;
        for (int t = 0; t < numThreads; ++t)
            threads.emplace_back ([&, t]
                                  {
                                      go.wait (-1);
                                      for (int i = 0; i < perThread; ++i)
                                          processors[(size_t) (t * perThread + i)] = std::make_unique<TumbaloAudioProcessor>();
                                  });
        go.signal();
        for (auto& thread : threads)
            thread.join();
    }

    const auto* store = processors.front()->sharedData.get();
    ASSERT_NE (store, nullptr);
    for (const auto& processor : processors)
        EXPECT_EQ (processor->sharedData.get(), store);
    // Twelve processors share one store, and each holds it exactly once.
    EXPECT_EQ (processors.front()->sharedData.use_count(), (long) processors.size());
    EXPECT_FALSE (store->imagesReady());
}

TEST (SharedDataLazy, OpeningAnEditorStartsTheDecodeAndItsFirstReadGetsTheFinishedImages)
{
    tumbalo::test::useFreshDataFolder();
    writeLook (looks[1]);
    TumbaloAudioProcessor processor;
    ASSERT_EQ (processor.sharedData.use_count(), 1) << "another test still holds the process's store";
    EXPECT_FALSE (processor.sharedData->imagesReady());

    // Creating the editor is what starts the decode ahead of the editor's first read.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ASSERT_NE (editor, nullptr);

    // Read at once, while the store's thread is decoding: the read waits rather than seeing an empty slot.
    expectEverySlotAsEagerlyRendered (*processor.sharedData, looks[1].brightness, looks[1].contrast);
    EXPECT_TRUE (processor.sharedData->imagesReady());
    editor.reset();
}
