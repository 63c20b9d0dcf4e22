/*
 * Checks PngDecoder::decode against JUCE's own loader on random images encoded with
 * juce::PNGImageFormat. It also checks that truncated, altered or oversized PNG data and a null
 * pointer each give a null image. crcOf and putBigEndian let one case rewrite a header field and
 * restore its checksum, so the size is the only thing wrong.
 */
#include "SharedDataTestSupport.h"

#include "framework/look/PngDecoder.h"

using tumbalo::test::samePixels;

namespace
{
juce::MemoryBlock encodePng (const juce::Image& image)
{
    juce::MemoryBlock block;
    {
        // The stream writes into block and is destroyed at the end of this scope, before block is
        // returned.
        juce::MemoryOutputStream out (block, false);
        juce::PNGImageFormat png;
        EXPECT_TRUE (png.writeImageToStream (image, out));
    }
    return block;
}

juce::Image randomSizedImage (juce::Image::PixelFormat format, int width, int height, int seed)
{
    juce::Random random (seed);
    juce::Image image (format, width, height, true);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt()));
    return image;
}

// Bitwise CRC-32 as PNG stores after each chunk: it starts from all ones, handles each byte's bits
// low bit first, and inverts the result at the end.
juce::uint32 crcOf (const juce::uint8* bytes, size_t length)
{
    juce::uint32 crc = 0xffffffffu;
    for (size_t i = 0; i < length; ++i)
    {
        crc ^= bytes[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xffffffffu;
}

// Writes the value most significant byte first, the byte order PNG uses for numbers.
void putBigEndian (juce::uint8* at, juce::uint32 value)
{
    at[0] = (juce::uint8) (value >> 24);
    at[1] = (juce::uint8) (value >> 16);
    at[2] = (juce::uint8) (value >> 8);
    at[3] = (juce::uint8) value;
}
} // namespace

TEST (SharedDataPngDecoder, DecodesExactlyAsJucesLoaderDoes)
{
    struct Case { juce::Image::PixelFormat format; int width, height; };
    // Mixes formats and sizes, including a single pixel, with seeds derived from the size so each
    // case gets different pixels.
    for (const auto& c : { Case { juce::Image::ARGB, 37, 23 }, Case { juce::Image::RGB, 19, 41 },
                           Case { juce::Image::ARGB, 1, 1 }, Case { juce::Image::SingleChannel, 9, 7 } })
    {
        const auto data = encodePng (randomSizedImage (c.format, c.width, c.height, c.width * 31 + c.height));
        const auto ours = PngDecoder::decode (data.getData(), data.getSize());
        const auto juces = juce::ImageFileFormat::loadFrom (data.getData(), data.getSize());
        ASSERT_TRUE (juces.isValid());
        EXPECT_TRUE (samePixels (ours, juces)) << "format " << (int) c.format;
    }
}

TEST (SharedDataPngDecoder, DamagedDataGivesANullImageInsteadOfACrash)
{
    const auto good = encodePng (randomSizedImage (juce::Image::ARGB, 40, 30, 5));
    const auto* bytes = static_cast<const juce::uint8*> (good.getData());
    const auto size = good.getSize();

    auto damaged = [&] (auto change)
    {
        juce::MemoryBlock copy (good);
        change (static_cast<juce::uint8*> (copy.getData()), copy);
        return copy;
    };

    // Width 100000 in the header, with the header's checksum made right again.
    auto huge = damaged ([] (juce::uint8* b, juce::MemoryBlock&)
                         {
                             // After the 8-byte signature, the header chunk's length and type fill
                             // bytes 8 to 15, so the width starts at byte 16; the checksum at byte
                             // 29 covers the 17 bytes of type and data from byte 12.
                             putBigEndian (b + 16, 100000);
                             putBigEndian (b + 29, crcOf (b + 12, 17));
                         });

    struct Case { const char* what; juce::MemoryBlock data; };
    const Case cases[] = {
        { "empty", {} },
        { "signature only", juce::MemoryBlock (bytes, 8) },
        { "cut inside the header", juce::MemoryBlock (bytes, 20) },
        { "cut in half", juce::MemoryBlock (bytes, size / 2) },
        { "cut inside the last checksum", juce::MemoryBlock (bytes, size - 14) },
        { "image data changed", damaged ([size] (juce::uint8* b, juce::MemoryBlock&) { b[size / 2] ^= 0x5a; }) },
        { "signature changed", damaged ([] (juce::uint8* b, juce::MemoryBlock&) { b[1] = 'Q'; }) },
        { "header checksum wrong", damaged ([] (juce::uint8* b, juce::MemoryBlock&) { b[20] ^= 1; }) },
        { "picture too large", huge },
        { "text", juce::MemoryBlock ("not a picture at all", 20) },
    };

    for (const auto& c : cases)
        EXPECT_FALSE (PngDecoder::decode (c.data.getData(), c.data.getSize()).isValid()) << c.what;

    // A null pointer with a nonzero size must also give a null image.
    EXPECT_FALSE (PngDecoder::decode (nullptr, 100).isValid());
    // The undamaged data decodes, so each failure above comes from its damage alone.
    EXPECT_TRUE (PngDecoder::decode (bytes, size).isValid());
}
