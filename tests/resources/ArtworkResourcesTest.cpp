/*
 * Checks the images, SVG drawings and fonts embedded in BinaryData. Each named picture must decode
 * with JUCE's image loader at the pixel size the editor lays out, and the list from
 * tumbalo::artwork::storeSlots() must match a fixed size table slot by slot. The step, step-number
 * and indicator images must show given colours and transparency at given pixels. The
 * anonymous-namespace helpers only pair a resource with its byte count and decode it, so no test
 * shares state with another.
 */
#include <gtest/gtest.h>

#include "resources/ArtworkResources.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// One expected picture; name appears only in failure messages.
struct PictureCase
{
    const char* name;
    const char* data;
    int size;
    int width, height;
};

// Stringizes the resource name and pastes "Size" onto it to reach BinaryData's length constant, so
// lock_png pairs BinaryData::lock_png with BinaryData::lock_pngSize; a misspelt resource fails to
// compile rather than at run time.
#define TUMBALO_PICTURE(resource, w, h) PictureCase { #resource, BinaryData::resource, BinaryData::resource##Size, w, h }

// loadFrom picks the format from the bytes themselves and returns an invalid Image when none can
// read them, which the callers check with isValid() before reading sizes.
juce::Image decode (const char* data, int size)
{
    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}
} // namespace

TEST (ArtworkResources, EveryNamedPictureDecodesAtItsSize)
{
    const PictureCase cases[] = {
        TUMBALO_PICTURE (background_new_png, 915, 585),
        TUMBALO_PICTURE (lock_png, 13, 13),
        TUMBALO_PICTURE (unlock_png, 13, 13),
        TUMBALO_PICTURE (prev_on_2x_png, 42, 24),   TUMBALO_PICTURE (prev_off_2x_png, 42, 24),
        TUMBALO_PICTURE (next_on_2x_png, 42, 24),   TUMBALO_PICTURE (next_off_2x_png, 42, 24),
        TUMBALO_PICTURE (save_on_2x_png, 62, 50),   TUMBALO_PICTURE (save_off_2x_png, 62, 50),
        TUMBALO_PICTURE (delete_on_2x_png, 62, 50), TUMBALO_PICTURE (delete_off_2x_png, 62, 50),
        TUMBALO_PICTURE (random_on_2x_png, 62, 50), TUMBALO_PICTURE (random_off_2x_png, 62, 50),
        TUMBALO_PICTURE (bell_on_2x_png, 40, 40),   TUMBALO_PICTURE (bell_off_2x_png, 40, 40),
        TUMBALO_PICTURE (more_on_2x_png, 40, 40),   TUMBALO_PICTURE (more_off_2x_png, 40, 40),
        TUMBALO_PICTURE (bypass_on_2x_png, 40, 40), TUMBALO_PICTURE (bypass_off_2x_png, 40, 40),
    };

    // ASSERT_TRUE returns from the whole test at the first undecodable picture, so the size checks
    // never read an invalid image.
    for (const auto& c : cases)
    {
        const auto image = decode (c.data, c.size);
        ASSERT_TRUE (image.isValid()) << c.name;
        EXPECT_EQ (image.getWidth(), c.width) << c.name;
        EXPECT_EQ (image.getHeight(), c.height) << c.name;
    }
}

TEST (ArtworkResources, StoreSlotsHoldTheBackgroundFilmstripsAndButtonsAtTheirSizes)
{
    // Slot sizes as the editor lays its controls out: filmstrips of 65 frames stacked vertically.
    const std::array<std::pair<int, int>, 36> sizes { {
        { 915, 585 },
        { 104, 5720 }, { 97, 2405 }, { 91, 5720 }, { 89, 5720 }, { 102, 2405 }, { 89, 5720 },
        { 94, 5720 }, { 100, 2405 }, { 94, 5720 }, { 94, 5720 }, { 101, 2405 }, { 92, 5720 },
        { 94, 5720 }, { 106, 2405 }, { 94, 5720 }, { 96, 5720 }, { 101, 2405 }, { 104, 5720 },
        { 103, 5720 }, { 103, 5720 }, { 110, 6500 },
        { 64, 41 }, { 64, 41 }, { 41, 41 }, { 41, 41 }, { 16, 14 }, { 16, 14 }, { 16, 14 }, { 16, 14 },
        { 23, 14 }, { 23, 14 }, { 21, 13 }, { 21, 13 }, { 20, 13 }, { 20, 13 },
    } };

    // Slot 0 is the background, slots 1 to 21 are filmstrips and slots 22 to 35 are buttons; a
    // 5720-pixel strip of 65 frames gives 5720 / 65 = 88-pixel frames. The loop runs over the
    // store's own count and reads sizes by the same index.
    const auto& slots = tumbalo::artwork::storeSlots();
    for (size_t slot = 0; slot < slots.size(); ++slot)
    {
        const auto image = decode (slots[slot].data, slots[slot].size);
        ASSERT_TRUE (image.isValid()) << "slot " << slot;
        EXPECT_EQ (image.getWidth(), sizes[slot].first) << "slot " << slot;
        EXPECT_EQ (image.getHeight(), sizes[slot].second) << "slot " << slot;
    }
}

