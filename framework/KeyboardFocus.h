#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvel
{
/**
    Keeps the keyboard with the plug-in's component that the user gave it to, in a window that lies
    inside a host's window.

    JUCE moves the X input focus only when its own focus moves. Its focus and the X focus part when
    a window manager gives the X focus to the host's top-level window (after a box of ours closed,
    or on a click it takes as one into the host's window): JUCE still counts a field as focused, a
    click on that field changes nothing, and keys go nowhere. And whenever the X focus comes back,
    JUCE's window hands its focus to the component it last lost it from, which may be one the user
    left long ago (the browser behind a file chooser).

    give() sets both, and makes the window's memory agree. An object of this class watches the
    clicks in a window: a click that leaves a component of the window focused while the window has
    no X focus gives the keyboard to that component, so a click on a text field always lets the user
    type into it.

    Threads: message thread only.
*/
class KeyboardFocus : private juce::MouseListener
{
public:
    /** Watches the clicks anywhere in window (its children included). */
    explicit KeyboardFocus (juce::Component& window);
    ~KeyboardFocus() override;

    /** Gives the keyboard to target (or, when it takes none itself, to its default child): JUCE's
        focus and the X focus of its window. Nothing happens while it is not showing. */
    static void give (juce::Component& target);

    /** give(), and again within the next moments should the X focus go back to a window around
        target's (the host's window, or none): what a window manager does when a window of ours that
        had the focus (a box) goes, however quickly the box gave the focus back before going. */
    static void giveAfterWindowGoes (juce::Component& target);

private:
    void mouseDown (const juce::MouseEvent&) override;

    juce::Component& window;

    JUCE_DECLARE_NON_COPYABLE (KeyboardFocus)
};
} // namespace corvel
