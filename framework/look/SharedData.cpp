#include "framework/look/SharedData.h"

#include "framework/look/BakedImage.h"
#include "framework/look/PngDecoder.h"
#include "framework/ThreadNames.h"
#include "resources/BakedPictures.h"

#include "BinaryData.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// The embedded PNG of each slot and the size the editor lays its controls out for.
constexpr SharedData::SlotInfo slotInfos[SharedData::numImages] = {
    { "background_new_png", 915, 585 },
    { "knob_bassdrum_volume_png", 104, 5720 },
    { "knob_bassdrum_pan_png", 97, 2405 },
    { "knob_bassdrum_pitch_png", 91, 5720 },
    { "knob_congalow_volume_png", 89, 5720 },
    { "knob_congalow_pan_png", 102, 2405 },
    { "knob_congalow_pitch_png", 89, 5720 },
    { "knob_congahigh_volume_png", 94, 5720 },
    { "knob_congahigh_pan_png", 100, 2405 },
    { "knob_congahigh_pitch_png", 94, 5720 },
    { "knob_bongo_volume_png", 94, 5720 },
    { "knob_bongo_pan_png", 101, 2405 },
    { "knob_bongo_pitch_png", 92, 5720 },
    { "knob_claves_volume_png", 94, 5720 },
    { "knob_claves_pan_png", 106, 2405 },
    { "knob_claves_pitch_png", 94, 5720 },
    { "knob_maracas_volume_png", 96, 5720 },
    { "knob_maracas_pan_png", 101, 2405 },
    { "knob_maracas_pitch_png", 104, 5720 },
    { "knob_drive_png", 103, 5720 },
    { "knob_reverb_png", 103, 5720 },
    { "knob_mastergain_png", 110, 6500 },
    { "switch_power_down_png", 64, 41 },
    { "switch_power_normal_png", 64, 41 },
    { "switch_play_down_png", 41, 41 },
    { "switch_play_normal_png", 41, 41 },
    { "track_mute_down_png", 16, 14 },
    { "track_mute_normal_png", 16, 14 },
    { "track_solo_down_png", 16, 14 },
    { "track_solo_normal_png", 16, 14 },
    { "track_randomize_down_png", 23, 14 },
    { "track_randomize_normal_png", 23, 14 },
    { "track_randomcycle_down_png", 21, 13 },
    { "track_randomcycle_normal_png", 21, 13 },
    { "track_clear_down_png", 20, 13 },
    { "track_clear_normal_png", 20, 13 },
};

float usableAmount (float value) noexcept
{
    return std::isfinite (value) ? juce::jlimit (-0.5f, 0.5f, value) : 0.0f;
}
} // namespace

//==============================================================================
SharedData::SharedData() : SharedData (ImageSource (&SharedData::decodeEmbeddedImage)) {}

SharedData::SharedData (ImageSource source)
    : juce::Thread (corvel::ThreadNames::imageStore),
      imageSource (std::move (source))
{
    // Nothing is decoded here: the first read, or prepareImages(), does it.
}

SharedData::~SharedData()
{
    // Stops a pass between two images and abandons a callback still waiting for the message
    // thread, so this returns promptly even when the message thread is the one waiting here.
    stopThread (-1);
}

std::shared_ptr<SharedData> SharedData::acquire()
{
    // Made on first use, so loading the library does no work; it never owns the store.
    struct Holder
    {
        juce::SpinLock lock;
        std::weak_ptr<SharedData> store;
    };
    static Holder holder;

    const juce::SpinLock::ScopedLockType lock (holder.lock);

    if (auto store = holder.store.lock())
        return store;

    std::shared_ptr<SharedData> store (new SharedData());
    holder.store = store;
    return store;
}

//==============================================================================
const SharedData::SlotInfo& SharedData::getSlotInfo (int slot)
{
    jassert (juce::isPositiveAndBelow (slot, numImages));
    return slotInfos[juce::jlimit (0, numImages - 1, slot)];
}

juce::Image SharedData::decodeEmbeddedImage (int slot)
{
    // The pixels baked at build time are used where they lie; the PNG is decoded only if the baked
    // picture is not the slot's (which a build with mismatched tables would give).
    const auto& info = getSlotInfo (slot);
    const auto& baked = tumbalo::artwork::bakedStorePictures()[(size_t) juce::jlimit (0, numImages - 1, slot)];
    if (std::strcmp (baked.resourceName, info.resourceName) == 0 && baked.width == info.width && baked.height == info.height)
        if (auto image = BakedImage::wrap ((juce::Image::PixelFormat) baked.pixelFormat, baked.width, baked.height,
                                           baked.lineStride, baked.pixels);
            image.isValid())
            return image;

    return decodeEmbeddedPng (slot);
}

