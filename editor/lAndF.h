#pragma once

#include "framework/desktop/MenuClickShield.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The look of the small settings window, in the panel's style: JUCE's V3 drawing for what it does
    not change, text in the embedded Open Sans (so it stays crisp at every editor scale, whatever
    fonts the system has), note fields as dark recessed wells with light text and an amber edge
    while focused, buttons like the panel's keys, and tick boxes as small wells whose tick is a bold
    amber mark (grey while the button is disabled), clearly visible on the dark box.

    Threads: message thread only.
*/
class lAndF : public corvel::ShieldedMenus<juce::LookAndFeel_V3>
{
public:
    static constexpr juce::uint32 enabledTickColour = 0xffe39a25;
    static constexpr juce::uint32 disabledTickColour = 0xff808080;

    lAndF();

    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h,
                      bool ticked, bool isEnabled, bool isMouseOverButton, bool isButtonDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isHighlighted, bool isDown) override;
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isHighlighted, bool isDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (lAndF)
};
