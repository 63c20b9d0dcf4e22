#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

/**
    The process-wide store of the editor's 36 bitmap images: the window background (slot 0), the 21
    knob filmstrips in parameter order (slots 1 to 21, 65 frames stacked vertically) and the down and
    normal images of the power and play switches and of the five per-track buttons (slots 22 to 35).

    Every processor in the process shares one store (acquire()); it lives as long as one of them
    holds it. The images are decoded from the embedded PNGs and re-rendered with the user's
    brightness and contrast, either synchronously in the caller or on the store's own thread
    ("Tumbalo Images"), which then calls the owner back.

    The pictures are baked into the plug-in at build time as ready-to-draw pixels (BakedPictures.h),
    so with neutral brightness and contrast the slots simply point at them: nothing is decoded or
    copied, and only the rows that are drawn are ever read in. Nothing is done until the images are
    needed: hosts make instances to scan plug-ins and to load songs, and most of those never open an
    editor. The first read of a slot (getImage) fills all 36 slots with the brightness and contrast
    stored by then, or waits for a pass that is already running; prepareImages() lets an owner start
    that ahead on the store's thread and be called back once the images are ready, and imagesReady()
    tells whether a read would wait. A pass that changes pixels (brightness or contrast not 0) shares
    the slots among one thread per core, at the caller's priority.

    Threads
    - Construction, acquire(), loadImages(): any thread (the processor's constructor, normally the
      message thread). acquire() holds a process-wide spin lock while it decides whether to build
      a new store, so two processors made at once on different threads share one store; it decodes
      nothing.
    - update(), prepareImages() and cancelCallback(): the message thread, normally. They may be
      called from another thread too; see cancelCallback() for what such a caller waits for.
    - getImage(): any thread but the audio thread (its first call may decode, or wait for the decode).
    - imagesReady(), getBrightness(), getContrast(): any thread.
    - A slot is replaced whole under a short lock, so a reader gets either the old or the new image,
      never a torn one, and the copy it holds keeps its pixels alive.
    - Passes never overlap: a synchronous pass (or a first read) waits for a running background pass
      and vice versa.
    - Finished callbacks run on the store's thread while it holds the juce::MessageManagerLock.
      A callback may take its own juce::MessageManagerLock (it is re-entrant) and touch components.
      Because the message thread is parked while a callback runs, an owner that cancels its
      callback on the message thread never waits: once cancelCallback() (or update() with an empty
      callback) has returned, that callback is never called, and the owner may be destroyed.
    - A callback must not own the store (it would be destroyed on its own thread).
    - Destruction: any thread but the store's own. It stops a running pass between two images and
      abandons a callback that is still waiting for the message thread, so it returns promptly even
      while the message thread is blocked in it.
*/
class SharedData : public juce::Thread
{
public:
    static constexpr int numImages = 36;
    /** A pass that changes pixels shares its slots among at most this many threads (one per core). */
    static constexpr int maxPassThreads = 8;

    /** Supplies the decoded, unadjusted image of one slot (0..35). Called on the thread of the pass
        (the caller's or the store's), one slot at a time, never concurrently for one store. An
        invalid image stands for an image that could not be decoded. */
    using ImageSource = std::function<juce::Image (int slot)>;

    using Callback = std::function<void()>;

    /** Where a slot's pixels come from, and the size the editor expects of it. */
    struct SlotInfo
    {
        const char* resourceName;
        int width;
        int height;
    };

    /** Takes the slots' images from the embedded PNGs once they are first needed. */
    SharedData();

    /** Takes the slots' images from the given source instead of the embedded PNGs. */
    explicit SharedData (ImageSource source);

    ~SharedData() override;

    /** The process's store: the live one, or a new one (made under the holder's lock; its images
        are decoded when they are first needed). */
    static std::shared_ptr<SharedData> acquire();

    /** Replaces every slot with its freshly decoded, unadjusted image. */
    void loadImages();

    /** Stores the brightness and contrast (each limited to -0.5..0.5, a non-finite value counting as 0)
        and asks for a pass.

        With a callback: the owner's previous callback is replaced (it will not be called), the pass
        runs on the store's thread, and the callback is called there once the images carry these
        (or later) values. A request made while a pass runs gets a pass of its own afterwards.
        Callbacks of different owners are kept apart: every owner that asked is called back once.

        With an empty callback: the owner's callback is cancelled (as cancelCallback()) and the pass
        runs at once on the calling thread; nothing is called afterwards. While the images have not
        been decoded yet there is nothing to re-render: the values are kept, and the first read
        decodes the images with them. A pass whose values the images already carry changes nothing
        and is skipped.

        Owners that never pass an owner share one callback, the last one given. */
    void update (float newBrightness, float newContrast, Callback onFinished, const void* owner = nullptr);

