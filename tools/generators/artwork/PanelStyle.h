#pragma once

#include "resources/PanelColours.h"

#include <juce_graphics/juce_graphics.h>

/**
    The look shared by every picture of the panel: one warm dark palette, light from the top left,
    and the drawing moves that give the panel its depth (raised plates, recessed wells, engraved
    lettering, a fine matte grain).
*/
namespace PanelStyle
{
namespace Colours = ::PanelColours;

/** Where the baseline of a line of text goes relative to an anchor point. */
enum class Align { left, centre, right };

/** Draws one line of text with its baseline at y, placed by x and the alignment; with a shadow,
    a dark copy one pixel lower lifts the letters off the plate (the light comes from above). */
void drawText (juce::Graphics& g, const juce::Font& font, const juce::String& text, float x, float baselineY,
               Align align, juce::Colour colour, bool withShadow = true);

/** The width the text takes in the font. */
float textWidth (const juce::Font& font, const juce::String& text);

/** Adds a fine, fixed grain to an area of an image: each pixel's brightness moves by up to
    +-amplitude levels, from a hash of its position and the seed (no random state, so the result
    never changes). */
void addGrain (juce::Image& image, juce::Rectangle<int> area, int amplitude, juce::uint32 seed);

/** A raised plate: drop shadow, vertical gradient, a light top-left edge and a dark outline. */
void drawPlate (juce::Graphics& g, const juce::Path& outline);

/** A recessed well with the given corner size: dark fill, shaded top edge, lit bottom edge. */
void drawRecess (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize, juce::Colour fill = Colours::recess);

/** A round recess under a knob, slightly larger than its scale. */
void drawKnobWell (juce::Graphics& g, juce::Point<float> centre, float radius);

/** A small rounded key cap (the per-track buttons), raised or pressed in. */
void drawKeyCap (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize, juce::Colour top, juce::Colour bottom, bool pressed);

/** A small countersunk screw head with its slot turned to the given angle. */
void drawScrew (juce::Graphics& g, juce::Point<float> centre, float slotAngle);

/** A soft round glow, strongest at the centre, for lit indicators. */
void drawGlow (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour);
} // namespace PanelStyle
