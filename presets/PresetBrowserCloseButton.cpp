/*
 * Paints the close cross in code: a rounded hover background (stronger while pressed), an amber
 * ring while it has keyboard focus, and two diagonal strokes inset 5 px inside a 1 px margin.
 */
#include "presets/PresetBrowserCloseButton.h"

#include "framework/look/PanelPalette.h"

namespace corvel
{
PresetBrowserCloseButton::PresetBrowserCloseButton (const juce::String& name)
    : juce::Button (name)
{
}

void PresetBrowserCloseButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto b = getLocalBounds().toFloat();
    // The 1 px margin is clamped at zero so a tiny button gets no negative size.
    const juce::Rectangle<float> r (b.getX() + 1.0f, b.getY() + 1.0f, juce::jmax (0.0f, b.getWidth() - 2.0f),
                                    juce::jmax (0.0f, b.getHeight() - 2.0f));

    if (highlighted || down)
    {
        g.setColour (hoverColour.withMultipliedAlpha (down ? 0.95f : 0.75f));
        g.fillRoundedRectangle (r, 5.0f);
    }

    // Reached with Tab, it shows an amber ring like the window's other keys.
    if (hasKeyboardFocus (false))
    {
        g.setColour (juce::Colour (PanelPalette::amber));
        g.drawRoundedRectangle (r.reduced (0.75f), 5.0f, 1.5f);
    }

    g.setColour (down ? pressedIconColour : iconColour);
    const auto left = r.getX() + 5.0f, top = r.getY() + 5.0f;
    // The cross spans the inner rectangle less 5 px a side; a 20 px button gives r 18 px wide and
    // a cross 8 px across.
    const auto right = left + juce::jmax (0.0f, r.getWidth() - 10.0f);
    const auto bottom = top + juce::jmax (0.0f, r.getHeight() - 10.0f);
    g.drawLine (left, top, right, bottom, 1.6f);
    g.drawLine (right, top, left, bottom, 1.6f);
}
} // namespace corvel
