#include "framework/look/BakedImage.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace
{
class BakedPixelData final : public juce::ImagePixelData
{
public:
    BakedPixelData (juce::Image::PixelFormat format, int w, int h, int stride, const juce::uint8* bytes)
        : juce::ImagePixelData (format, w, h),
          pixelStride (format == juce::Image::RGB ? 3 : 4),
          lineStride (stride),
          baked (bytes),
          current (bytes)
    {
    }

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
    {
        // The renderer asks for readWrite access to draw, which moves the image onto its own copy.
        sendDataChangeMessage();
        return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (juce::Image (*this));
    }

    void initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y, juce::Image::BitmapData::ReadWriteMode mode) override
    {
        const auto* pixels = mode == juce::Image::BitmapData::readOnly ? current.load (std::memory_order_acquire)
                                                                        : writablePixels();
        const auto offset = (size_t) x * (size_t) pixelStride + (size_t) y * (size_t) lineStride;
        // JUCE's BitmapData has no const pointer; a readOnly one is only ever read through.
        bitmap.data = const_cast<juce::uint8*> (pixels) + offset;
        bitmap.size = byteCount() - offset;
        bitmap.pixelFormat = pixelFormat;
        bitmap.lineStride = lineStride;
        bitmap.pixelStride = pixelStride;

        if (mode != juce::Image::BitmapData::readOnly)
            sendDataChangeMessage();
    }

    juce::ImagePixelData::Ptr clone() override
    {
        const auto* pixels = current.load (std::memory_order_acquire);
        juce::Image copy (pixelFormat, width, height, false);
        {
            const juce::Image::BitmapData dest (copy, juce::Image::BitmapData::writeOnly);
            for (int y = 0; y < height; ++y)
                std::memcpy (dest.getLinePointer (y), pixels + (size_t) y * (size_t) lineStride, (size_t) (width * pixelStride));
        }
        return copy.getPixelData();
    }

    std::unique_ptr<juce::ImageType> createType() const override { return std::make_unique<juce::SoftwareImageType>(); }

private:
    size_t byteCount() const noexcept { return (size_t) height * (size_t) lineStride; }

    // The baked bytes may be read-only memory, where a write would crash the host: the first write
    // moves the image onto a heap copy, which all later reads and writes use.
    juce::uint8* writablePixels()
    {
        const std::lock_guard<std::mutex> lock (copyMutex);
        if (ownPixels == nullptr)
        {
            ownPixels.malloc (byteCount());
            std::memcpy (ownPixels.get(), baked, byteCount());
            current.store (ownPixels.get(), std::memory_order_release);
        }
        return ownPixels.get();
    }

    const int pixelStride, lineStride;
    const juce::uint8* const baked;
    std::atomic<const juce::uint8*> current;
    std::mutex copyMutex;
    juce::HeapBlock<juce::uint8> ownPixels;   // guarded by copyMutex; set once

    JUCE_LEAK_DETECTOR (BakedPixelData)
};
} // namespace

juce::Image BakedImage::wrap (juce::Image::PixelFormat format, int width, int height, int lineStride, const void* pixels)
{
    if ((format != juce::Image::RGB && format != juce::Image::ARGB) || width < 1 || height < 1 || pixels == nullptr
        || lineStride < width * (format == juce::Image::RGB ? 3 : 4))
        return {};

    return juce::Image (juce::ImagePixelData::Ptr (new BakedPixelData (format, width, height, lineStride,
                                                                        static_cast<const juce::uint8*> (pixels))));
}
