#include <X11/Xlib.h>

#include "WindowManagerAtoms.h"
#include "framework/desktop/WindowManagerAtoms.h"

#include <cstdlib>

namespace tumbalo::test
{
/** A bare Xvfb has no window manager, so the WM_* and _NET_WM_* atoms may not exist yet; JUCE only
    looks those up (it never creates them). The editor creates them itself as it opens; creating
    them before JUCE opens the display also gives the test display a desktop's atoms for the
    windows that tests make without an editor. */
void internWindowManagerAtoms()
{
    static Display* connection = nullptr;

    if (connection != nullptr || std::getenv ("DISPLAY") == nullptr)
        return;

    if (auto* display = XOpenDisplay (nullptr))
    {
        for (int i = 0; i < WindowManagerAtoms::numNames; ++i)
            XInternAtom (display, WindowManagerAtoms::names[i], False);
        XSync (display, False);
        // Kept open: a bare X server resets (and forgets its atoms) when its last client leaves.
        connection = display;
    }
}
} // namespace tumbalo::test
