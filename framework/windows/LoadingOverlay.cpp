#include "framework/windows/LoadingOverlay.h"

#include "framework/look/CorvelLookAndFeel.h"

namespace corvel
{
LoadingOverlay::LoadingOverlay()
{
    setAlwaysOnTop (true);
    // Only a veil: clicks, drags and wheel moves reach the controls beneath, which stay live while
    // the pictures are re-rendered (the controls then take the new pictures and keep their state).
    setInterceptsMouseClicks (false, false);
}

LoadingOverlay::~LoadingOverlay() = default;

juce::String LoadingOverlay::getCaption()
{
    return juce::String ("Updating graphics");
}

void LoadingOverlay::timerCallback()
{
    dots += ".";
    if (dots.length() > 3)
        dots.clear();

    repaint();
}

void LoadingOverlay::visibilityChanged()
{
    if (! isVisible())
        stopTimer();
}

void LoadingOverlay::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    g.fillAll (juce::Colour (veilColour).darker (0.04f).withAlpha (0.55f));

    g.setFont (CorvelLookAndFeel::regularFont (50.0f));
    g.setColour (juce::Colour (textColour).brighter (0.15f));
    g.drawText (getCaption(), 0, h / 2 - 25, w / 2 + 50, 50, juce::Justification::centredRight, true);
    g.drawText (dots, w / 2 + 50, h / 2 - 25, w / 2, 50, juce::Justification::centredLeft, true);

    const float dashes[] = { 12.0f, 12.0f };
    const auto left = 7.0f, top = 7.0f;
    const auto right = (float) w - 7.0f, bottom = (float) h - 7.0f;

    g.drawDashedLine ({ left, top, right, top }, dashes, 2, 5.0f);
    g.drawDashedLine ({ right, top, right, bottom }, dashes, 2, 5.0f);
    g.drawDashedLine ({ right, bottom, left, bottom }, dashes, 2, 5.0f);
    g.drawDashedLine ({ left, bottom, left, top }, dashes, 2, 5.0f);
}
} // namespace corvel
