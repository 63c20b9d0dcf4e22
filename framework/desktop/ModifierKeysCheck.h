#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvel
{
/**
    Keeps JUCE's idea of the held modifier keys (Shift, Ctrl, Alt) true to the X server's.

    JUCE learns that a modifier key went up only from a key event one of its own windows gets. A
    release that goes elsewhere leaves the key held for JUCE, and every key typed after it carries
    the modifier: Alt+F4 on a box under a window manager (the manager takes F4 and holds the
    keyboard while Alt is let go), or Alt+Tab away and back. A Return that carries Alt is no Return
    to a text field, so nothing is saved until the user happens to tap Alt again.

    readAfresh() takes the state from X. It is asked when the keyboard comes back to one of our
    components, and, while an object of this class exists, before the focused component sees a key
    that JUCE says came with a modifier: a key found with a stale modifier is delivered again with
    the true state. X's word counts only for a modifier none of whose key events still waits in our
    queue: JUCE sees those in their turn, and a key typed before them keeps the state it was typed
    with, however far behind the message thread runs.

    One object serves every window of the process (the editors hold it through a
    juce::SharedResourcePointer).

    Threads: message thread only.
*/
class ModifierKeysCheck : private juce::FocusChangeListener,
                          private juce::KeyListener
{
public:
    ModifierKeysCheck();
    ~ModifierKeysCheck() override;

    /** Sets JUCE's held modifier keys to those X holds, but for one whose press or release still
        waits in the event queue. True when one changed; nothing happens without an X display. */
    static bool readAfresh();

private:
    void globalFocusChanged (juce::Component* focused) override;
    bool keyPressed (const juce::KeyPress&, juce::Component* origin) override;

    void watch (juce::Component* focused);

    juce::Component::SafePointer<juce::Component> watched;
    bool delivering = false;

    JUCE_DECLARE_NON_COPYABLE (ModifierKeysCheck)
};
} // namespace corvel
