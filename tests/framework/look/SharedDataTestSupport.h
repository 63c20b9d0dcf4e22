#pragma once

#include "MessageLoopStep.h"
#include "TestSupport.h"
#include "framework/look/SharedData.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace tumbalo::test
{
/** A small image per slot whose pixels depend on the slot: every channel value and alpha turn up. */
inline juce::Image makeSlotImage (int slot)
{
    juce::Image image (juce::Image::ARGB, 8, 6, true);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto n = slot * 48 + y * 8 + x;
            const auto alpha = (juce::uint8) (y == 0 ? 255 : (y == 1 ? 0 : (n * 37) & 0xff));
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) (n * 5), (juce::uint8) (n * 11 + 3),
                                                  (juce::uint8) (255 - n * 7), alpha));
        }
    return image;
}

inline bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getFormat() != b.getFormat() || a.getBounds() != b.getBounds())
        return false;

    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < da.height; ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (da.width * da.pixelStride)) != 0)
            return false;
    return true;
}

/** Whether every slot holds its synthetic image adjusted with these values. */
inline bool everySlotIs (const SharedData& store, float brightness, float contrast)
{
    for (int slot = 0; slot < SharedData::numImages; ++slot)
        if (! samePixels (store.getImage (slot),
                          SharedData::applyBrightnessContrast (makeSlotImage (slot), brightness, contrast)))
            return false;
    return true;
}

/** Feeds synthetic slot images, counts the decodes, and can hold one decode until released, so a
    test can keep a pass running for as long as it needs. */
struct GatedSource
{
    SharedData::ImageSource function()
    {
        return [this] (int slot)
        {
            ++calls;
            if (holdAtSlot.load() == slot)
            {
                holdAtSlot = -1;
                callsWhenHeld = calls.load();
                entered.signal();
                release.wait (-1);
            }
            return makeSlotImage (slot);
        };
    }

    std::atomic<int> calls { 0 };
    std::atomic<int> holdAtSlot { -1 };
    std::atomic<int> callsWhenHeld { 0 };
    juce::WaitableEvent entered, release;
};

/** Runs the message loop on this (the message) thread until done() or the time-out; the time-out is
    only a guard against hanging, far beyond what any run needs. */
template <typename Done>
bool pumpMessagesUntil (Done&& done, int timeoutMs = hangBoundMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) giveUpMs (timeoutMs);
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
    return true;
}

/** Delivers whatever is queued now. */
inline void pumpPendingMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue (true)) {}
}

/** Ends the process with a message if the guarded scope does not finish: a deadlock would
    otherwise hang the whole test run. */
class DeadlockGuard
{
public:
    explicit DeadlockGuard (const char* what, int seconds = 120)
        : watcher ([this, what, seconds]
                   {
                       std::unique_lock<std::mutex> lock (mutex);
                       if (! finishedCondition.wait_for (lock, std::chrono::milliseconds (giveUpMs (seconds * 1000)), [this] { return finished; }))
                       {
                           std::fprintf (stderr, "DEADLOCK: %s did not finish\n", what);
                           std::fflush (stderr);
                           std::_Exit (3);
                       }
                   })
    {
    }

    ~DeadlockGuard()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            finished = true;
        }
        finishedCondition.notify_all();
        watcher.join();
    }

private:
    std::mutex mutex;
    std::condition_variable finishedCondition;
    bool finished = false;
    std::thread watcher;
};
} // namespace tumbalo::test
