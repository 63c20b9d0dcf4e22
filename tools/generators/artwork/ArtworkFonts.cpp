/*
 * Loads four font weights from files in a given folder and derives sized fonts from them. get
 * sizes a face by the measured ink height of a capital H rather than by the nominal font height.
 * inkBounds and sharpestShift both turn a line of text into a glyph outline. sharpestShift also
 * rasterises that outline at eight sub-pixel offsets to pick the crispest one.
 */
#include "ArtworkFonts.h"

#include <stdexcept>

namespace
{
juce::Typeface::Ptr loadFace (const juce::File& folder, const char* fileName)
{
    juce::MemoryBlock data;
    const auto file = folder.getChildFile (fileName);
    // An empty file counts as unreadable, so createSystemTypefaceFor is never handed zero bytes.
    if (! file.loadFileAsData (data) || data.getSize() == 0)
        throw std::runtime_error ("cannot read font " + file.getFullPathName().toStdString());

    auto face = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
    if (face == nullptr)
        throw std::runtime_error ("cannot load font " + file.getFullPathName().toStdString());
    return face;
}
} // namespace

ArtworkFonts::ArtworkFonts (const juce::File& fontFolder)
    : regular (loadFace (fontFolder, "OpenSans-Regular.ttf")),
      semibold (loadFace (fontFolder, "OpenSans-Semibold.ttf")),
      bold (loadFace (fontFolder, "OpenSans-Bold.ttf")),
      extraBold (loadFace (fontFolder, "OpenSans-ExtraBold.ttf"))
{
}

juce::Font ArtworkFonts::get (Weight weight, float capHeight, float letterSpacing) const
{
    const auto& face = weight == Weight::regular    ? regular
                     : weight == Weight::semibold   ? semibold
                     : weight == Weight::bold       ? bold
                                                    : extraBold;
    constexpr float probeHeight = 100.0f;
    const juce::Font probe (face);
    // Measured at height 100 for precision. If the H's ink were 70 pixels tall, capsPerHeight
    // would be 0.7, and a capHeight of 7 would ask for a font height of 10.
    const float capsPerHeight = inkBounds (probe.withHeight (probeHeight), "H").getHeight() / probeHeight;
    return probe.withHeight (capHeight / capsPerHeight).withExtraKerningFactor (letterSpacing);
}

juce::Rectangle<float> ArtworkFonts::inkBounds (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    juce::Path outline;
    glyphs.createPath (outline);
    return outline.getBounds();
}

float ArtworkFonts::sharpestShift (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    juce::Path outline;
    glyphs.createPath (outline);
    const auto box = outline.getBounds();
    if (box.isEmpty())
        return 0.0f;

    // The ink box rounded up, plus 3 pixels, leaves room for the one-pixel margin and a shift of
    // under a pixel.
    const int w = (int) std::ceil (box.getWidth()) + 3, h = (int) std::ceil (box.getHeight()) + 3;
    float bestShift = 0.0f;
    juce::int64 bestBlur = -1;
    for (int step = 0; step < 8; ++step)
    {
        const float shift = (float) step / 8.0f;
        juce::Image probe (juce::Image::SingleChannel, w, h, true);
        {
            juce::Graphics g (probe);
            g.setColour (juce::Colours::white);
            // Moves the box's floored corner to pixel (1, 1), then adds the sub-pixel shift
            // horizontally only.
            g.fillPath (outline, juce::AffineTransform::translation (1.0f - std::floor (box.getX()) + shift, 1.0f - std::floor (box.getY())));
        }

        // Partly covered pixels are the blur; a coverage a contributes a * (255 - a).
        juce::int64 blur = 0;
        const juce::Image::BitmapData pixels (probe, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const int a = *pixels.getPixelPointer (x, y);
                // This is zero for empty or full coverage and largest near half coverage: a = 128
                // adds 16256.
                blur += a * (255 - a);
            }

        // The strict comparison keeps the smallest shift among equal blurs, and -1 marks that
        // there is no candidate yet.
        if (bestBlur < 0 || blur < bestBlur)
        {
            bestBlur = blur;
            bestShift = shift;
        }
    }
    return bestShift;
}
