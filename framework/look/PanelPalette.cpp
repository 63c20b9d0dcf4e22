/*
 * Paints the panel's plate, recess and key shapes with PanelColours constants, marking keyboard
 * focus in amber. drawField is drawRecess over a text editor's whole size, and keyFont sizes
 * labels for keys drawn by drawKey.
 */
#include "framework/look/PanelPalette.h"

#include "framework/look/CorvelLookAndFeel.h"

namespace corvel::PanelPalette
{
void drawPlate (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize)
{
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (plateTop), area.getY(),
                                                       juce::Colour (plateBottom), area.getBottom()));
    g.fillRoundedRectangle (area, cornerSize);

    g.setColour (juce::Colour (plateHighlight));
    // The highlight sits 1.5 px inside the plate with a corner 1 px smaller, never below zero, so
    // it follows the outer curve; the edge is drawn last, on top of it.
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
    // Both edge lines stop cornerSize short of each end so they do not cross the rounded corners.
    g.drawLine (area.getX() + cornerSize, area.getY() + 0.5f, area.getRight() - cornerSize, area.getY() + 0.5f, 1.0f);
    g.setColour (juce::Colour (0x14ffffff));
    g.drawLine (area.getX() + cornerSize, area.getBottom() - 0.5f, area.getRight() - cornerSize, area.getBottom() - 0.5f, 1.0f);

    g.setColour (focused ? juce::Colour (amber).withAlpha (0.8f) : juce::Colour (plateEdge));
    g.drawRoundedRectangle (area.reduced (0.5f), cornerSize, 1.0f);
}

void drawKey (juce::Graphics& g, juce::Button& button, juce::Colour face, bool isHighlighted, bool isDown)
{
    const auto area = button.getLocalBounds().toFloat().reduced (0.5f);
    auto top = face;
    auto bottom = juce::Colour (keyBottom);

    // Pressing swaps the gradient, putting the dark colour on top; hovering only brightens the
    // top.
    if (isDown)
        std::swap (top, bottom);
    else if (isHighlighted)
        top = top.brighter (0.15f);

    if (! button.isEnabled())
    {
        top = top.withMultipliedAlpha (0.5f);
        bottom = bottom.withMultipliedAlpha (0.5f);
    }

    g.setGradientFill (juce::ColourGradient::vertical (top, area.getY(), bottom, area.getBottom()));
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (button.hasKeyboardFocus (false) ? juce::Colour (amber) : juce::Colour (plateEdge));
    g.drawRoundedRectangle (area, 4.0f, 1.0f);
}

juce::Font keyFont (int buttonHeight)
{
    // A 20 px tall key gets a 12 px font; 24 px or taller gets 14.
    return CorvelLookAndFeel::regularFont (juce::jmin (14.0f, (float) buttonHeight * 0.6f));
}

void drawField (juce::Graphics& g, int width, int height, juce::TextEditor& field)
{
    // The amber ring shows only while the field or one of its children has focus and the field is
    // editable.
    drawRecess (g, { 0.0f, 0.0f, (float) width, (float) height }, 3.0f, field.hasKeyboardFocus (true) && ! field.isReadOnly());
}
} // namespace corvel::PanelPalette
