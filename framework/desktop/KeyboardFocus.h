#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvel
{
/**
    Keeps the keyboard with the plug-in's component that the user gave it to, in a window that lies
    inside a host's window.

    JUCE moves the X input focus only when its own focus moves. Its focus and the X focus part when
    a window manager gives the X focus to the host's top-level window (after a box of ours closed,
    or on every click in the host's window, which it answers by focusing that top-level before the
    click reaches us): JUCE still counts a field as focused, a click on that field changes nothing,
    and keys go nowhere. And whenever the X focus comes back, JUCE's window hands its focus to the
    component it remembers as last focused, which may be one the user left long ago (the field
    focused before the click that bounced the X focus through the host's window).

    give() sets both, and makes the window's memory agree without telling any component that it
    lost the keyboard. An object of this class watches the clicks in a window: after each click the
    window's memory is the component the click left focused, and a click that leaves the window
    without the X focus gives it back, so the field the user clicked is the one that types.

    Threads: message thread only.
*/
class KeyboardFocus : private juce::MouseListener
{
public:
    /** Watches the clicks anywhere in window (its children included). */
    explicit KeyboardFocus (juce::Component& window);
    ~KeyboardFocus() override;

    /** Gives the keyboard to target (or, when it takes none itself, to its default child): JUCE's
        focus and the X focus of its window. The held modifier keys are read afresh from X, since
        their releases may have gone to another window. Nothing happens while it is not showing. */
    static void give (juce::Component& target);

    /** give(), and once more should the first change of the X focus after goingWindow (a box of
        ours, still shown) goes, within a moment, move it to a window around target's (the host's
        window, the root, none) while the pointer is over target's window or where goingWindow was:
        what a window manager does when a focused window goes. A change anywhere else, or a click
        the user makes outside those windows, ends the watch. */
    static void giveAfterWindowGoes (juce::Component& target, juce::Component& goingWindow);

    /** How long after the box goes the window manager's answer is waited for. */
    static constexpr double watchMs = 500.0;

private:
    void mouseDown (const juce::MouseEvent&) override;

    juce::Component& window;

    JUCE_DECLARE_NON_COPYABLE (KeyboardFocus)
};
} // namespace corvel
