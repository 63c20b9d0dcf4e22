#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The plain look of the small settings window: JUCE's V3 drawing, text in the embedded Open Sans
    (so it stays crisp at every editor scale, whatever fonts the system has), and tick boxes whose
    tick is white while the button is enabled and grey while it is not.

    Threads: message thread only.
*/
class lAndF : public juce::LookAndFeel_V3
{
public:
    static constexpr juce::uint32 enabledTickColour = 0xffffffff;
    static constexpr juce::uint32 disabledTickColour = 0xff808080;

    lAndF();

    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h,
                      bool ticked, bool isEnabled, bool isMouseOverButton, bool isButtonDown) override;
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (lAndF)
};
