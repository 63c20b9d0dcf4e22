/*
 * Draws the sequencer's two switch bitmaps and hands each to an ArtworkWriter in two states.
 * powerSwitch and playSwitch each build a new transparent ARGB image, paint it with the shared
 * PanelStyle helpers (drawRecess, drawText, drawGlow and the Colours palette) and return it.
 * writeAll calls each with true for the down image and false for the normal image, using the same
 * pixel sizes the images are created with. The power switch draws its ON/OFF label with the stored
 * fonts reference, so the ArtworkFonts given to the constructor must outlive this object.
 */
#include "SequencerSwitchArtwork.h"

#include "PanelStyle.h"

namespace
{
using namespace PanelStyle;

// Strokes a power symbol. The circle leaves a gap of 0.7 radians on each side of 12 o'clock, since
// JUCE arc angles start at the top and run clockwise. A vertical bar sits in that gap, from one
// pixel above the circle down to 0.2 of the radius above the centre: with radius 5 it runs from
// centre.y - 6 to centre.y - 1.
void drawPowerGlyph (juce::Graphics& g, juce::Point<float> centre, float radius, float thickness, juce::Colour colour)
{
    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, 0.7f, juce::MathConstants<float>::twoPi - 0.7f, true);
    arc.startNewSubPath (centre.x, centre.y - radius - 1.0f);
    arc.lineTo (centre.x, centre.y - 0.2f * radius);
    g.setColour (colour);
    g.strokePath (arc, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace

SequencerSwitchArtwork::SequencerSwitchArtwork (const ArtworkFonts& f) : fonts (f)
{
}

juce::Image SequencerSwitchArtwork::powerSwitch (bool on) const
{
    // The canvas is 64 x 41 and starts transparent; writeAll passes these same sizes.
    juce::Image image (juce::Image::ARGB, 64, 41, true);
    juce::Graphics g (image);

    // The track keeps a 3 px margin on each side, and its 13 px corner radius is half its 26 px
    // height, so both ends are fully round.
    const juce::Rectangle<float> track (3.0f, 8.0f, 58.0f, 26.0f);
    drawRecess (g, track, 13.0f, Colours::recessDeep);

    // The uncovered half of the track says what the switch does: lit "ON" or a dim "OFF".
    const auto font = fonts.get (ArtworkFonts::Weight::bold, 6.0f, 0.08f);
    // The label goes on the half the thumb leaves bare: ON at x 19 while the thumb sits right, OFF
    // at x 45 while it sits left.
    if (on)
    {
        // The saved state drops the clip again before the thumb is drawn. The clip is the track
        // inset by 2 px, so the amber wash stays inside the recess rim.
        juce::Graphics::ScopedSaveState save (g);
        juce::Path clip;
        clip.addRoundedRectangle (track.reduced (2.0f), 11.0f);
        g.reduceClipRegion (clip);
        // Fades from 0.55 alpha at the left edge to 0.15 at the track centre and holds the fainter
        // alpha beyond it, where the thumb covers the track.
        g.setGradientFill (juce::ColourGradient (Colours::amber.withAlpha (0.55f), track.getX(), track.getCentreY(),
                                                 Colours::amber.withAlpha (0.15f), track.getCentreX(), track.getCentreY(), false));
        g.fillRect (track);
        drawText (g, font, "ON", track.getX() + 16.0f, 25.0f, Align::centre, Colours::iconLit);
    }
    else
    {
        drawText (g, font, "OFF", track.getRight() - 16.0f, 25.0f, Align::centre, Colours::faint);
    }

    // The thumb: the same warm body as the knobs, lit from the top left.
    const auto thumb = juce::Rectangle<float> (28.0f, 22.0f).withCentre ({ on ? 44.0f : 20.0f, 21.0f });
    // A shadow offset 0.8 px right and 1.6 px down. With the thumb centred at x 44 (on) or x 20
    // (off), the body spans x 30–58 or x 6–34.
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillRoundedRectangle (thumb.translated (0.8f, 1.6f), 10.0f);
    // The body shades from light at the top left to dark at the bottom right.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffd8cfc1), thumb.getX(), thumb.getY(),
                                             juce::Colour (0xff6e655b), thumb.getRight(), thumb.getBottom(), false));
    g.fillRoundedRectangle (thumb, 10.0f);
    g.setColour (juce::Colours::white.withAlpha (0.25f));
    // A highlight strip 20 px wide and 3 px high, 2 px below the thumb's top edge.
    g.fillRoundedRectangle (thumb.reduced (4.0f, 0.0f).withHeight (3.0f).translated (0.0f, 2.0f), 1.5f);
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.drawRoundedRectangle (thumb, 10.0f, 1.0f);

