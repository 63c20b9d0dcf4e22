/*
 * Checks how the image store is shared and what its slots hold. acquire hands out one process-wide
 * instance, freed with its last holder, and processors made on several threads get that same
 * instance. Every embedded slot has the size its slot info gives. Neutral slots draw straight from
 * the baked pixel arrays, while adjusted ones are separate copies. Other tests give the store an
 * image function in place of the embedded pictures to cover missing pictures, out-of-range values
 * and slots, and reads on the calling thread.
 */
#include "SharedDataTestSupport.h"

#include "framework/look/PngDecoder.h"
#include "processor/TumbaloAudioProcessor.h"
#include "resources/BakedPictures.h"

using tumbalo::test::everySlotIs;
using tumbalo::test::makeSlotImage;
using tumbalo::test::samePixels;

namespace
{
// Builds each slot's image with makeSlotImage, so these tests do not depend on the embedded
// pictures.
SharedData::ImageSource syntheticSource()
{
    return [] (int slot) { return makeSlotImage (slot); };
}
} // namespace

TEST (SharedDataStore, TwoAcquiresShareOneStoreAndTheLastReleaseFreesIt)
{
    auto first = SharedData::acquire();
    auto second = SharedData::acquire();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first.get(), second.get());

    // A weak pointer watches the store without holding it, so its expiry shows the moment the last
    // holder lets go.
    std::weak_ptr<SharedData> watch = first;
    first.reset();
    // One holder remains, so the store lives on and still serves images.
    EXPECT_FALSE (watch.expired());
    EXPECT_TRUE (second->getImage (0).isValid());

    second.reset();
    EXPECT_TRUE (watch.expired());

    // A store acquired after the last release is a new one, held only by this pointer.
    auto third = SharedData::acquire();
    ASSERT_NE (third, nullptr);
    EXPECT_EQ (third.use_count(), 1);
    EXPECT_TRUE (third->getImage (0).isValid());
}

TEST (SharedDataStore, TwoProcessorsShareOneStoreAndTheLastOneFreesIt)
{
    auto a = std::make_unique<TumbaloAudioProcessor>();
    auto b = std::make_unique<TumbaloAudioProcessor>();
    ASSERT_NE (a->sharedData, nullptr);
    EXPECT_EQ (a->sharedData.get(), b->sharedData.get());

    std::weak_ptr<SharedData> watch = a->sharedData;
    // Slot 0's image is kept so it can show that b's images are unchanged when a is destroyed.
    const auto backgroundBefore = b->sharedData->getImage (0);

    a.reset();
    ASSERT_FALSE (watch.expired());
    EXPECT_TRUE (samePixels (b->sharedData->getImage (0), backgroundBefore));

    b.reset();
    EXPECT_TRUE (watch.expired());

    TumbaloAudioProcessor c;
    ASSERT_NE (c.sharedData, nullptr);
    EXPECT_EQ (c.sharedData.use_count(), 1);
}

TEST (SharedDataStore, ProcessorsMadeAtOnceOnDifferentThreadsShareOneStore)
{
    std::shared_ptr<SharedData> stores[4];
    {
        std::vector<std::thread> threads;
        for (auto& s : stores)
            threads.emplace_back ([&s] { s = SharedData::acquire(); });
        for (auto& t : threads)
            t.join();
    }
    for (auto& s : stores)
        EXPECT_EQ (s.get(), stores[0].get());
}

TEST (SharedDataStore, EveryEmbeddedSlotHasTheSizeTheEditorLaysOutFor)
{
    SharedData store;
    int knobStrips = 0;
    for (int slot = 0; slot < SharedData::numImages; ++slot)
    {
        const auto& info = SharedData::getSlotInfo (slot);
        const auto image = store.getImage (slot);
        ASSERT_TRUE (image.isValid()) << info.resourceName;
        EXPECT_EQ (image.getWidth(), info.width) << info.resourceName;
        EXPECT_EQ (image.getHeight(), info.height) << info.resourceName;
        // Slots 1 to 21 are counted as knob strips: each must have a height that is a whole
        // multiple of 65, and the count below requires exactly 21 of them.
        if (slot >= 1 && slot <= 21)
        {
            EXPECT_EQ (info.height % 65, 0) << info.resourceName;
            ++knobStrips;
        }
    }
    EXPECT_EQ (knobStrips, 21);
    EXPECT_EQ (juce::String (SharedData::getSlotInfo (0).resourceName), "background_new_png");
    // Reading every slot decodes on the caller without starting the store's thread.
    EXPECT_FALSE (store.isThreadRunning());
}

