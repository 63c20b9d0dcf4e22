#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvel
{
/**
    The cross that closes the preset browser and the save window, drawn in code with a rounded hover
    background. Threads: message thread only.
*/
class PresetBrowserCloseButton  : public juce::Button
{
public:
    explicit PresetBrowserCloseButton (const juce::String& name);

    juce::Colour hoverColour { 0xffd8ded8 };
    juce::Colour iconColour { 0xff74746f };
    juce::Colour pressedIconColour { 0xff202020 };

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowserCloseButton)
};
} // namespace corvel
