#pragma once

#include "resources/KnobLook.h"

/**
    Renders one knob position with the framework knob's vector geometry: ticks, end dots, a shaded
    body with rim and gloss, a value arc (from the start of the sweep, or from its middle for
    bipolar knobs), a hub, the pointer and a centre cap. The plug-in draws its knobs from filmstrips
    of these renderings, so a vector knob and a filmstrip knob look alike.

    Sizes are fractions of the knob diameter D; angles are radians clockwise from 3 o'clock.
*/
class KnobRenderer
{
public:
    /** The one knob look, shared with the framework's vector knob. */
    using Style = KnobLook;

    /** Where the knob's centre and diameter fall inside an area, as the drawing places them. */
    struct Geometry
    {
        juce::Point<float> centre;
        float diameter = 0.0f;
    };
    static Geometry geometryFor (juce::Rectangle<float> area);

    /** The angle that a proportion 0..1 of the sweep points to. */
    static float angleFor (const Style& style, float proportion);

    /** Draws the knob at the proportion into the area (which need not be square). */
    static void render (juce::Graphics& g, const Style& style, juce::Rectangle<float> area, float proportion);

private:
    static void drawTicksAndDots (juce::Graphics& g, const Style& s, Geometry geo, float proportion);
    static void drawBody (juce::Graphics& g, const Style& s, Geometry geo);
    static void drawValueArc (juce::Graphics& g, const Style& s, Geometry geo, float proportion);
    static void drawHub (juce::Graphics& g, const Style& s, Geometry geo);
    static void drawPointer (juce::Graphics& g, const Style& s, Geometry geo, float proportion);
    static void drawCentreCap (juce::Graphics& g, const Style& s, Geometry geo);
};