TEST (SharedDataStore, EveryBakedPictureIsItsDecodedPngPixelForPixel)
{
    for (int slot = 0; slot < SharedData::numImages; ++slot)
    {
        const auto& info = SharedData::getSlotInfo (slot);
        const auto baked = SharedData::decodeEmbeddedImage (slot);
        const auto png = SharedData::decodeEmbeddedPng (slot);
        ASSERT_TRUE (baked.isValid() && png.isValid()) << info.resourceName;
        EXPECT_EQ (baked.getFormat(), png.getFormat()) << info.resourceName;
        EXPECT_TRUE (samePixels (baked, png)) << info.resourceName;

        // Drawn where it lies: no decode, no copy.
        const juce::Image::BitmapData data (baked, juce::Image::BitmapData::readOnly);
        // The baked image's pixel data is the baked array itself.
        EXPECT_EQ (data.data, tumbalo::artwork::bakedStorePictures()[(size_t) slot].pixels) << info.resourceName;
    }
}

TEST (SharedDataStore, NeutralSlotsUseTheBakedPixelsAndAdjustedOnesAreCopiesThatLeaveThemAlone)
{
    SharedData store;
    const auto* bakedBackground = tumbalo::artwork::bakedStorePictures()[0].pixels;
    const auto pixelsOf = [] (const juce::Image& image)
    {
        return juce::Image::BitmapData (image, juce::Image::BitmapData::readOnly).data;
    };
    const auto png = SharedData::decodeEmbeddedPng (0);

    // With neutral values, the slot image uses the baked array directly.
    EXPECT_EQ (pixelsOf (store.getImage (0)), bakedBackground);

    store.update (0.3f, 0.2f, {});
    const auto adjusted = store.getImage (0);
    EXPECT_NE (pixelsOf (adjusted), bakedBackground);
    EXPECT_TRUE (samePixels (adjusted, SharedData::applyBrightnessContrast (png, 0.3f, 0.2f)));
    // Adjusting works on a copy, so the baked picture still matches its PNG afterwards.
    EXPECT_TRUE (samePixels (SharedData::decodeEmbeddedImage (0), png));

    // A copy of a baked picture is ordinary pixels that may be drawn into.
    auto copy = SharedData::decodeEmbeddedImage (0).createCopy();
    EXPECT_NE (pixelsOf (copy), bakedBackground);
    copy.clear (copy.getBounds(), juce::Colours::red);
    // Drawing into a copy leaves the baked picture unchanged.
    EXPECT_TRUE (samePixels (SharedData::decodeEmbeddedImage (0), png));

    store.update (0.0f, 0.0f, {});
    // Going back to neutral returns the slot to the baked array rather than keeping an adjusted
    // copy.
    EXPECT_EQ (pixelsOf (store.getImage (0)), bakedBackground);
}