TEST (ArtworkResources, ButtonPairsShowTwoDifferentStates)
{
    const auto& slots = tumbalo::artwork::storeSlots();
    // Steps through the button slots in pairs (22, 23), (24, 25) up to (34, 35), seven pairs in
    // all, each pair being the two states of one button.
    for (size_t down = 22; down < 36; down += 2)
    {
        const auto& a = slots[down];
        const auto& b = slots[down + 1];
        // Two images count as equal only if both length and bytes match; memcmp runs only when the
        // sizes agree, so unequal lengths never read past the shorter image.
        EXPECT_FALSE (a.size == b.size && std::memcmp (a.data, b.data, (size_t) a.size) == 0) << "slots " << down << ", " << down + 1;
    }
}

TEST (ArtworkResources, StepImagesHaveTheGridColours)
{
    const auto steps = tumbalo::artwork::stepImages();
    struct Case { tumbalo::artwork::EmbeddedImage image; juce::uint32 colour; bool clearBorder; };
    // Each off/on image is checked against its own ARGB fill colour; clearBorder marks the images
    // that carry a transparent edge.
    const Case cases[] = { { steps.off1, 0xff9c2b25, false }, { steps.on1, 0xffd79012, true },
                           { steps.off2, 0xffbf3028, false }, { steps.on2, 0xffffad1b, true } };

    for (const auto& c : cases)
    {
        const auto image = decode (c.image.data, c.image.size);
        ASSERT_EQ (image.getWidth(), 19);
        ASSERT_EQ (image.getHeight(), 19);
        // (9, 9) is the centre of the 19-pixel square and (9, 1) lies just inside the border, so
        // both pixels carry the fill on every image.
        EXPECT_EQ (image.getPixelAt (9, 9).getARGB(), c.colour);
        EXPECT_EQ (image.getPixelAt (9, 1).getARGB(), c.colour);
        // On images are 17 x 17 inside a transparent one-pixel border; off images are solid.
        EXPECT_EQ (image.getPixelAt (9, 0).getAlpha(), c.clearBorder ? 0 : 255);
        // (9, 0) and (0, 9) lie on the top and left edges: alpha 0 for on images, 255 for off
        // ones.
        EXPECT_EQ (image.getPixelAt (0, 9).getAlpha(), c.clearBorder ? 0 : 255);
    }
}

