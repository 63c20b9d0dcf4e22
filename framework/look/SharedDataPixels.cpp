#include "framework/look/SharedData.h"
#include "framework/ThreadNames.h"

#include <algorithm>
#include <atomic>
#include <pthread.h>
#include <thread>
#include <vector>

// The store's pixel work: the brightness and contrast applied to a picture, and a pass spread
// over the cores.

namespace
{
struct ChannelTable
{
    ChannelTable (float brightness, float contrast) noexcept
    {
        for (int i = 0; i < 256; ++i)
            values[(size_t) i] = SharedData::adjustChannel (i, brightness, contrast);
    }

    juce::uint8 operator[] (juce::uint8 channel) const noexcept { return values[channel]; }

    bool changesNothing() const noexcept
    {
        for (int i = 0; i < 256; ++i)
            if (values[(size_t) i] != i)
                return false;
        return true;
    }

    std::array<juce::uint8, 256> values;
};
} // namespace

bool SharedData::leavesPixelsAsTheyAre (float brightness, float contrast) noexcept
{
    return ChannelTable (brightness, contrast).changesNothing();
}

juce::uint8 SharedData::adjustChannel (int channel, float brightness, float contrast) noexcept
{
    const float offset = brightness * 128.0f;
    const float c = contrast * 100.0f;
    const float factor = (c + 255.0f) * 259.0f / ((259.0f - c) * 255.0f);
    const float v = ((float) channel - 128.0f) * factor + 128.0f + offset;

    // Written so that a NaN (from a contrast that makes the factor blow up) counts as "not above 0".
    if (! (v > 0.0f))
        return 0;

    if (v > 255.0f)
        return 255;

    return (juce::uint8) v;
}

juce::Image SharedData::applyBrightnessContrast (const juce::Image& image, float brightness, float contrast)
{
    if (! image.isValid())
        return {};

    // Every channel value maps to one result, so the formula runs 256 times instead of per pixel.
    const ChannelTable table (brightness, contrast);

    auto copy = image.createCopy();

    // Reading a premultiplied pixel as a plain colour and writing it back is not exact for partly
    // transparent pixels, so neutral settings must not touch the pixels at all.
    if (table.changesNothing())
        return copy;

    const juce::Image::BitmapData data (copy, juce::Image::BitmapData::readWrite);

    for (int y = 0; y < data.height; ++y)
    {
        switch (data.pixelFormat)
        {
            case juce::Image::ARGB:
                // The same round trip as reading the pixel as a (non-premultiplied) colour and
                // writing the new colour back, without going through juce::Colour per pixel.
                for (int x = 0; x < data.width; ++x)
                {
                    auto* pixel = reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y));
                    const auto plain = pixel->getUnpremultiplied();
                    juce::PixelARGB adjusted (plain.getAlpha(),
                                              table[plain.getRed()],
                                              table[plain.getGreen()],
                                              table[plain.getBlue()]);
                    adjusted.premultiply();
                    pixel->set (adjusted);
                }
                break;

            case juce::Image::RGB:
                for (int x = 0; x < data.width; ++x)
                {
                    auto* pixel = reinterpret_cast<juce::PixelRGB*> (data.getPixelPointer (x, y));
                    pixel->setARGB (255, table[pixel->getRed()], table[pixel->getGreen()], table[pixel->getBlue()]);
                }
                break;

            case juce::Image::SingleChannel:
            case juce::Image::UnknownFormat:
            default:
                for (int x = 0; x < data.width; ++x)
                {
                    const auto colour = data.getPixelColour (x, y);
                    data.setPixelColour (x, y, juce::Colour (table[colour.getRed()],
                                                             table[colour.getGreen()],
                                                             table[colour.getBlue()],
                                                             colour.getAlpha()));
                }
                break;
        }
    }

    return copy;
}

bool SharedData::adjustInParallel (std::array<juce::Image, numImages>& sources, float passBrightness, float passContrast,
                                   bool stopWhenAskedToExit)
{
    // The user waits for this (a brightness change, or an editor opening with stored values), so it
    // runs on every core at the caller's priority, largest images first so that the cores finish
    // together. Each slot is adjusted and stored by one helper; the slots are independent.
    std::array<int, numImages> order {};
    for (int slot = 0; slot < numImages; ++slot)
        order[(size_t) slot] = slot;
    std::sort (order.begin(), order.end(), [] (int a, int b)
    {
        const auto& x = getSlotInfo (a);
        const auto& y = getSlotInfo (b);
        return x.width * x.height > y.width * y.height;
    });

    std::atomic<int> next { 0 };
    std::atomic<bool> stopped { false };
    const auto work = [&]
    {
        for (int i = next++; i < numImages; i = next++)
        {
            if (stopWhenAskedToExit && threadShouldExit())
            {
                stopped = true;
                return;
            }
            const auto slot = order[(size_t) i];
            storeImage (slot, applyBrightnessContrast (sources[(size_t) slot], passBrightness, passContrast));
            sources[(size_t) slot] = {};
        }
    };

    const auto cores = (int) std::thread::hardware_concurrency();
    std::vector<std::thread> helpers;
    for (int i = 1; i < juce::jlimit (1, maxPassThreads, cores); ++i)
    {
        try
        {
            // A new thread takes its starter's name, which may be the host's message thread.
            helpers.emplace_back ([&work]
            {
                pthread_setname_np (pthread_self(), corvel::ThreadNames::imageStore);
                work();
            });
        }
        catch (const std::system_error&)
        {
            break;   // fewer helpers; this thread does the rest
        }
    }

    work();
    for (auto& helper : helpers)
        helper.join();

    return ! stopped;
}