TEST (SharedDataStore, AMissingOrBrokenImageBecomesATransparentImageOfItsSlotsSize)
{
    // Starts with a PNG signature but holds no valid chunks, so PngDecoder returns a null image.
    const char broken[] = "\x89PNG\r\n\x1a\n not really";
    SharedData store ([&] (int slot)
                      {
                          if (slot == 0) return juce::Image();
                          if (slot == 22) return PngDecoder::decode (broken, sizeof (broken));
                          return makeSlotImage (slot);
                      });

    // Nonzero values check that the transparent fallback stays transparent after adjustment.
    store.update (0.5f, 0.5f, {});
    for (int slot : { 0, 22 })
    {
        const auto image = store.getImage (slot);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), SharedData::getSlotInfo (slot).width);
        EXPECT_EQ (image.getHeight(), SharedData::getSlotInfo (slot).height);
        EXPECT_EQ (image.getPixelAt (0, 0).getARGB(), 0u);
        EXPECT_EQ (image.getPixelAt (image.getWidth() - 1, image.getHeight() - 1).getARGB(), 0u);
    }
    // Other slots are unaffected by their neighbours' failures and still carry the adjustment.
    EXPECT_TRUE (samePixels (store.getImage (1), SharedData::applyBrightnessContrast (makeSlotImage (1), 0.5f, 0.5f)));
}

TEST (SharedDataStore, ASynchronousPassRendersOnTheCallerFromTheDecodedPixelsEveryTime)
{
    std::atomic<int> foreignDecodes { 0 };
    const auto caller = juce::Thread::getCurrentThreadId();
    // Counts source calls made from any thread other than the test's, to show that no decode runs
    // elsewhere.
    SharedData store ([&] (int slot)
                      {
                          if (juce::Thread::getCurrentThreadId() != caller)
                              ++foreignDecodes;
                          return makeSlotImage (slot);
                      });

    EXPECT_TRUE (everySlotIs (store, 0.0f, 0.0f));
    EXPECT_EQ (store.getBrightness(), 0.0f);
    EXPECT_EQ (store.getContrast(), 0.0f);

    // Two passes with the same values give the same images: adjustments never pile up.
    for (int pass = 0; pass < 2; ++pass)
    {
        // Repeating the same values must give the same images, so each pass starts from decoded
        // pixels and not from the previous result.
        store.update (0.3f, -0.2f, {});
        EXPECT_TRUE (everySlotIs (store, 0.3f, -0.2f)) << pass;
    }

    store.update (0.0f, 0.0f, {});
    EXPECT_TRUE (everySlotIs (store, 0.0f, 0.0f));

    EXPECT_EQ (foreignDecodes.load(), 0);
    EXPECT_FALSE (store.isThreadRunning());
}

TEST (SharedDataStore, ValuesOutsideTheUsedRangeAreLimitedAndNonNumbersCountAsZero)
{
    SharedData store (syntheticSource());
    struct Case { float in, expected; };
    // Values are limited to the range -0.5 to 0.5; NaN and infinity both become 0, so infinity is
    // not clamped to 0.5.
    const Case cases[] = { { 0.8f, 0.5f }, { -3.0f, -0.5f }, { 0.25f, 0.25f },
                           { std::numeric_limits<float>::quiet_NaN(), 0.0f },
                           { std::numeric_limits<float>::infinity(), 0.0f } };
    for (const auto& c : cases)
    {
        store.update (c.in, c.in, {});
        EXPECT_EQ (store.getBrightness(), c.expected) << c.in;
        EXPECT_EQ (store.getContrast(), c.expected) << c.in;
    }
    // The last case left both values at 0, so every slot is back to neutral.
    EXPECT_TRUE (everySlotIs (store, 0.0f, 0.0f));
}

TEST (SharedDataStore, ASlotOutsideTheTableReadsAsANullImage)
{
    SharedData store (syntheticSource());
    // Tests one slot below the table and one just past its end.
    EXPECT_FALSE (store.getImage (-1).isValid());
    EXPECT_FALSE (store.getImage (SharedData::numImages).isValid());
}

TEST (SharedDataStore, ACopiedImageKeepsItsPixelsAfterTheSlotIsReplaced)
{
    SharedData store (syntheticSource());
    const auto held = store.getImage (5);
    const auto before = held.createCopy();
    // held keeps its old pixels, so the update put a new image into slot 5 rather than changing
    // the one already handed out.
    store.update (0.5f, 0.5f, {});
    EXPECT_TRUE (samePixels (held, before));
    EXPECT_FALSE (samePixels (store.getImage (5), before));
}
