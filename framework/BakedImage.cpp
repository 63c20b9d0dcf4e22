#include "framework/BakedImage.h"

namespace
{
class BakedPixelData final : public juce::ImagePixelData
{
public:
    BakedPixelData (juce::Image::PixelFormat format, int w, int h, int stride, const juce::uint8* bytes)
        : juce::ImagePixelData (format, w, h),
          pixelStride (format == juce::Image::RGB ? 3 : 4),
          lineStride (stride),
          pixels (bytes)
    {
    }

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
    {
        sendDataChangeMessage();
        return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (juce::Image (*this));
    }

    void initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y, juce::Image::BitmapData::ReadWriteMode mode) override
    {
        const auto offset = (size_t) x * (size_t) pixelStride + (size_t) y * (size_t) lineStride;
        // Nothing in the plug-in writes these pixels; the section they live in is a private,
        // writable mapping, so a stray write would change this process's copy rather than fault.
        bitmap.data = const_cast<juce::uint8*> (pixels) + offset;
        bitmap.size = (size_t) height * (size_t) lineStride - offset;
        bitmap.pixelFormat = pixelFormat;
        bitmap.lineStride = lineStride;
        bitmap.pixelStride = pixelStride;

        if (mode != juce::Image::BitmapData::readOnly)
            sendDataChangeMessage();
    }

    juce::ImagePixelData::Ptr clone() override
    {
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
    const int pixelStride, lineStride;
    const juce::uint8* const pixels;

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