    // The glyph sits half a pixel below the thumb's centre, and its colour follows the switch
    // state.
    drawPowerGlyph (g, thumb.getCentre().translated (0.0f, 0.5f), 5.0f, 1.8f,
                    on ? juce::Colour (0xff9a5a08) : juce::Colour (0xff4a443d));
    return image;
}

juce::Image SequencerSwitchArtwork::playSwitch (bool on) const
{
    // The centre is 20.5, the middle of the central pixel of a 41 px square, so every circle below
    // is symmetric on the pixel grid.
    juce::Image image (juce::Image::ARGB, 41, 41, true);
    juce::Graphics g (image);
    const juce::Point<float> centre (20.5f, 20.5f);

    // Light ring around the key, lit while the sequencer runs.
    g.setColour (Colours::recessDeep);
    // A dark disc 39 px across, with a 34 px ring drawn on it 2 px thick.
    g.fillEllipse (juce::Rectangle<float> (39.0f, 39.0f).withCentre (centre));
    g.setColour (on ? Colours::amber : juce::Colour (0xff2c2a27));
    g.drawEllipse (juce::Rectangle<float> (34.0f, 34.0f).withCentre (centre), 2.0f);
    if (on)
        drawGlow (g, centre, 20.0f, Colours::amber.withAlpha (0.35f));

    const auto key = juce::Rectangle<float> (27.0f, 27.0f).withCentre (centre);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillEllipse (key.translated (0.6f, 1.4f));
    // When on, the gradient's end colours swap, so the pressed key shades the opposite way from
    // the raised one.
    g.setGradientFill (juce::ColourGradient (on ? Colours::keyBottom : Colours::keyTop, key.getX(), key.getY(),
                                             on ? Colours::keyTop.darker (0.3f) : Colours::keyBottom.darker (0.4f),
                                             key.getRight(), key.getBottom(), false));
    g.fillEllipse (key);
    g.setColour (juce::Colours::white.withAlpha (on ? 0.06f : 0.14f));
    g.drawEllipse (key.reduced (1.0f), 1.0f);
    g.setColour (juce::Colours::black.withAlpha (0.8f));
    g.drawEllipse (key, 1.0f);

    juce::Path triangle;
    // A right-pointing triangle from x - 4 to x + 7 and 13 px tall, so it extends farther right of
    // the centre than left.
    triangle.addTriangle (centre.x - 4.0f, centre.y - 6.5f, centre.x - 4.0f, centre.y + 6.5f, centre.x + 7.0f, centre.y);
    triangle = triangle.createPathWithRoundedCorners (1.5f);
    if (on)
        drawGlow (g, centre.translated (1.0f, 0.0f), 9.0f, Colours::amber.withAlpha (0.4f));
    g.setColour (on ? Colours::amber.brighter (0.2f) : Colours::iconIdle);
    g.fillPath (triangle);
    return image;
}

void SequencerSwitchArtwork::writeAll (ArtworkWriter& writer) const
{
    // The "down" images are the on state and the "normal" images the off state.
    writer.write ("switch_power_down", powerSwitch (true), 64, 41);
    writer.write ("switch_power_normal", powerSwitch (false), 64, 41);
    writer.write ("switch_play_down", playSwitch (true), 41, 41);
    writer.write ("switch_play_normal", playSwitch (false), 41, 41);
}
