/*
 * Checks that characters missing from the look-and-feel's primary typeface are drawn from
 * installed fallback font files, not as the missing-glyph box. Text is rendered white on black and
 * its bright pixels are measured with inkOf and innerInk. The first two tests assert that the
 * needed fallback file is on disk before drawing. The third checks that text the primary typeface
 * covers comes out identical, pixel for pixel, whether drawn through the fallback typeface or
 * through the primary alone.
 */
#include <gtest/gtest.h>

#include "GlyphInk.h"
#include "../GuiTestSupport.h"

#include "framework/look/CorvelLookAndFeel.h"
#include "framework/look/FallbackTypeface.h"

using corvel::CorvelLookAndFeel;
using tumbalo::test::inkOf;
using tumbalo::test::innerInk;

namespace
{
// Renders text centred on a black ARGB image in white, so every non-black pixel was put there by
// the font; the default 200 x 60 size holds one 40-pixel glyph.
juce::Image drawText (const juce::Font& font, const juce::String& text, int width = 200, int height = 60)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    g.setColour (juce::Colours::white);
    g.setFont (font);
    g.drawText (text, 0, 0, width, height, juce::Justification::centred, false);
    return image;
}

// Returns true only if some listed fallback path contains the fragment and also names an existing
// file.
bool fallbackInstalled (const char* part)
{
    for (auto& f : corvel::FallbackTypeface::getFallbackFontFiles (false))
        if (f.contains (part) && juce::File (f).existsAsFile())
            return true;
    return false;
}
} // namespace

TEST (FallbackGlyphs, ChineseLabelIsDrawnWithRealGlyphsNotTheMissingBox)
{
    // ASSERT ends the test here, so a machine without the file reports the package rather than
    // failing the drawing checks.
    ASSERT_TRUE (fallbackInstalled ("CJK")) << "fonts-noto-cjk is part of tools/setup/install-deps.sh";

    CorvelLookAndFeel lookAndFeel;
    const auto drum = juce::String::fromUTF8 ("\xe9\xbc\x93");   // 鼓
    const auto privateUse = juce::String::charToString (0xe000);  // no font has it: the missing box

    // Both weights are drawn, since boldFont and regularFont are separate calls and each must
    // reach the fallback.
    for (auto bold : { false, true })
    {
        const auto font = bold ? CorvelLookAndFeel::boldFont (40.0f) : CorvelLookAndFeel::regularFont (40.0f);
        const auto glyph = drawText (font, drum);
        const auto box = drawText (font, privateUse);

        const auto glyphInk = inkOf (glyph, glyph.getBounds());
        EXPECT_GT (glyphInk.pixels, 150) << "bold " << bold;
        EXPECT_GT (glyphInk.bounds.getHeight(), 20) << "bold " << bold;
        // A real glyph has strokes inside its box while the missing box is only an outline, so
        // inner ink above 20 against exactly 0 is what tells a fallback glyph from the box.
        EXPECT_GT (innerInk (glyph), 20) << "the middle of the glyph has strokes; bold " << bold;
        EXPECT_EQ (innerInk (box), 0) << "the box stand-in is empty inside; bold " << bold;
    }

    // A label, drawn the way the browser's lists draw names.
    juce::Label label ({}, drum + " Kit");
    // The label must use the look-and-feel so its text goes through the Corvel fonts; it is reset
    // to nullptr at the end so the label no longer points at it.
    label.setLookAndFeel (&lookAndFeel);
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    label.setFont (juce::Font (30.0f));
    label.setBounds (0, 0, 200, 50);
    juce::Image image (juce::Image::ARGB, 200, 50, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        // paintEntireComponent paints straight into the image, so no window or peer is needed.
        label.paintEntireComponent (g, false);
    }
    const auto firstGlyph = inkOf (image, image.getBounds());
    EXPECT_GT (firstGlyph.pixels, 200);
    label.setLookAndFeel (nullptr);
}

TEST (FallbackGlyphs, EmojiIsDrawnFromAnOutlineFont)
{
    ASSERT_TRUE (fallbackInstalled ("Symbola")) << "fonts-symbola is part of tools/setup/install-deps.sh";

    auto typeface = CorvelLookAndFeel::getRegularTypeface();
    // The wrapper type is required for the primaryHasCharacter check, so a failed cast ends the
    // test.
    auto* fallback = dynamic_cast<corvel::FallbackTypeface*> (typeface.get());
    ASSERT_NE (fallback, nullptr);

    const juce::juce_wchar drumEmoji = 0x1f941;   // 🥁
    // The primary lacks the sign but the wrapper has it, so the ink checked below can only come
    // from a fallback file.
    EXPECT_FALSE (fallback->primaryHasCharacter (drumEmoji));
    EXPECT_TRUE (fallback->hasCharacter (drumEmoji));

    const auto image = drawText (CorvelLookAndFeel::regularFont (40.0f), juce::String::charToString (drumEmoji));
    EXPECT_GT (inkOf (image, image.getBounds()).pixels, 150);
}

TEST (FallbackGlyphs, TextOpenSansCoversIsDrawnExactlyAsOpenSansDrawsIt)
{
    auto* fallback = dynamic_cast<corvel::FallbackTypeface*> (CorvelLookAndFeel::getRegularTypeface().get());
    ASSERT_NE (fallback, nullptr);
    // The primary typeface drawn on its own gives the reference image.
    auto plain = fallback->getPrimary();
    const juce::String text = juce::String::fromUTF8 ("AVAWAY Kit \xc3\xa9t\xc3\xa9 \xd0\x91\xd0\xb0\xd1\x80");
    const auto expected = drawText (juce::Font (plain).withHeight (18.0f), text, 300, 40);
    const auto actual = drawText (CorvelLookAndFeel::regularFont (18.0f), text, 300, 40);

    // ASSERT_EQ stops at the first differing pixel and prints its coordinates; an exact match
    // means the wrapper changes neither spacing nor outlines for characters the primary covers.
    for (int y = 0; y < expected.getHeight(); ++y)
        for (int x = 0; x < expected.getWidth(); ++x)
            ASSERT_EQ (expected.getPixelAt (x, y).getARGB(), actual.getPixelAt (x, y).getARGB()) << x << "," << y;

    // Mixed text keeps the width of its Latin part and adds the fallback glyph's.
    const auto drum = juce::String::fromUTF8 ("\xe9\xbc\x93");
    const auto font = CorvelLookAndFeel::regularFont (18.0f);
    // The 10-pixel margin at height 18 shows that the fallback glyph adds real width rather than a
    // zero advance.
    EXPECT_GT (font.getStringWidthFloat ("Kit " + drum), font.getStringWidthFloat ("Kit ") + 10.0f);
}
