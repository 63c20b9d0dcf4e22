#pragma once

#include "ArtworkFonts.h"
#include "ArtworkWriter.h"

/**
    The pictures of the step grid and of the step-count rail above it: the four step images (an on
    and an off image for each of the two alternating colour groups of four steps), the 32 lit and 32
    unlit step numbers, and the frame that marks the playing step.
*/
class StepArtwork
{
public:
    static constexpr int stepSize = 19;
    static constexpr int numberWidth = 19, numberHeight = 16;
    static constexpr int indicatorWidth = 21, indicatorHeight = 16;

    // The grid's colours, fixed by the editor's design.
    static constexpr juce::uint32 offColour1 = 0xff9c2b25, onColour1 = 0xffd79012;
    static constexpr juce::uint32 offColour2 = 0xffbf3028, onColour2 = 0xffffad1b;
    static constexpr juce::uint32 numberOnGround = 0xff424140, numberOnDigits = 0xffffffff;
    static constexpr juce::uint32 numberOffGround = 0xff2d2c2b, numberOffDigits = 0xffadadad;
    static constexpr juce::uint32 indicatorColour = 0xffcbcbcb;

    explicit StepArtwork (const ArtworkFonts& fonts);

    static juce::Image stepOff (juce::Colour colour);
    static juce::Image stepOn (juce::Colour colour);
    juce::Image number (int n, bool lit) const;
    static juce::Image indicator();

    void writeAll (ArtworkWriter& writer) const;

private:
    const ArtworkFonts& fonts;
};
