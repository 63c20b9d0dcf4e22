/*
 * Checks SharedData::applyBrightnessContrast and adjustChannel pixel by pixel. The checks use
 * hand-worked channel values on grey ramps and compare against a slow per-colour version of the
 * same formula on random ARGB, RGB and single-channel images. Other tests cover the rules for
 * alpha, neutral settings, null input and values that make the formula's divisor zero. Each test
 * builds its own images, so the tests share no state.
 */
#include "SharedDataTestSupport.h"

#include <limits>

using tumbalo::test::samePixels;

namespace
{
// Makes a one-row image of opaque greys, so red, green and blue start equal and each column tests
// one level.
juce::Image greyRamp (const std::vector<int>& levels, juce::Image::PixelFormat format = juce::Image::ARGB)
{
    juce::Image image (format, (int) levels.size(), 1, true);
    for (int x = 0; x < (int) levels.size(); ++x)
        image.setPixelAt (x, 0, juce::Colour ((juce::uint8) levels[(size_t) x], (juce::uint8) levels[(size_t) x],
                                              (juce::uint8) levels[(size_t) x]));
    return image;
}

// The adjustment as one would write it straight from its description, pixel by pixel through
// juce::Colour, for comparison with the store's faster loop.
juce::Image referenceAdjustment (const juce::Image& image, float brightness, float contrast)
{
    // Brightness shifts channels by up to 128 per unit; contrast 0.5 gives c = 50 and a factor of
    // 305 x 259 / (209 x 255), about 1.482, while c = 0 gives exactly 1.
    const float offset = brightness * 128.0f;
    const float c = contrast * 100.0f;
    const float factor = (c + 255.0f) * 259.0f / ((259.0f - c) * 255.0f);
    auto channel = [&] (juce::uint8 value)
    {
        const float v = ((float) value - 128.0f) * factor + 128.0f + offset;
        // Values at or below 0 give 0, values above 255 give 255, and the rest are truncated, so
        // 234.7 becomes 234.
        return (juce::uint8) (v <= 0.0f ? 0 : (v > 255.0f ? 255 : (int) v));
    };

    auto copy = image.createCopy();
    const juce::Image::BitmapData data (copy, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width; ++x)
        {
            // Alpha is copied unchanged; only red, green and blue pass through the formula.
            const auto colour = data.getPixelColour (x, y);
            data.setPixelColour (x, y, juce::Colour (channel (colour.getRed()), channel (colour.getGreen()),
                                                     channel (colour.getBlue()), colour.getAlpha()));
        }
    return copy;
}

juce::Image randomImage (juce::Image::PixelFormat format, int seed)
{
    juce::Random random (seed);
    // A seeded juce::Random makes every run see the same 61 by 17 image; full 32-bit random
    // colours also give varied alpha in ARGB images.
    juce::Image image (format, 61, 17, true);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt()));
    return image;
}
} // namespace

TEST (SharedDataPixels, ChannelsMoveAsTheBrightnessAndContrastFormulaSays)
{
    // The levels sit around 0, 64, 128 and 255, where clamping, truncation and the contrast pivot
    // change the outcome.
    const std::vector<int> levels { 0, 1, 63, 64, 65, 100, 127, 128, 129, 200, 254, 255 };

    struct Case
    {
        float brightness, contrast;
        std::vector<int> expected;
    };
    // Worked by hand from v = (channel - 128) x factor + 128 + brightness x 128 with
    // factor = (c + 255) x 259 / ((259 - c) x 255), c = contrast x 100, clamped and truncated.
    const Case cases[] = {
        { 0.0f, 0.0f, { 0, 1, 63, 64, 65, 100, 127, 128, 129, 200, 254, 255 } },
        { 0.0f, 0.5f, { 0, 0, 31, 33, 34, 86, 126, 128, 129, 234, 255, 255 } },   // 200 -> 234.7 -> 234
        { 0.5f, 0.5f, { 2, 3, 95, 97, 98, 150, 190, 192, 193, 255, 255, 255 } },  // 200 -> 255
        { -0.5f, 0.0f, { 0, 0, 0, 0, 1, 36, 63, 64, 65, 136, 190, 191 } },        // 64 - 64 is not above 0
        { 0.0f, -0.5f, { 41, 42, 84, 84, 85, 109, 127, 128, 128, 176, 212, 213 } },
        { 0.5f, 0.0f, { 64, 65, 127, 128, 129, 164, 191, 192, 193, 255, 255, 255 } },
        { 0.25f, -0.25f, { 54, 55, 106, 107, 108, 136, 159, 160, 160, 219, 255, 255 } },
        { -0.1f, 0.3f, { 0, 0, 33, 34, 35, 79, 113, 115, 116, 206, 255, 255 } },
    };

    for (auto format : { juce::Image::ARGB, juce::Image::RGB })
    {
        const auto source = greyRamp (levels, format);
        for (const auto& c : cases)
        {
            // Example: at contrast 0.5, level 200 becomes (200 - 128) x 1.482 + 128 = 234.7,
            // stored as 234; adding brightness 0.5 adds another 64 and clamps it to 255.
            const auto adjusted = SharedData::applyBrightnessContrast (source, c.brightness, c.contrast);
            // The output keeps the source's pixel format.
            ASSERT_EQ (adjusted.getFormat(), format);
            for (int x = 0; x < (int) levels.size(); ++x)
            {
                const auto colour = adjusted.getPixelAt (x, 0);
                const auto expected = c.expected[(size_t) x];
                EXPECT_EQ (colour.getRed(), expected) << "level " << levels[(size_t) x] << " b " << c.brightness << " c " << c.contrast;
                EXPECT_EQ (colour.getGreen(), expected);
                EXPECT_EQ (colour.getBlue(), expected);
                // The greys are opaque, so alpha must stay 255 whatever the settings.
                EXPECT_EQ (colour.getAlpha(), 255);
            }
        }
    }
}

