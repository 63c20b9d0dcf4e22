#pragma once

// framework/desktop: the plug-in's windows among the host's on the X server: who has the keyboard
// (HostKeys, KeyboardFocus, ModifierKeysCheck), the click that closes a menu (MenuClickShield), the X
// window tree and the window manager's atoms, and painting at once (ScreenUpdate). It includes no
// other room: it knows nothing of the look or the controls.

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvel
{
/**
    Shares the keyboard of a plug-in window with the host around it: only what types takes it.

    JUCE moves the X input focus to its window on every button press, so a click on a knob, a
    step or the bare panel used to keep every key from the host (its transport's Space among
    them), and keys reach a window of ours also when the X focus lies on a window around it and
    the pointer is over ours, which is how a host that focuses its own top-level window lets
    them arrive. An object of this class watches the X events of one such window before JUCE
    handles them:

    - a click that needs no keys (see clickNeedsKeys) leaves the X focus where the press found
      it, and no field of ours keeps the keyboard (leaveKeysToHost); a left press on such a
      component that is no button JUCE handles without its bring-to-front and focus grab
      (QuietPress), so that it costs the X server one round trip of ours and no focus moves;
    - a key that arrives while the X focus is the host's goes back to the field that had the
      keyboard when it left, if one is still there, and otherwise on to the host's window;
    - when the X focus arrives, the component of ours that holds JUCE's focus keeps it (a field
      that the click's mouse-up, a double-click, a menu or a key opened), rather than the one the
      window remembered from before the window manager took the focus away for the click;
    - once nothing of ours uses the keyboard any more (a menu, the save window or the browser
      closed, with Escape or otherwise, and no field took the keys from it), an X focus that is
      still ours goes back to the host's window it came from, so the host's shortcuts work again
      without a click.

    Threads: message thread only (the X events are read on it).
*/
class HostKeys : private juce::MouseListener,
                 private juce::FocusChangeListener
{
public:
    /** Watches the X events of window's native window (the one its peer has), from the moment it
        has one until this object goes. */
    explicit HostKeys (juce::Component& window);
    ~HostKeys() override;

    /** True when a click on clicked should give the keyboard to us: clicked or a component around
        it is a field that can be typed into, or a component that wants keys and is no button
        (a dialog of ours, the browser). */
    static bool clickNeedsKeys (const juce::Component& clicked);

    /** After a click that needs no keys in window: no component of ours keeps the keyboard, none
        gets it back later, and the X focus goes back to the window that had it when the press
        came (the host's), should JUCE have taken it for the click. */
    static void leaveKeysToHost (juce::Component& window);

private:
    /** Runs for every click in the window (its children included), after the clicked component's
        own handling. */
    void mouseDown (const juce::MouseEvent&) override;
    /** A click that opened a menu or a box (on its release, as buttons do) gives the keyboard back
        to our window, so that the menu's keys (arrows, Return, Escape) reach it. */
    void mouseUp (const juce::MouseEvent&) override;

    /** Called (asynchronously) whenever JUCE's focus has moved. */
    void globalFocusChanged (juce::Component*) override;

    /** When nothing of ours in w uses the keys any more, though something did, and no menu or box
        is up: an X focus that is ours goes back to the host's window the last press found it on. */
    static void returnUnusedKeys (juce::Component& w);

    juce::Component::SafePointer<juce::Component> window;

    JUCE_DECLARE_NON_COPYABLE (HostKeys)
};
} // namespace corvel
