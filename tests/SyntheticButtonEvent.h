#pragma once

// Include after gtest and JUCE: Xlib's macros (None, Bool) clash with their names.
#include <X11/Xlib.h>

namespace tumbalo::test
{
/** A press or release of the left button at (x, y) of the window, as the server would report one,
    for a test that sends it as a second application would. */
inline XEvent leftButtonEvent (::Display* display, ::Window window, bool press, int x, int y)
{
    XEvent event {};
    auto& button = event.xbutton;
    button.type = press ? ButtonPress : ButtonRelease;
    button.display = display;
    button.window = window;
    button.root = DefaultRootWindow (display);
    button.x = button.x_root = x;
    button.y = button.y_root = y;
    button.button = Button1;
    button.state = press ? 0 : Button1Mask;
    button.same_screen = True;
    button.time = CurrentTime;
    return event;
}
} // namespace tumbalo::test