TEST (SharedDataPixels, EveryPixelMatchesTheColourByColourAdjustmentInEveryFormat)
{
    const std::pair<float, float> settings[] = { { 0.0f, 0.01f }, { 0.5f, 0.5f }, { -0.5f, -0.5f },
                                                 { 0.3f, -0.2f }, { -0.05f, 0.45f } };
    for (auto format : { juce::Image::ARGB, juce::Image::RGB, juce::Image::SingleChannel })
        for (const auto& [brightness, contrast] : settings)
        {
            // The seed differs by format, so each format is checked on its own random pixels.
            const auto source = randomImage (format, 17 + (int) format);
            EXPECT_TRUE (samePixels (SharedData::applyBrightnessContrast (source, brightness, contrast),
                                     referenceAdjustment (source, brightness, contrast)))
                << "format " << (int) format << " b " << brightness << " c " << contrast;
        }
}

TEST (SharedDataPixels, NeutralSettingsKeepEveryPixelPartlyTransparentOnesIncluded)
{
    for (auto format : { juce::Image::ARGB, juce::Image::RGB, juce::Image::SingleChannel })
    {
        const auto source = randomImage (format, 3);
        const auto adjusted = SharedData::applyBrightnessContrast (source, 0.0f, 0.0f);
        // Neutral settings change no pixel, including partly transparent ones, yet the result has
        // its own pixel buffer rather than sharing the source's.
        EXPECT_TRUE (samePixels (adjusted, source)) << (int) format;
        EXPECT_NE (adjusted.getPixelData(), source.getPixelData());
    }
}

TEST (SharedDataPixels, AlphaIsKeptAndTransparentPixelsStayTransparent)
{
    juce::Image source (juce::Image::ARGB, 4, 1, true);
    source.setPixelAt (1, 0, juce::Colour ((juce::uint8) 200, 40, 90, (juce::uint8) 255));
    source.setPixelAt (2, 0, juce::Colour ((juce::uint8) 200, 40, 90, (juce::uint8) 128));
    source.setPixelAt (3, 0, juce::Colour ((juce::uint8) 200, 40, 90, (juce::uint8) 1));

    const auto adjusted = SharedData::applyBrightnessContrast (source, 0.5f, 0.5f);
    // The cleared pixel stays all zero even under strong settings.
    EXPECT_EQ (adjusted.getPixelAt (0, 0).getARGB(), 0u);
    for (int x = 1; x < 4; ++x)
        EXPECT_EQ (adjusted.getPixelAt (x, 0).getAlpha(), source.getPixelAt (x, 0).getAlpha()) << x;
    // Red 200 at brightness and contrast 0.5 works out near 298 and clamps to 255, while the
    // pixels with alpha 128 and 1 keep their alpha exactly.
    EXPECT_EQ (adjusted.getPixelAt (1, 0).getRed(), 255);
}

TEST (SharedDataPixels, ANullImageGivesANullImageAndTheArgumentIsNeverChanged)
{
    EXPECT_FALSE (SharedData::applyBrightnessContrast ({}, 0.5f, 0.5f).isValid());

    const auto source = tumbalo::test::makeSlotImage (3);
    // A copy taken before the call shows the argument is untouched, while the result differs from
    // it and has the same bounds.
    const auto before = source.createCopy();
    const auto adjusted = SharedData::applyBrightnessContrast (source, 0.4f, -0.3f);
    EXPECT_TRUE (samePixels (source, before));
    EXPECT_FALSE (samePixels (adjusted, before));
    EXPECT_EQ (adjusted.getBounds(), source.getBounds());
}

TEST (SharedDataPixels, AContrastThatBreaksTheFactorGivesClampedChannelsInsteadOfGarbage)
{
    // Contrast 2.59 makes the factor's divisor 0: below 128 the value is minus infinity, at 128 it is
    // not a number (counted as "not above 0"), above it plus infinity.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { float brightness, contrast; int channel, expected; };
    // Contrast 2.59 gives c = 259, so (259 - c) x 255 is 0 and the factor is infinite; a NaN
    // brightness or contrast likewise yields a NaN value that must come out as 0.
    const Case cases[] = { { 0.0f, 2.59f, 0, 0 }, { 0.0f, 2.59f, 128, 0 }, { 0.0f, 2.59f, 255, 255 },
                           { 0.0f, nan, 200, 0 }, { nan, 0.0f, 200, 0 } };
    for (const auto& c : cases)
        EXPECT_EQ ((int) SharedData::adjustChannel (c.channel, c.brightness, c.contrast), c.expected)
            << c.channel << " b " << c.brightness << " c " << c.contrast;
}
