#include "editor/lAndF.h"

#include "framework/CorvelLookAndFeel.h"

lAndF::lAndF()
{
    setColour (juce::ToggleButton::tickColourId, juce::Colour (enabledTickColour));
    setColour (juce::ToggleButton::tickDisabledColourId, juce::Colour (disabledTickColour));
}

void lAndF::drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                         bool ticked, bool isEnabled, bool isMouseOverButton, bool isButtonDown)
{
    // JUCE's standard tick box, in the tick colours this look sets.
    juce::LookAndFeel_V2::drawTickBox (g, component, x, y, w, h, ticked, isEnabled, isMouseOverButton, isButtonDown);
}

juce::Typeface::Ptr lAndF::getTypefaceForFont (const juce::Font& font)
{
    return font.isBold() ? corvel::CorvelLookAndFeel::getBoldTypeface()
                         : corvel::CorvelLookAndFeel::getRegularTypeface();
}
