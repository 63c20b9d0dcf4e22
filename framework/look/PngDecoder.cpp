/*
 * Decodes a PNG held in memory into a juce::Image using libpng's simplified reader, and gives a
 * null image on any failure. The signature and size checks run first; libpng then converts every
 * source format to an 8-bit RGBA buffer. The rows are copied into an ARGB image, premultiplied,
 * when the source has alpha, and otherwise into an RGB image.
 */
#include "framework/look/PngDecoder.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace
{
// libpng's simplified reader keeps its own error recovery, so no error path leaves through ours.
struct ReadImage
{
    ReadImage() noexcept
    {
        std::memset (&image, 0, sizeof (image));
        image.version = PNG_IMAGE_VERSION;
    }

    // Runs on every return path, including the early failures after begin_read.
    ~ReadImage() { png_image_free (&image); }

    png_image image;
};
} // namespace

juce::Image PngDecoder::decode (const void* data, size_t numBytes)
{
    constexpr size_t signatureBytes = 8;
    if (data == nullptr || numBytes < signatureBytes
        || png_sig_cmp (static_cast<png_const_bytep> (data), 0, signatureBytes) != 0)
        return {};

    ReadImage reader;
    if (png_image_begin_read_from_memory (&reader.image, data, numBytes) == 0)
        return {};

    const auto width = reader.image.width;
    const auto height = reader.image.height;
    if (width == 0 || height == 0 || width > (png_uint_32) maximumSide || height > (png_uint_32) maximumSide)
        return {};

    // The alpha flag also stands for a tRNS chunk, as in JUCE's own loader.
    const bool hasAlpha = (reader.image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    // Asking for RGBA makes finish_read deliver four bytes per pixel in R, G, B, A order, whatever
    // the file stored.
    reader.image.format = PNG_FORMAT_RGBA;

    std::vector<png_byte> rgba (PNG_IMAGE_SIZE (reader.image));
    if (png_image_finish_read (&reader.image, nullptr, rgba.data(), 0, nullptr) == 0)
        return {};

    juce::Image result (hasAlpha ? juce::Image::ARGB : juce::Image::RGB, (int) width, (int) height, false);
    const juce::Image::BitmapData dest (result, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < (int) height; ++y)
    {
        // Rows are packed with no padding, so with width 10, row 2 starts at byte 2 × 10 × 4 = 80.
        const auto* src = rgba.data() + (size_t) y * width * 4;
        auto* line = dest.getLinePointer (y);

        for (int x = 0; x < (int) width; ++x, src += 4, line += dest.pixelStride)
        {
            if (hasAlpha)
            {
                auto* pixel = reinterpret_cast<juce::PixelARGB*> (line);
                pixel->setARGB (src[3], src[0], src[1], src[2]);
                // JUCE ARGB images hold premultiplied pixels.
                pixel->premultiply();
            }
            else
            {
                reinterpret_cast<juce::PixelRGB*> (line)->setARGB (0, src[0], src[1], src[2]);
            }
        }
    }

    return result;
}
