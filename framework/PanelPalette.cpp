#include "framework/PanelPalette.h"

namespace corvel::PanelPalette
{
void drawPlate (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize)
{
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (plateTop), area.getY(),
                                                       juce::Colour (plateBottom), area.getBottom()));
    g.fillRoundedRectangle (area, cornerSize);

    g.setColour (juce::Colour (plateHighlight));
    g.drawRoundedRectangle (area.reduced (1.5f), juce::jmax (0.0f, cornerSize - 1.0f), 1.0f);

    g.setColour (juce::Colour (plateEdge));
    g.drawRoundedRectangle (area.reduced (0.5f), cornerSize, 1.0f);
}

void drawRecess (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize, bool focused)
{
    g.setColour (juce::Colour (recess));
    g.fillRoundedRectangle (area, cornerSize);

    // Shaded top edge, lit bottom edge: the well sits below the plate.
    g.setColour (juce::Colour (0x66000000));
    g.drawLine (area.getX() + cornerSize, area.getY() + 0.5f, area.getRight() - cornerSize, area.getY() + 0.5f, 1.0f);
    g.setColour (juce::Colour (0x14ffffff));
    g.drawLine (area.getX() + cornerSize, area.getBottom() - 0.5f, area.getRight() - cornerSize, area.getBottom() - 0.5f, 1.0f);

    g.setColour (focused ? juce::Colour (amber).withAlpha (0.8f) : juce::Colour (plateEdge));
    g.drawRoundedRectangle (area.reduced (0.5f), cornerSize, 1.0f);
}
} // namespace corvel::PanelPalette
