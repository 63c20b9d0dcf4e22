#pragma once

#include "SvgArtwork.h"

/** Turns the XML of one of our SVG icons into an SvgArtwork (see SvgArtwork for what it reads). */
class SvgArtworkReader
{
public:
    explicit SvgArtworkReader (const juce::String& fileNameForErrors);

    SvgArtwork read (const juce::XmlElement& svg);

    /** Parses SVG path data; public so that it can be checked on its own. */
    juce::Path parsePathData (const juce::String& data) const;

private:
    struct Style
    {
        juce::Colour fill { juce::Colours::black };
        bool hasFill = true;
        juce::Colour stroke;
        bool hasStroke = false;
        float strokeWidth = 1.0f;
        juce::PathStrokeType::EndCapStyle cap = juce::PathStrokeType::butt;
        juce::PathStrokeType::JointStyle join = juce::PathStrokeType::mitered;
        bool evenOdd = false;
    };

    void readChildren (const juce::XmlElement& parent, const Style& inherited, SvgArtwork& out);
    Style applyAttributes (const juce::XmlElement& e, Style style) const;
    void addShape (juce::Path geometry, const Style& style, SvgArtwork& out) const;
    juce::Colour parseColour (const juce::String& text) const;
    float number (const juce::XmlElement& e, const char* name) const;
    [[noreturn]] void fail (const juce::String& why) const;

    juce::String fileName;
};