    /** The owner's callback will not be called once this returns. A caller that does not hold the
        message manager lock (a thread other than the message thread) also waits for that callback
        to return if it is running. */
    void cancelCallback (const void* owner = nullptr);

    /** Asks for the images ahead of the first read: the store's thread decodes them (with the
        brightness and contrast stored by then) unless they are ready already. With a callback, the
        owner's previous callback is replaced and the new one is called on the store's thread, under
        the juce::MessageManagerLock as for update(), once the images are ready (at once, from that
        thread, when they already are). An editor that shows a busy overlay until then never sees an
        empty slot; one that simply reads getImage() waits for the decode instead. */
    void prepareImages (Callback onReady = {}, const void* owner = nullptr);

    /** Whether the slots hold their decoded images, so that getImage() answers without waiting. */
    bool imagesReady() const noexcept       { return decoded.load (std::memory_order_acquire); }

    /** A copy of the slot's current image (a null image for a slot outside 0..35). The first read
        of the store decodes the images on the calling thread, or waits for the store's thread
        when it is decoding them already. */
    juce::Image getImage (int slot) const;

    float getBrightness() const noexcept    { return brightness.load(); }
    float getContrast() const noexcept      { return contrast.load(); }

    /** A copy of the image with every pixel's red, green and blue moved by the brightness and
        stretched around 128 by the contrast; alpha is kept. A null image gives a null image. */
    static juce::Image applyBrightnessContrast (const juce::Image& image, float brightness, float contrast);

    /** One colour channel as applyBrightnessContrast changes it. */
    static juce::uint8 adjustChannel (int channel, float brightness, float contrast) noexcept;

    static const SlotInfo& getSlotInfo (int slot);

    /** The slot's picture as embedded in the plug-in: the pixels baked at build time, drawn where
        they lie (no decoding, no copy), or the slot's PNG decoded when no baked picture matches the
        slot; an invalid image when neither is there. */
    static juce::Image decodeEmbeddedImage (int slot);

    /** The slot's embedded PNG, decoded; an invalid image when it is missing or does not decode. */
    static juce::Image decodeEmbeddedPng (int slot);

    /** What a slot holds when its image cannot be decoded: a transparent image of the slot's size,
        so that the editor's layout stays intact and it draws nothing there. */
    static juce::Image makePlaceholder (int slot);

private:
    struct PendingCallback
    {
        const void* owner;
        Callback callback;
        std::uint64_t serial; // the request it waits for
    };

    void run() override;
    bool renderPass (bool stopWhenAskedToExit);
    bool adjustInParallel (std::array<juce::Image, numImages>& sources, float passBrightness, float passContrast,
                           bool stopWhenAskedToExit);
    bool abandonPass();
    /** True when brightness and contrast change no channel value, so a pass may keep the pixels. */
    static bool leavesPixelsAsTheyAre (float brightness, float contrast) noexcept;
    void decodeIfNeeded();
    void setCallback (const void* owner, Callback callback, bool newRequest);
    void startThreadOrAnswerHere();
    void deliverCallbacks (std::uint64_t renderedSerial);
    juce::Image loadSlot (int slot) const;
    void storeImage (int slot, juce::Image image);

    const ImageSource imageSource;

    std::array<juce::Image, numImages> images;
    mutable juce::SpinLock imageLock;

    std::atomic<float> brightness { 0.0f };
    std::atomic<float> contrast { 0.0f };

    // Serialises passes, so a synchronous pass never overlaps one on the store's thread.
    juce::CriticalSection passLock;

    // Set once the slots hold decoded images; never cleared.
    std::atomic<bool> decoded { false };

    // The values the slots' images carry (guarded by passLock; valid while decoded).
    float imagesBrightness = 0.0f;
    float imagesContrast = 0.0f;

    // Guards the callbacks and the running-callback state; never held while a callback runs.
    std::mutex callbackMutex;
    std::condition_variable callbackReturned;
    std::vector<PendingCallback> callbacks;
    const void* runningOwner = nullptr;
    bool callbackRunning = false;

    std::atomic<std::uint64_t> requestedSerial { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SharedData)
};
