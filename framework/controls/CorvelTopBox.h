#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvel
{
/**
    The rounded frame behind a group of top-bar controls. It takes no mouse clicks, so the controls
    drawn over it stay reachable. The owner sets its colours and corner size after construction.

    Threads: message thread only.
*/
class CorvelTopBox : public juce::Component
{
public:
    CorvelTopBox();
    ~CorvelTopBox() override;

    void paint (juce::Graphics&) override;

    int cornerSize = 3;
    juce::Colour fillColour { 0xff1f2020 };
    /** Stroked one pixel taller than the fill, so it shows as a shadow under the frame. */
    juce::Colour outlineColour { juce::Colour (0xff232526).darker (0.1f) };
    juce::Colour innerOutlineColour { 0xff000000 };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvelTopBox)
};
} // namespace corvel
