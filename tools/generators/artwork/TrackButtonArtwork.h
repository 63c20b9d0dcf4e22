#pragma once

#include "ArtworkFonts.h"
#include "ArtworkWriter.h"

/**
    The small key caps beside each sequencer track: mute (16 x 14), solo (16 x 14), randomize
    (23 x 14, a die), random at every cycle (21 x 13, a die in a turning arrow) and clear
    (20 x 13, a cross), each as a down image and a normal image.
*/
class TrackButtonArtwork
{
public:
    enum class Kind { mute, solo, randomize, randomCycle, clear };

    explicit TrackButtonArtwork (const ArtworkFonts& fonts);

    juce::Image render (Kind kind, bool down) const;

    static juce::Rectangle<int> sizeOf (Kind kind);

    void writeAll (ArtworkWriter& writer) const;

private:
    void drawLetter (juce::Graphics& g, juce::Rectangle<float> face, const juce::String& letter, juce::Colour colour) const;

    const ArtworkFonts& fonts;
};
