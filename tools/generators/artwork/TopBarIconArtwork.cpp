/*
 * Renders the top bar's icon buttons as bitmaps from hand-built JUCE paths, each in an on and an
 * off state. render takes the canvas size from sizeOf, draws the divider and the pressed pad where
 * needed, and gets the glyph and its stroke from glyphOf. It turns stroked glyphs into filled
 * outlines and then fills a shadow followed by the glyph. writeAll walks allIcons and names each
 * file from stemOf plus an _on_2x or _off_2x suffix.
 */
#include "TopBarIconArtwork.h"

#include "PanelStyle.h"

namespace
{
using namespace PanelStyle;
using Icon = TopBarIconArtwork::Icon;

// writeAll iterates this list, so an icon left out of it is never written.
constexpr Icon allIcons[] = { Icon::prev, Icon::next, Icon::save, Icon::remove, Icon::random, Icon::bell, Icon::more, Icon::bypass };

// The three 62 x 50 buttons get a divider at their left edge and a pad that keeps clear of it.
bool hasDivider (Icon icon) { return icon == Icon::save || icon == Icon::remove || icon == Icon::random; }
} // namespace

// Sizes are in pixels. The empty rectangle after the switch is only reached for a value outside
// the listed cases.
juce::Rectangle<int> TopBarIconArtwork::sizeOf (Icon icon)
{
    switch (icon)
    {
        case Icon::prev: case Icon::next:                      return { 42, 24 };
        case Icon::save: case Icon::remove: case Icon::random: return { 62, 50 };
        case Icon::bell: case Icon::more: case Icon::bypass:   return { 40, 40 };
    }
    return {};
}

// These are file-name stems; the remove icon is written as "delete".
const char* TopBarIconArtwork::stemOf (Icon icon)
{
    switch (icon)
    {
        case Icon::prev:   return "prev";
        case Icon::next:   return "next";
        case Icon::save:   return "save";
        case Icon::remove: return "delete";
        case Icon::random: return "random";
        case Icon::bell:   return "bell";
        case Icon::more:   return "more";
        case Icon::bypass: return "bypass";
    }
    return "";
}

