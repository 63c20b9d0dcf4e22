#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvel
{
/**
    The count badge on the notifications bell: a small red box with the count, drawn only while the
    count is above 0. It takes no mouse clicks (the bell under it does). The owner sets the count
    and repaints.

    Threads: message thread only.
*/
class CorvelTopNotificationAmount : public juce::Component
{
public:
    CorvelTopNotificationAmount();
    ~CorvelTopNotificationAmount() override;

    void paint (juce::Graphics&) override;

    int cornerSize = 1;
    int count = 0;
    juce::Colour fillColour { 0xffe74f47 };
    juce::Colour textColour { juce::Colours::white.darker (0.05f) };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvelTopNotificationAmount)
};
} // namespace corvel
