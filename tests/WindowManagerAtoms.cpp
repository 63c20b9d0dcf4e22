#include <X11/Xlib.h>

#include "WindowManagerAtoms.h"

#include <cstdlib>

namespace tumbalo::test
{
/** A bare Xvfb has no window manager, so the WM_* and _NET_WM_* atoms may not exist yet; JUCE only
    looks those up (it never creates them) and then sets properties with atom 0 when its windows
    open, which the server rejects. Creating the atoms before JUCE opens the display makes the test
    display behave like a desktop's. */
void internWindowManagerAtoms()
{
    static Display* connection = nullptr;

    if (connection != nullptr || std::getenv ("DISPLAY") == nullptr)
        return;

    if (auto* display = XOpenDisplay (nullptr))
    {
        const char* names[] = { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                                "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                                "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_STATE_ABOVE",
                                "_NET_WM_STATE_SKIP_TASKBAR", "_MOTIF_WM_HINTS", "_NET_WM_ALLOWED_ACTIONS",
                                "_NET_FRAME_EXTENTS" };
        for (auto* name : names)
            XInternAtom (display, name, False);
        XSync (display, False);
        // Kept open: a bare X server resets (and forgets its atoms) when its last client leaves.
        connection = display;
    }
}
} // namespace tumbalo::test
