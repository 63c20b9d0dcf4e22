#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvel
{
/**
    A small button of the preset browser that draws one of eight glyphs in code: 0 plus, 1 minus,
    2 assign (tray with an arrow pointing right), 3 import, 4 export, 5 waste bin, 6 folder, 7 dark
    mode (a sun while the toggle state is on, a crescent moon while it is off). Any other kind draws
    no glyph. Threads: message thread only.
*/
class PresetBrowserIconButton  : public juce::Button
{
public:
    explicit PresetBrowserIconButton (const juce::String& name);

    int iconKind = -1;
    juce::Colour hoverColour { 0xffd8ded8 };
    juce::Colour iconColour { 0xff74746f };
    juce::Colour pressedIconColour { 0xff202020 };

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    void drawArrowIcon (juce::Graphics&, juce::Rectangle<float> area, float angle);
    void drawDarkModeIcon (juce::Graphics&, juce::Rectangle<float> area);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowserIconButton)
};
} // namespace corvel
