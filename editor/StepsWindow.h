#pragma once

#include "resources/PanelLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/**
    The strip of 32 numbers above the step grid: numbers 1..n lit show the step count n, and a press
    or a drag along the strip sets it. It also carries the indicator, the frame the owner moves over
    the number of the step being played.

    Every number the pointer lands on sets the count and sends one change message; the owner then
    copies stepCount into the processor. The mouse can only ever produce a count of 1..32.

    Threads: message thread only.
*/
class StepsWindow : public juce::Component,
                    public juce::Button::Listener,
                    public juce::ChangeBroadcaster
{
public:
    static constexpr int numNumbers = 32;
    static constexpr int stripWidth = PanelLayout::stripWidth, stripHeight = PanelLayout::stripHeight;
    static constexpr int firstNumberX = PanelLayout::numberX - PanelLayout::stripX, numberPitch = PanelLayout::cellPitch;
    static constexpr int numberWidth = PanelLayout::numberWidth, numberHeight = PanelLayout::numberHeight;
    static constexpr int indicatorWidth = 21, indicatorHeight = 16;
    static constexpr int noIndicatorStep = -42;

    /** Where the main window places the strip (in front of the grid), in its design space. */
    static juce::Rectangle<int> designBounds() noexcept
    {
        return { PanelLayout::stripX, PanelLayout::stripY, stripWidth, stripHeight };
    }

    StepsWindow();
    ~StepsWindow() override;

    /** Sets the count (limited to 1..32) and lights numbers 1..count, without a change message. */
    void setStepCount (int count);

    /** Moves the indicator over the number of a playing step (0-based). A negative step, or a step
        at or past the count, leaves it where it is: a count lowered mid-cycle must never frame a
        number that is not lit. True when it moved. */
    bool showPlayingStep (int step);

    /** The number button under a point in strip coordinates, or null for the gaps and margins. */
    juce::Button* findNumberButtonAt (juce::Point<int> position) const noexcept;

    void paint (juce::Graphics&) override {}
    void mouseEnter (const juce::MouseEvent&) override {}
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void buttonClicked (juce::Button* button) override;

    juce::OwnedArray<juce::ImageButton> numberButtons;
    juce::ImageButton indicator;
    int indicatorStep = noIndicatorStep;
    int stepCount = numNumbers;

private:
    void apply (juce::Button& button);

    juce::Button* lastNumberButton = nullptr;
    std::array<juce::Image, 2 * numNumbers> numberImages;
    juce::Image indicatorImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepsWindow)
};
