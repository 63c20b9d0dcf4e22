#include "PanelStyle.h"

#include "ArtworkFonts.h"

namespace PanelStyle
{
float textWidth (const juce::Font& font, const juce::String& text)
{
    return ArtworkFonts::inkBounds (font, text).getWidth();
}

void drawText (juce::Graphics& g, const juce::Font& font, const juce::String& text, float x, float baselineY,
               Align align, juce::Colour colour, bool withShadow)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    const auto box = ArtworkFonts::inkBounds (font, text);
    const float left = align == Align::left ? x
                     : align == Align::centre ? x - box.getWidth() / 2.0f
                                              : x - box.getWidth();
    const float dx = std::floor (left - box.getX()) + ArtworkFonts::sharpestShift (font, text);
    const float dy = std::round (baselineY);

    if (withShadow)
    {
        g.setColour (Colours::textShadow.withMultipliedAlpha (colour.getFloatAlpha()));
        glyphs.draw (g, juce::AffineTransform::translation (dx, dy + 1.0f));
    }
    g.setColour (colour);
    glyphs.draw (g, juce::AffineTransform::translation (dx, dy));
}

void addGrain (juce::Image& image, juce::Rectangle<int> area, int amplitude, juce::uint32 seed)
{
    area = area.getIntersection (image.getBounds());
    juce::Image::BitmapData pixels (image, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                    juce::Image::BitmapData::readWrite);
    for (int y = 0; y < area.getHeight(); ++y)
    {
        for (int x = 0; x < area.getWidth(); ++x)
        {
            juce::uint32 h = (juce::uint32) (x + area.getX()) * 0x9E3779B1u ^ (juce::uint32) (y + area.getY()) * 0x85EBCA77u ^ seed;
            h ^= h >> 15;
            h *= 0x2C1B3C6Du;
            h ^= h >> 12;
            const int offset = (int) (h % (juce::uint32) (2 * amplitude + 1)) - amplitude;

            const auto c = pixels.getPixelColour (x, y);
            auto shift = [offset] (juce::uint8 v) { return (juce::uint8) juce::jlimit (0, 255, (int) v + offset); };
            pixels.setPixelColour (x, y, juce::Colour (shift (c.getRed()), shift (c.getGreen()), shift (c.getBlue()), c.getAlpha()));
        }
    }
}

void drawPlate (juce::Graphics& g, const juce::Path& outline)
{
    const auto bounds = outline.getBounds();

    // Shadow cast down and right, away from the light.
    for (int i = 3; i >= 1; --i)
    {
        g.setColour (juce::Colours::black.withAlpha (0.10f));
        g.fillPath (outline, juce::AffineTransform::translation ((float) i * 0.6f, (float) i));
    }

    g.setGradientFill (juce::ColourGradient (Colours::plateTop, 0.0f, bounds.getY(),
                                             Colours::plateBottom, 0.0f, bounds.getBottom(), false));
    g.fillPath (outline);

    // Lit top-left edge: the outline shifted down and right, clipped to the plate, leaves a thin
    // band along the top and left sides only.
    {
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (outline);
        juce::Path inner (outline);
        inner.applyTransform (juce::AffineTransform::translation (1.0f, 1.0f));
        juce::Path band (outline);
        band.addPath (inner);
        band.setUsingNonZeroWinding (false);
        g.setColour (Colours::plateHighlight);
        g.fillPath (band);
    }

    g.setColour (Colours::plateEdge);
    g.strokePath (outline, juce::PathStrokeType (1.0f));
}

void drawRecess (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize, juce::Colour fill)
{
    g.setColour (fill);
    g.fillRoundedRectangle (area, cornerSize);

    juce::Path outline;
    outline.addRoundedRectangle (area, cornerSize);
    juce::Graphics::ScopedSaveState save (g);
    g.reduceClipRegion (outline);

    // Inner shadow along the top and left, from the raised edge above it.
    for (int i = 0; i < 3; ++i)
    {
        juce::Path shifted (outline);
        shifted.applyTransform (juce::AffineTransform::translation (1.0f + (float) i, 1.0f + (float) i));
        juce::Path band (outline);
        band.addPath (shifted);
        band.setUsingNonZeroWinding (false);
        g.setColour (juce::Colours::black.withAlpha (0.16f));
        g.fillPath (band);
    }

    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.strokePath (outline, juce::PathStrokeType (1.0f));

    // The lower lip catches the light.
    g.setColour (juce::Colours::white.withAlpha (0.07f));
    g.drawHorizontalLine ((int) std::round (area.getBottom() - 1.0f), area.getX() + cornerSize, area.getRight() - cornerSize);
}

void drawKnobWell (juce::Graphics& g, juce::Point<float> centre, float radius)
{
    const auto box = juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre);

    // Lit lip on the lower right, shaded lip on the upper left.
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.45f), box.getX(), box.getY(),
                                             juce::Colours::white.withAlpha (0.10f), box.getRight(), box.getBottom(), false));
    g.fillEllipse (box.expanded (1.0f));

    g.setGradientFill (juce::ColourGradient (Colours::recessDeep, centre.x, box.getY(),
                                             Colours::recess.brighter (0.15f), centre.x, box.getBottom(), false));
    g.fillEllipse (box);
}

void drawKeyCap (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize, juce::Colour top, juce::Colour bottom, bool pressed)
{
    g.setColour (juce::Colours::black.withAlpha (0.75f));
    g.fillRoundedRectangle (area, cornerSize);

    const auto face = area.reduced (1.0f);
    g.setGradientFill (juce::ColourGradient (pressed ? bottom : top, 0.0f, face.getY(),
                                             pressed ? top : bottom, 0.0f, face.getBottom(), false));
    g.fillRoundedRectangle (face, std::max (0.0f, cornerSize - 1.0f));

    g.setColour (juce::Colours::white.withAlpha (pressed ? 0.08f : 0.22f));
    g.drawHorizontalLine ((int) face.getY(), face.getX() + 1.0f, face.getRight() - 1.0f);
}

void drawScrew (juce::Graphics& g, juce::Point<float> centre, float slotAngle)
{
    const float r = 3.5f;
    const auto head = juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (centre);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillEllipse (head.expanded (1.0f).translated (0.3f, 0.6f));
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff8c857b), head.getX(), head.getY(),
                                             juce::Colour (0xff3b3732), head.getRight(), head.getBottom(), false));
    g.fillEllipse (head);

    const juce::Point<float> along (std::cos (slotAngle) * (r - 0.8f), std::sin (slotAngle) * (r - 0.8f));
    g.setColour (juce::Colours::white.withAlpha (0.18f));
    g.drawLine ({ centre - along + juce::Point<float> (0.0f, 0.8f), centre + along + juce::Point<float> (0.0f, 0.8f) }, 1.0f);
    g.setColour (juce::Colour (0xff1c1a18));
    g.drawLine ({ centre - along, centre + along }, 1.3f);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawEllipse (head, 0.8f);
}

void drawGlow (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour)
{
    juce::ColourGradient glow (colour, centre.x, centre.y, colour.withAlpha (0.0f), centre.x + radius, centre.y, true);
    g.setGradientFill (glow);
    g.fillEllipse (juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre));
}
} // namespace PanelStyle
