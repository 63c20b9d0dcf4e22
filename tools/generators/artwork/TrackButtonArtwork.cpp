/*
 * Draws each small track key cap into its own ARGB image, one picture per kind and per state, and
 * passes the pictures to an ArtworkWriter. sizeOf fixes each kind's pixel size. render paints the
 * cap in the kind's colour when down, or in the key colours otherwise, and then draws the kind's
 * letter or glyph in a dark or light ink. writeAll renders every kind twice and names each picture
 * after the kind plus "_down" or "_normal".
 */
#include "TrackButtonArtwork.h"

#include "PanelStyle.h"

namespace
{
using namespace PanelStyle;

/** Down colours by role: mute and clear in red, solo and randomize in amber, cycling in blue. */
juce::Colour litColourOf (TrackButtonArtwork::Kind kind)
{
    using Kind = TrackButtonArtwork::Kind;
    switch (kind)
    {
        case Kind::mute:        return Colours::red;
        case Kind::solo:        return Colours::amber;
        case Kind::randomize:   return Colours::amber;
        case Kind::randomCycle: return Colours::blue;
        case Kind::clear:       return Colours::red;
    }
    // Reached only for a value outside the listed kinds.
    return Colours::amber;
}

/** A solid die showing four, its pips knocked out on whole pixels so that it reads at 9 pixels. */
void drawDie (juce::Graphics& g, juce::Point<float> centre, juce::Colour colour)
{
    // Flooring puts the die's corner on a whole pixel: the face centre (11.5, 7) of the 23 x 14
    // cap gives x0 = 7, y0 = 2.
    const float x0 = std::floor (centre.x - 4.5f), y0 = std::floor (centre.y - 4.5f);
    juce::Path die;
    die.addRoundedRectangle (x0, y0, 9.0f, 9.0f, 1.8f);
    // Pips at offsets 2 and 5, each 2 wide, leave a 2-pixel rim and a 1-pixel gap inside the
    // 9-pixel die.
    for (const auto pip : { juce::Point<float> (2.0f, 2.0f), { 5.0f, 2.0f }, { 2.0f, 5.0f }, { 5.0f, 5.0f } })
        die.addRectangle (x0 + pip.x, y0 + pip.y, 2.0f, 2.0f);
    // Even-odd filling turns each pip rectangle into a hole in the die rather than filling it
    // again.
    die.setUsingNonZeroWinding (false);
    g.setColour (colour);
    g.fillPath (die);
}
} // namespace

TrackButtonArtwork::TrackButtonArtwork (const ArtworkFonts& f) : fonts (f)
{
}

juce::Rectangle<int> TrackButtonArtwork::sizeOf (Kind kind)
{
    switch (kind)
    {
        case Kind::mute:        return { 16, 14 };
        case Kind::solo:        return { 16, 14 };
        case Kind::randomize:   return { 23, 14 };
        case Kind::randomCycle: return { 21, 13 };
        case Kind::clear:       return { 20, 13 };
    }
    // Gives an empty size, so render would make a zero-size image.
    return {};
}

void TrackButtonArtwork::drawLetter (juce::Graphics& g, juce::Rectangle<float> face, const juce::String& letter, juce::Colour colour) const
{
    // Capitals 6 pixels high, baseline on a whole pixel.
    const auto font = fonts.get (ArtworkFonts::Weight::bold, 6.0f);
    // For a 16 x 14 cap the face centre is at y = 7, so the baseline is floor (10.5) = 10 and the
    // 6-pixel capitals span rows 4 to 10.
    drawText (g, font, letter, face.getCentreX(), std::floor (face.getCentreY() + 3.5f), Align::centre, colour, false);
}

juce::Image TrackButtonArtwork::render (Kind kind, bool down) const
{
    const auto size = sizeOf (kind);
    // Cleared to transparent so that the rounded corners of the cap stay see-through.
    juce::Image image (juce::Image::ARGB, size.getWidth(), size.getHeight(), true);
    juce::Graphics g (image);

    const auto area = image.getBounds().toFloat();
    const auto lit = litColourOf (kind);
    if (down)
        drawKeyCap (g, area, 3.0f, lit.brighter (0.15f), lit.darker (0.35f), true);
    else
        drawKeyCap (g, area, 3.0f, Colours::keyTop, Colours::keyBottom, false);

    const auto face = area.reduced (1.0f);
    // Solo and the die take this dark ink on the lit cap; the other kinds use lightInk.
    const auto ink = down ? juce::Colour (0xff1a1612) : Colours::iconIdle;
    const auto lightInk = down ? Colours::iconLit : Colours::iconIdle;

    switch (kind)
    {
        case Kind::mute:
            drawLetter (g, face, "M", lightInk);
            break;
        case Kind::solo:
            drawLetter (g, face, "S", ink);
            break;
        case Kind::randomize:
            drawDie (g, face.getCentre(), ink);
            break;
        case Kind::randomCycle:
        {
            // A turning arrow around a dot: the track is rolled again on every cycle.
            const auto centre = face.getCentre();
            // Angles in radians: the arc runs from 1.2 to 5.6, leaving a gap near the top where
            // the arrowhead sits.
            const float radius = 4.0f, from = 1.2f, to = 5.6f;   // clockwise from 12 o'clock
            juce::Path arrow;
            arrow.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, to, true);
            g.setColour (lightInk);
            g.strokePath (arrow, juce::PathStrokeType (1.2f));

            // Matches the arc's angle convention, x = sin and y = -cos, so the head sits exactly
            // on the arc's end.
            const juce::Point<float> end (centre.x + radius * std::sin (to), centre.y - radius * std::cos (to));
            // along is the derivative of the arc's end point, the direction of travel, so the
            // arrow points clockwise; across is at right angles to it.
            const juce::Point<float> along (std::cos (to), std::sin (to)), across (-along.y, along.x);
            juce::Path head;
            // The tip lies 2.6 pixels ahead of the end, and the base is 4.4 wide and lies 0.6
            // pixels behind it.
            head.addTriangle (end + along * 2.6f, end + across * 2.2f - along * 0.6f, end - across * 2.2f - along * 0.6f);
            g.fillPath (head);
            g.fillEllipse (juce::Rectangle<float> (2.0f, 2.0f).withCentre (centre));
            break;
        }
        case Kind::clear:
        {
            // A 6 x 6 box centred on the face; the two strokes are its diagonals.
            const auto box = juce::Rectangle<float> (6.0f, 6.0f).withCentre (face.getCentre());
            juce::Path cross;
            cross.startNewSubPath (box.getTopLeft());
            cross.lineTo (box.getBottomRight());
            cross.startNewSubPath (box.getTopRight());
            cross.lineTo (box.getBottomLeft());
            g.setColour (lightInk);
            g.strokePath (cross, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            break;
        }
    }
    return image;
}

void TrackButtonArtwork::writeAll (ArtworkWriter& writer) const
{
    const std::pair<Kind, const char*> kinds[] = { { Kind::mute, "track_mute" }, { Kind::solo, "track_solo" },
                                                   { Kind::randomize, "track_randomize" },
                                                   { Kind::randomCycle, "track_randomcycle" }, { Kind::clear, "track_clear" } };
    for (const auto& [kind, stem] : kinds)
    {
        const auto size = sizeOf (kind);
        // Each kind is rendered and written down first, then normal, under its stem with the state
        // suffix.
        writer.write (juce::String (stem) + "_down", render (kind, true), size.getWidth(), size.getHeight());
        writer.write (juce::String (stem) + "_normal", render (kind, false), size.getWidth(), size.getHeight());
    }
}