juce::Image SharedData::decodeEmbeddedPng (int slot)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (getSlotInfo (slot).resourceName, size);

    if (data == nullptr || size <= 0)
        return {};

    return PngDecoder::decode (data, (size_t) size);
}

juce::Image SharedData::makePlaceholder (int slot)
{
    const auto& info = getSlotInfo (slot);
    return juce::Image (juce::Image::ARGB, info.width, info.height, true);
}

juce::Image SharedData::loadSlot (int slot) const
{
    auto image = imageSource != nullptr ? imageSource (slot) : juce::Image();
    return image.isValid() ? image : makePlaceholder (slot);
}

void SharedData::storeImage (int slot, juce::Image image)
{
    {
        const juce::SpinLock::ScopedLockType lock (imageLock);
        std::swap (images[(size_t) slot], image);
    }
    // The old image's pixels (if no reader holds them) are freed here, outside the lock.
}

juce::Image SharedData::getImage (int slot) const
{
    if (! juce::isPositiveAndBelow (slot, numImages))
        return {};

    // Decoding on first use fills the slots and leaves what a reader sees unchanged, which is why
    // a const read may do it.
    if (! imagesReady())
        const_cast<SharedData*> (this)->decodeIfNeeded();

    const juce::SpinLock::ScopedLockType lock (imageLock);
    return images[(size_t) slot];
}

void SharedData::loadImages()
{
    const juce::ScopedLock pass (passLock);

    for (int slot = 0; slot < numImages; ++slot)
        storeImage (slot, loadSlot (slot));

    imagesBrightness = 0.0f;
    imagesContrast = 0.0f;
    decoded.store (true, std::memory_order_release);
}

void SharedData::decodeIfNeeded()
{
    // Waits here for a decode that the store's thread is running, then finds nothing left to do.
    const juce::ScopedLock pass (passLock);

    if (! decoded.load (std::memory_order_acquire))
        renderPass (false);
}

//==============================================================================
void SharedData::update (float newBrightness, float newContrast, Callback onFinished, const void* owner)
{
    brightness = usableAmount (newBrightness);
    contrast = usableAmount (newContrast);

    if (onFinished == nullptr)
    {
        cancelCallback (owner);

        // Under the pass lock, so that a decode running on the store's thread (which may have
        // taken the previous values) is waited for and then re-rendered.
        const juce::ScopedLock pass (passLock);
        if (decoded.load (std::memory_order_acquire))
            renderPass (false);
        return;
    }

    // The serial is taken after the values were stored: a pass that starts with this serial
    // renders these values or later ones.
    setCallback (owner, std::move (onFinished), true);
    startThreadOrAnswerHere();
}

void SharedData::prepareImages (Callback onReady, const void* owner)
{
    if (onReady == nullptr && imagesReady())
        return;

    if (onReady != nullptr)
        setCallback (owner, std::move (onReady), false);

    startThreadOrAnswerHere();
}

void SharedData::setCallback (const void* owner, Callback callback, bool newRequest)
{
    Callback replaced;
    {
        const std::lock_guard<std::mutex> lock (callbackMutex);
        const auto serial = newRequest ? ++requestedSerial : requestedSerial.load();

        auto entry = std::find_if (callbacks.begin(), callbacks.end(),
                                   [owner] (const PendingCallback& p) { return p.owner == owner; });
        if (entry != callbacks.end())
        {
            replaced = std::move (entry->callback);
            entry->callback = std::move (callback);
            entry->serial = serial;
        }
        else
        {
            callbacks.push_back ({ owner, std::move (callback), serial });
        }
    }
    // The replaced callback object is destroyed here, outside the lock.
}

void SharedData::startThreadOrAnswerHere()
{
    startThread();
    notify();

    // Without a thread of its own (the system refused one) the store still answers the request.
    if (! isThreadRunning())
    {
        renderPass (false);
        deliverCallbacks (requestedSerial.load());
    }
}