// Returns the glyph in canvas pixels and reports through the out parameters how to paint it. The
// defaults are a 3 px rounded stroke and not filled; individual cases override them.
juce::Path TopBarIconArtwork::glyphOf (Icon icon, juce::PathStrokeType& stroke, bool& filled)
{
    juce::Path p;
    filled = false;
    stroke = juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    switch (icon)
    {
        case Icon::prev:
            // An upward chevron whose apex sits at x 21, the middle of the 42 px width; next below
            // is the same shape pointing down.
            p.startNewSubPath (14.0f, 15.5f);
            p.lineTo (21.0f, 8.5f);
            p.lineTo (28.0f, 15.5f);
            break;
        case Icon::next:
            p.startNewSubPath (14.0f, 8.5f);
            p.lineTo (21.0f, 15.5f);
            p.lineTo (28.0f, 8.5f);
            break;
        case Icon::save:
            // A disk: body with a clipped corner, the shutter at the top, the label at the bottom.
            p.startNewSubPath (20.0f, 13.0f);
            p.lineTo (38.0f, 13.0f);
            p.lineTo (44.0f, 19.0f);
            p.lineTo (44.0f, 37.0f);
            p.lineTo (20.0f, 37.0f);
            p.closeSubPath();
            // The corners are rounded before the shutter and label are added, so only the body
            // outline is softened.
            p = p.createPathWithRoundedCorners (2.0f);
            p.addRectangle (25.0f, 13.0f, 11.0f, 7.0f);
            p.addRoundedRectangle (24.5f, 27.0f, 15.0f, 10.0f, 1.0f);
            stroke = juce::PathStrokeType (2.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
            break;
        case Icon::remove:
            // A bin: lid with handle, tapering body with three ribs.
            p.startNewSubPath (19.0f, 16.0f);
            p.lineTo (43.0f, 16.0f);
            p.startNewSubPath (27.0f, 16.0f);
            p.lineTo (27.5f, 12.0f);
            p.lineTo (34.5f, 12.0f);
            p.lineTo (35.0f, 16.0f);
            p.startNewSubPath (22.0f, 20.0f);
            p.lineTo (23.6f, 38.0f);
            p.lineTo (38.4f, 38.0f);
            p.lineTo (40.0f, 20.0f);
            for (const float x : { 27.5f, 31.0f, 34.5f })
            {
                p.startNewSubPath (x, 23.5f);
                p.lineTo (x, 34.0f);
            }
            stroke = juce::PathStrokeType (2.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
            break;
        case Icon::random:
        {
            // A tilted die showing five.
            juce::Path die;
            // The die is built around the origin, then turned -0.2 radians and moved to (31, 25),
            // the centre of the 62 x 50 canvas.
            die.addRoundedRectangle (-11.0f, -11.0f, 22.0f, 22.0f, 4.0f);
            for (const auto pip : { juce::Point<float> (-5.5f, -5.5f), { 5.5f, -5.5f }, { 0.0f, 0.0f }, { -5.5f, 5.5f }, { 5.5f, 5.5f } })
                die.addEllipse (pip.x - 2.3f, pip.y - 2.3f, 4.6f, 4.6f);
            // Even-odd filling makes the pips holes in the filled die rather than parts of it.
            die.setUsingNonZeroWinding (false);
            die.applyTransform (juce::AffineTransform::rotation (-0.2f).translated (31.0f, 25.0f));
            p = die;
            filled = true;
            break;
        }
        case Icon::bell:
            p.startNewSubPath (20.0f, 8.0f);
            p.cubicTo (13.8f, 8.0f, 11.6f, 12.8f, 11.6f, 18.0f);
            p.lineTo (11.6f, 23.5f);
            p.lineTo (8.6f, 27.5f);
            p.lineTo (31.4f, 27.5f);
            p.lineTo (28.4f, 23.5f);
            p.lineTo (28.4f, 18.0f);
            p.cubicTo (28.4f, 12.8f, 26.2f, 8.0f, 20.0f, 8.0f);
            p.closeSubPath();
            p = p.createPathWithRoundedCorners (1.5f);
            // A small knob at the top. The arc from halfPi to 3 halfPi runs from 3 o'clock through
            // 6 to 9 o'clock, and closing it makes a half disc for the clapper.
            p.addEllipse (17.6f, 6.0f, 4.8f, 4.8f);
            p.addCentredArc (20.0f, 29.5f, 3.6f, 3.6f, 0.0f, juce::MathConstants<float>::halfPi,
                             juce::MathConstants<float>::halfPi * 3.0f, true);
            p.closeSubPath();
            filled = true;
            break;
        case Icon::more:
            // Three dots 6 px across, on the rows 17 to 23 of the 40 px square, with the middle
            // dot at x 20.
            for (const float x : { 11.5f, 20.0f, 28.5f })
                p.addEllipse (x - 3.0f, 17.0f, 6.0f, 6.0f);
            filled = true;
            break;
        case Icon::bypass:
            // The power symbol again, with a gap of 0.65 radians on each side of the top and a
            // thicker 3.2 px stroke.
            p.addCentredArc (20.0f, 21.0f, 10.0f, 10.0f, 0.0f, 0.65f, juce::MathConstants<float>::twoPi - 0.65f, true);
            p.startNewSubPath (20.0f, 8.5f);
            p.lineTo (20.0f, 19.0f);
            stroke = juce::PathStrokeType (3.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
            break;
    }
    return p;
}

juce::Image TopBarIconArtwork::render (Icon icon, bool on)
{
    const auto size = sizeOf (icon);
    juce::Image image (juce::Image::ARGB, size.getWidth(), size.getHeight(), true);
    juce::Graphics g (image);
    const auto bounds = image.getBounds().toFloat();

    if (hasDivider (icon))
    {
        // A dark 2 px line with a faint light 2 px line beside it, inset 6 px top and bottom: 38
        // px tall on the 50 px canvas.
        g.setColour (juce::Colour (0xff0a0a0b));
        g.fillRect (0.0f, 6.0f, 2.0f, bounds.getHeight() - 12.0f);
        g.setColour (juce::Colours::white.withAlpha (0.06f));
        g.fillRect (2.0f, 6.0f, 2.0f, bounds.getHeight() - 12.0f);
    }

    // Pressed buttons sit on a soft light pad; the bypass shows its state by colour alone.
    if (on && icon != Icon::bypass)
    {
        // For divider icons the pad clears the divider: 62 x 50 trimmed 6 px on the left, then
        // reduced by 2 and 4, gives x 8, y 4, 52 x 42.
        const auto pad = hasDivider (icon) ? bounds.withTrimmedLeft (6.0f).reduced (2.0f, 4.0f) : bounds.reduced (2.0f);
        g.setColour (juce::Colours::white.withAlpha (0.09f));
        g.fillRoundedRectangle (pad, 6.0f);
    }

    juce::Colour colour = on ? Colours::iconLit : Colours::iconIdle;
    if (icon == Icon::bypass)
        colour = on ? Colours::amber : juce::Colour (0xff6a645b);
    if (icon == Icon::bell && on)
        colour = Colours::amber;

    // A placeholder; glyphOf overwrites both values.
    juce::PathStrokeType stroke (1.0f);
    bool filled = false;
    const auto glyph = glyphOf (icon, stroke, filled);

    juce::Path shape;
    // Filled glyphs are used as they are. Stroked ones become outlines, so the shadow and the
    // glyph can both be drawn with fillPath.
    if (filled)
        shape = glyph;
    else
        stroke.createStrokedPath (shape, glyph);

    // The glow is drawn before the shadow and glyph, so it sits behind them.
    if (icon == Icon::bypass && on)
        drawGlow (g, { 20.0f, 20.0f }, 18.0f, Colours::amber.withAlpha (0.22f));

    g.setColour (juce::Colours::black.withAlpha (0.55f));
    // The shadow is the same shape, 1.5 px lower at 55 % black, with the glyph filled over it.
    g.fillPath (shape, juce::AffineTransform::translation (0.0f, 1.5f));
    g.setColour (colour);
    g.fillPath (shape);
    return image;
}

void TopBarIconArtwork::writeAll (ArtworkWriter& writer)
{
    for (const auto icon : allIcons)
    {
        const auto size = sizeOf (icon);
        writer.write (juce::String (stemOf (icon)) + "_on_2x", render (icon, true), size.getWidth(), size.getHeight());
        writer.write (juce::String (stemOf (icon)) + "_off_2x", render (icon, false), size.getWidth(), size.getHeight());
    }
}
