#pragma once

#include "framework/controls/CorvelButton.h"

namespace corvel
{
/**
    A sliding on/off switch drawn without images: a pill-shaped track with a round thumb at the
    left (off) or right (on). Clicks flip it. No window of the instrument uses it.

    Threads: message thread only.
*/
class CorvelSwitch : public CorvelButton
{
public:
    CorvelSwitch();

    void setSwitchSize (int w, int h, bool applyNow);
    void setupSwitch (int x, int y, juce::Button::Listener* listener, int w = 38, int h = 21);
    void setupSwitchWithParameter (juce::AudioProcessorParameter* p, int x, int y, int w = 38, int h = 21);
    void setColours (juce::Colour thumbOff, juce::Colour thumbOn, juce::Colour track);
    void setThumbOffColour (juce::Colour c);
    void setThumbOnColour (juce::Colour c);
    void setTrackColour (juce::Colour c);
    void setFrameColour (juce::Colour c);
    void setShadowVisible (bool shouldShow);

    void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override;

    int switchWidth = 38, switchHeight = 21;
    juce::Colour thumbOffColour { 0xffc7bcab };
    juce::Colour thumbOnColour { 0xff8f9f6e };
    juce::Colour trackColour { 0xff181914 };
    juce::Colour frameColour { 0xff050505 };
    bool shadowVisible = true;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvelSwitch)
};
} // namespace corvel
