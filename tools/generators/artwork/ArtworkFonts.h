#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    The Open Sans faces the artwork is lettered in, loaded from the font files themselves (never
    looked up through the system's font list), so the same files always give the same glyphs.
*/
class ArtworkFonts
{
public:
    enum class Weight { regular, semibold, bold, extraBold };

    /** Loads every weight from the folder; throws std::runtime_error naming a missing file. */
    explicit ArtworkFonts (const juce::File& fontFolder);

    /** A font of the given weight whose capital letters (and figures) are capHeight pixels tall,
        with extra letter spacing as a factor of the font height (caps labels on the panel are
        spaced out a little). Sizing by cap height lets small lettering sit on whole pixels. */
    juce::Font get (Weight weight, float capHeight, float letterSpacing = 0.0f) const;

    /** The bounds of the ink (not the advance cells) of a line of text at baseline 0. */
    static juce::Rectangle<float> inkBounds (const juce::Font& font, const juce::String& text);

    /** The fraction of a pixel (0, 1/8, ... 7/8) by which to shift a line of text, starting at a
        whole pixel, so that as little of it as possible lands half on a pixel. The outlines are not
        hinted, and at the panel's small sizes this is what keeps vertical strokes sharp. */
    static float sharpestShift (const juce::Font& font, const juce::String& text);

private:
    juce::Typeface::Ptr regular, semibold, bold, extraBold;
};