void SharedData::cancelCallback (const void* owner)
{
    Callback cancelled;
    std::unique_lock<std::mutex> lock (callbackMutex);

    auto entry = std::find_if (callbacks.begin(), callbacks.end(),
                               [owner] (const PendingCallback& p) { return p.owner == owner; });
    if (entry != callbacks.end())
    {
        cancelled = std::move (entry->callback);
        callbacks.erase (entry);
    }

    // A caller holding the message manager lock cannot overlap a running callback, which holds
    // that lock itself; and the store's own thread is the one running it.
    if (! juce::MessageManager::existsAndIsLockedByCurrentThread()
        && juce::Thread::getCurrentThreadId() != getThreadId())
    {
        callbackReturned.wait (lock, [this, owner] { return ! (callbackRunning && runningOwner == owner); });
    }

    lock.unlock();
    // The cancelled callback object is destroyed here, outside the lock.
}

//==============================================================================
void SharedData::run()
{
    std::uint64_t rendered = 0;

    while (! threadShouldExit())
    {
        const auto serial = requestedSerial.load();

        // A new request gets a pass; otherwise the thread may have been woken to decode ahead of
        // the first read, which a pass does too (and skips when a reader did it meanwhile).
        if (serial != rendered || ! imagesReady())
        {
            if (! renderPass (true))
                return;

            rendered = serial;

            // A request made during the pass gets its own pass before anyone is called back, so a
            // callback always sees the values of its own request (or later ones).
            if (requestedSerial.load() != rendered)
                continue;
        }

        deliverCallbacks (rendered);
        wait (-1);
    }
}

bool SharedData::renderPass (bool stopWhenAskedToExit)
{
    const juce::ScopedLock pass (passLock);

    // One pair of values for the whole pass; a change during the pass asks for another one.
    const auto passBrightness = brightness.load();
    const auto passContrast = contrast.load();

    // The pixels depend on nothing else, so images that carry these values already stay.
    if (decoded.load (std::memory_order_acquire) && passBrightness == imagesBrightness && passContrast == imagesContrast)
        return true;

    // Every pass starts again from the decoded pixels, so adjustments never accumulate. The source
    // is asked for its images one at a time, on this thread.
    std::array<juce::Image, numImages> sources;
    for (int slot = 0; slot < numImages; ++slot)
    {
        if (stopWhenAskedToExit && threadShouldExit())
            return abandonPass();
        sources[(size_t) slot] = loadSlot (slot);
    }

    // Neutral values leave every pixel as it is: the slots take the decoded images themselves,
    // which costs no copy (and, for pixels baked into the plug-in, reads nothing in).
    if (leavesPixelsAsTheyAre (passBrightness, passContrast))
    {
        for (int slot = 0; slot < numImages; ++slot)
            storeImage (slot, std::move (sources[(size_t) slot]));
    }
    else if (! adjustInParallel (sources, passBrightness, passContrast, stopWhenAskedToExit))
    {
        return abandonPass();
    }

    imagesBrightness = passBrightness;
    imagesContrast = passContrast;
    decoded.store (true, std::memory_order_release);
    return true;
}

bool SharedData::abandonPass()
{
    // Half-rendered slots carry no one pair of values.
    imagesBrightness = imagesContrast = std::numeric_limits<float>::quiet_NaN();
    return false;
}

void SharedData::deliverCallbacks (std::uint64_t renderedSerial)
{
    {
        const std::lock_guard<std::mutex> lock (callbackMutex);
        if (std::none_of (callbacks.begin(), callbacks.end(),
                          [renderedSerial] (const PendingCallback& p) { return p.serial <= renderedSerial; }))
            return;
    }

    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr || messageManager->hasStopMessageBeenSent())
        return;

    // Holding the message manager lock while a callback runs is what lets an owner cancel its
    // callback on the message thread without ever waiting for this thread. Asking for the lock
    // with this thread gives up as soon as the store is being destroyed.
    const juce::MessageManagerLock messageLock (this);
    if (! messageLock.lockWasGained())
        return;

    // Once the store is being destroyed nobody is called any more.
    while (! threadShouldExit())
    {
        Callback callback;
        {
            const std::lock_guard<std::mutex> lock (callbackMutex);
            auto entry = std::find_if (callbacks.begin(), callbacks.end(),
                                       [renderedSerial] (const PendingCallback& p) { return p.serial <= renderedSerial; });
            if (entry == callbacks.end())
                return;

            // Taken out one at a time, so a callback that cancels another owner's still works.
            callback = std::move (entry->callback);
            runningOwner = entry->owner;
            callbackRunning = true;
            callbacks.erase (entry);
        }

        callback();
        callback = nullptr;

        {
            const std::lock_guard<std::mutex> lock (callbackMutex);
            callbackRunning = false;
            runningOwner = nullptr;
        }
        callbackReturned.notify_all();
    }
}
