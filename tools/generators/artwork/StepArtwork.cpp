/*
 * Renders the step grid's bitmaps from the sizes and colours declared in the header, and writes
 * them through an ArtworkWriter. stepOff, stepOn and indicator are static and use no fonts. number
 * draws one step number with the ArtworkFonts reference kept by the constructor. writeAll produces
 * the off/on pair for each of the two colour groups, a lit and an unlit number for each step from
 * 1 to 32, and one indicator.
 */
#include "StepArtwork.h"

StepArtwork::StepArtwork (const ArtworkFonts& f) : fonts (f)
{
}

juce::Image StepArtwork::stepOff (juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, stepSize, stepSize, true);
    juce::Graphics g (image);
    // Every pixel is filled, with no clear border, unlike stepOn.
    g.fillAll (colour);
    return image;
}

juce::Image StepArtwork::stepOn (juce::Colour colour)
{
    // A 17 x 17 square inside a clear one-pixel border, its corners softened a little.
    juce::Image image (juce::Image::ARGB, stepSize, stepSize, true);
    juce::Graphics g (image);
    g.setColour (colour);
    // Two overlapping rectangles, 15 x 17 and 17 x 15, cover the 17 x 17 square except its four
    // corner pixels. Row and column 0 and 18 stay clear.
    g.fillRect (2, 1, stepSize - 4, stepSize - 2);
    g.fillRect (1, 2, stepSize - 2, stepSize - 4);
    g.setColour (colour.withAlpha (0.55f));
    // The four corner pixels left out above are filled at 55 % alpha.
    for (const auto corner : { juce::Point<int> (1, 1), { stepSize - 2, 1 }, { 1, stepSize - 2 }, { stepSize - 2, stepSize - 2 } })
        g.fillRect (corner.x, corner.y, 1, 1);
    return image;
}

juce::Image StepArtwork::number (int n, bool lit) const
{
    juce::Image image (juce::Image::ARGB, numberWidth, numberHeight, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (lit ? numberOnGround : numberOffGround));

    // Digits 7 pixels high, their tops and baseline on whole pixels so they stay sharp.
    constexpr float digitHeight = 7.0f;
    const auto font = fonts.get (ArtworkFonts::Weight::semibold, digitHeight);
    const juce::String text (n);
    juce::GlyphArrangement digits;
    digits.addLineOfText (font, text, 0.0f, 0.0f);
    const auto box = ArtworkFonts::inkBounds (font, text);
    // baseline = floor((16 + 7) / 2) = floor(11.5) = 11, so the digit tops land on row 4.
    const float baseline = std::floor (((float) numberHeight + digitHeight) / 2.0f);
    // Subtracting box.getX() cancels the ink's left offset, and the floor puts the centred ink on
    // a whole pixel. For ink 9 wide starting at 0.5: (19 - 9) / 2 - 0.5 = 4.5, floored to 4.
    // Whatever sharpestShift returns is then added.
    const float x = std::floor (((float) numberWidth - box.getWidth()) / 2.0f - box.getX()) + ArtworkFonts::sharpestShift (font, text);

    g.setColour (juce::Colour (lit ? numberOnDigits : numberOffDigits));
    digits.draw (g, juce::AffineTransform::translation (x, baseline));
    return image;
}

juce::Image StepArtwork::indicator()
{
    juce::Image image (juce::Image::ARGB, indicatorWidth, indicatorHeight, true);
    juce::Graphics g (image);
    g.setColour (juce::Colour (indicatorColour));
    // A one-pixel outline around the 21 x 16 image; its inside stays transparent.
    g.drawRect (0, 0, indicatorWidth, indicatorHeight, 1);
    return image;
}

void StepArtwork::writeAll (ArtworkWriter& writer) const
{
    writer.write ("step_off_1", stepOff (juce::Colour (offColour1)), stepSize, stepSize);
    writer.write ("step_on_1", stepOn (juce::Colour (onColour1)), stepSize, stepSize);
    writer.write ("step_off_2", stepOff (juce::Colour (offColour2)), stepSize, stepSize);
    writer.write ("step_on_2", stepOn (juce::Colour (onColour2)), stepSize, stepSize);

    // 32 steps, each with a lit and an unlit image, give 64 number files.
    for (int n = 1; n <= 32; ++n)
    {
        writer.write ("stepnumber_on_" + juce::String (n), number (n, true), numberWidth, numberHeight);
        writer.write ("stepnumber_off_" + juce::String (n), number (n, false), numberWidth, numberHeight);
    }
    writer.write ("step_indicator", indicator(), indicatorWidth, indicatorHeight);
}
