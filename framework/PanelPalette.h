#pragma once

#include <juce_graphics/juce_graphics.h>

namespace corvel
{
/**
    The panel's warm dark palette for the windows drawn at run time (message and confirm boxes, the
    settings window), so that they sit on the panel like its own parts. The values are those the
    artwork generator paints the panel with.
*/
namespace PanelPalette
{
constexpr juce::uint32 plateTop = 0xff312f2c;
constexpr juce::uint32 plateBottom = 0xff262422;
constexpr juce::uint32 plateEdge = 0xff0b0b0a;
constexpr juce::uint32 plateHighlight = 0x22ffffff;
constexpr juce::uint32 recess = 0xff141312;
constexpr juce::uint32 heading = 0xffece5d8;
constexpr juce::uint32 label = 0xffa69e91;
constexpr juce::uint32 faint = 0xff6f695f;
constexpr juce::uint32 amber = 0xffe39a25;
constexpr juce::uint32 amberDim = 0xff7a5418;
constexpr juce::uint32 keyTop = 0xff4a4743;
constexpr juce::uint32 keyBottom = 0xff34322f;

/** A raised plate in the given rounded area: vertical gradient, dark outline, lit top edge. */
void drawPlate (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize);

/** A recessed well (a field's background): dark fill, outline amber while focused. */
void drawRecess (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize, bool focused);
} // namespace PanelPalette
} // namespace corvel
