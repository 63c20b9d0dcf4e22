/*
 * Loads one SVG icon as the filled shapes that SvgArtworkReader builds. load rejects unparsable
 * XML or a root other than <svg>. draw maps the view box into the area with a single transform.
 */
#include "SvgArtwork.h"

#include "SvgArtworkReader.h"

#include <stdexcept>

SvgArtwork SvgArtwork::load (const juce::File& file)
{
    auto xml = juce::XmlDocument::parse (file);
    if (xml == nullptr || ! xml->hasTagName ("svg"))
        throw std::runtime_error ("not an SVG file: " + file.getFullPathName().toStdString());

    return SvgArtworkReader (file.getFileName()).read (*xml);
}

void SvgArtwork::draw (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colourForBlack,
                       juce::RectanglePlacement placement) const
{
    const auto transform = placement.getTransformToFit (viewBox, area);
    for (const auto& shape : shapes)
    {
        // Only an exact opaque black is recoloured; every other colour draws as read.
        g.setColour (shape.colour == juce::Colours::black ? colourForBlack : shape.colour);
        g.fillPath (shape.area, transform);
    }
}

juce::Path SvgArtwork::getOutline() const
{
    juce::Path all;
    for (const auto& shape : shapes)
        all.addPath (shape.area);
    return all;
}
