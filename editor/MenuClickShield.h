#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    An invisible cover over a window while one of its pop-up menus is open, just below the menu.

    A click outside an open menu closes it, and JUCE then hands the same click on to whatever lies
    under the pointer. Over a step grid that click would also switch a step the user never meant to
    touch. With the shield in front, the closing click (and the drag and release that follow it)
    lands on the shield and does nothing else; the shield goes once the menu has answered or once
    that click is over, whichever comes first.

    Threads: message thread only.
*/
class MenuClickShield : public juce::Component
{
public:
    MenuClickShield();

    /** Covers the parent's whole area, in front of every other child (menus added later, which
        stay on top, lie above it). */
    void cover();

    /** Takes the shield away (the menu answered or was dismissed). */
    void uncover();

    void mouseUp (const juce::MouseEvent&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuClickShield)
};
