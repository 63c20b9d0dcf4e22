#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/**
    Our own hand-written SVG icons, read so that the bitmaps can show exactly the same shapes as the
    embedded vector files. Only the small part of SVG those files use is understood: <svg viewBox>,
    <g>, <path>, <circle> and <rect> with fill, stroke, stroke-width, stroke-linecap,
    stroke-linejoin and fill-rule (inherited from groups); path commands M L H V C Q A Z in both
    absolute and relative form. Anything else is an error, so a new icon cannot silently draw
    differently here than in the plug-in.
*/
class SvgArtwork
{
public:
    /** Reads the file; throws std::runtime_error with the file name on anything not understood. */
    static SvgArtwork load (const juce::File& file);

    juce::Rectangle<float> getViewBox() const noexcept { return viewBox; }

    /** Draws the shapes fitted into the area with the placement, every black part in the given
        colour (the same recolouring the plug-in applies to these icons). */
    void draw (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colourForBlack,
               juce::RectanglePlacement placement = juce::RectanglePlacement::centred) const;

    /** The outline of everything the file draws, in view-box units. */
    juce::Path getOutline() const;

private:
    struct Shape
    {
        juce::Path area;    // filled region, strokes already turned into outlines
        juce::Colour colour;
    };

    std::vector<Shape> shapes;
    juce::Rectangle<float> viewBox;

    friend class SvgArtworkReader;
};
