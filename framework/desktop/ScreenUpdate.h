#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvel
{
/**
    Puts what a window has been asked to repaint on the screen at once.

    JUCE paints a window only at its next repaint tick (the display's refresh, 100 Hz where the X
    server reports none), and in a VST2 host that tick is itself a message that waits for the
    host's next idle call, 20 to 30 ms apart. Answering a keystroke that way shows the result one or
    two idle calls late. For the few changes a user waits on while typing, the window paints the
    pending areas in the same turn of the message loop and hands them to the X server; a repeat
    within the same turn costs nothing, as nothing is pending any more.

    Threads: message thread only.
*/
namespace ScreenUpdate
{
/** Paints the pending repaints of the window that holds component now, if it is on screen. */
void showPendingPaintsNow (juce::Component& component);
} // namespace ScreenUpdate
} // namespace corvel