TEST (ArtworkResources, StepNumbersShowLitAndUnlitDigitsOnTheirGrounds)
{
    // The first 32 number images are lit and the rest unlit; each kind has its own ground colour,
    // checked at the corner pixel.
    const auto& numbers = tumbalo::artwork::stepNumberImages();
    for (size_t i = 0; i < numbers.size(); ++i)
    {
        const bool lit = i < 32;
        const auto image = decode (numbers[i].data, numbers[i].size);
        ASSERT_EQ (image.getWidth(), 19) << i;
        ASSERT_EQ (image.getHeight(), 16) << i;
        EXPECT_EQ (image.getPixelAt (0, 0).getARGB(), lit ? 0xff424140u : 0xff2d2c2bu) << i;

        // The brightest channel is about the digits' colour, and the digits lie in about 7 middle rows.
        const auto ground = lit ? 0xff424140u : 0xff2d2c2bu;
        // top starts past the last row and bottom before the first, so the first non-ground pixel
        // sets both; an image of nothing but ground leaves a span of -16 rows, which fails the
        // height checks.
        int brightest = 0, top = 16, bottom = -1;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 19; ++x)
            {
                const auto c = image.getPixelAt (x, y);
                if (c.getARGB() == ground)
                    continue;
                // Takes the largest of the red, green and blue channels over every non-ground
                // pixel, so antialiased edges blended with the ground can never raise it above the
                // digit colour.
                brightest = std::max ({ brightest, (int) c.getRed(), (int) c.getGreen(), (int) c.getBlue() });
                top = std::min (top, y);
                bottom = std::max (bottom, y);
            }
        // Antialiased 7-pixel digits may not cover any pixel completely; nearly is enough.
        const int digits = lit ? 0xff : 0xad;
        EXPECT_LE (brightest, digits) << i;
        // The eight-step tolerance accepts a brightest channel from 247 to 255 on lit images and
        // from 165 to 173 on unlit ones.
        EXPECT_GE (brightest, digits - 8) << i;
        // The non-ground pixels must span from 7 to 9 rows, allowing a row of antialiasing above
        // or below the digits.
        EXPECT_GE (bottom - top + 1, 7) << i;
        EXPECT_LE (bottom - top + 1, 9) << i;
    }

    const auto indicator = decode (tumbalo::artwork::stepIndicatorImage().data, tumbalo::artwork::stepIndicatorImage().size);
    ASSERT_EQ (indicator.getWidth(), 21);
    ASSERT_EQ (indicator.getHeight(), 16);
    // Both opposite corners are opaque in the indicator's colour while its centre pixel is fully
    // transparent.
    EXPECT_EQ (indicator.getPixelAt (0, 0).getARGB(), 0xffcbcbcbu);
    EXPECT_EQ (indicator.getPixelAt (20, 15).getARGB(), 0xffcbcbcbu);
    EXPECT_EQ (indicator.getPixelAt (10, 8).getAlpha(), 0);
}

TEST (ArtworkResources, EverySvgParsesAndHasBlackPartsToRecolour)
{
    struct SvgCase { const char* name; const char* data; int size; };
#define TUMBALO_SVG(resource) SvgCase { #resource, BinaryData::resource, BinaryData::resource##Size }
    const SvgCase cases[] = {
        TUMBALO_SVG (orlindelogo_svg), TUMBALO_SVG (discord_svg), TUMBALO_SVG (instagram_svg),
        TUMBALO_SVG (twitter_svg), TUMBALO_SVG (facebook_svg), TUMBALO_SVG (youtube_svg),
        TUMBALO_SVG (settings_svg), TUMBALO_SVG (locksolid_svg), TUMBALO_SVG (unlocksolid_svg),
        TUMBALO_SVG (corner_svg), TUMBALO_SVG (download_svg), TUMBALO_SVG (mehblank_svg),
        TUMBALO_SVG (newspaper_svg),
    };
#undef TUMBALO_SVG

    for (const auto& c : cases)
    {
        // Parses the SVG; a null pointer means the data could not be read as a drawing.
        auto drawable = juce::Drawable::createFromImageData (c.data, (size_t) c.size);
        ASSERT_NE (drawable, nullptr) << c.name;
        EXPECT_FALSE (drawable->getDrawableBounds().isEmpty()) << c.name;
        // replaceColour returns true only when something black was found and replaced, so every
        // SVG must contain black parts for the editor to recolour.
        EXPECT_TRUE (drawable->replaceColour (juce::Colours::black, juce::Colour (0xff202020))) << c.name;
    }
}

TEST (ArtworkResources, TheResizeCornerIsA512PixelSquare)
{
    auto corner = juce::Drawable::createFromImageData (BinaryData::corner_svg, (size_t) BinaryData::corner_svgSize);
    ASSERT_NE (corner, nullptr);
    // The raw text is parsed as XML again because the viewBox is an attribute of the root element,
    // which the Drawable does not report.
    const auto xml = juce::parseXML (juce::String::fromUTF8 (BinaryData::corner_svg, BinaryData::corner_svgSize));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("viewBox"), "0 0 512 512");
}

TEST (ArtworkResources, FontsAreEmbeddedAndLoad)
{
    for (const auto& [data, size] : { std::pair { BinaryData::OpenSansRegular_ttf, BinaryData::OpenSansRegular_ttfSize },
                                      std::pair { BinaryData::OpenSansBold_ttf, BinaryData::OpenSansBold_ttfSize } })
    {
        // Builds a typeface straight from the embedded bytes; the family name checked below comes
        // from the font data itself.
        auto face = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
        ASSERT_NE (face, nullptr);
        EXPECT_EQ (face->getName(), "Open Sans");
    }
}
