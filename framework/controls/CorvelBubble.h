#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvel
{
/**
    A small clickable speech bubble: a light rounded box with centred text, optionally with a pointer
    on its top edge. It starts transparent and hidden; its owner sets the text and font, places it
    and fades it in with `animator`. A click while it shows fades it out over 300 ms and sends a
    change message.

    Threads: message thread only.
*/
class CorvelBubble : public juce::Component,
                     public juce::ChangeBroadcaster
{
public:
    /** Height of the pointer on the top edge when showArrow is set. */
    static constexpr float arrowHeight = 6.0f;

    CorvelBubble();
    ~CorvelBubble() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** The box's outline, pointer included, in local coordinates. */
    juce::Path getOutline() const;

    juce::Font font;
    juce::String text;
    bool showArrow = false;
    juce::ComponentAnimator animator;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvelBubble)
};
} // namespace corvel
