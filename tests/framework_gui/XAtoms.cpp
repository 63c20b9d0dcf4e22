#include <dlfcn.h>

#include <initializer_list>

namespace
{
/** Xvfb runs without a window manager, so the atoms that one would create do not exist, and JUCE
    writes window properties whose names it looked up "only if they exist" as atom 0, which the
    server rejects (and Xlib then ends the process). Creating the names before JUCE opens its
    display connection gives the test process what a desktop session has. */
struct CreateWindowManagerAtoms
{
    CreateWindowManagerAtoms()
    {
        auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (x11 == nullptr)
            return;

        using OpenDisplay = void* (*) (const char*);
        using InternAtom = unsigned long (*) (void*, const char*, int);

        auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
        auto internAtom = reinterpret_cast<InternAtom> (dlsym (x11, "XInternAtom"));

        if (openDisplay != nullptr && internAtom != nullptr)
        {
            if (auto* display = openDisplay (nullptr))
            {
                for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                                    "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
                                    "_NET_WM_STATE_HIDDEN", "_NET_WM_WINDOW_TYPE_NORMAL",
                                    "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_STATE_SKIP_TASKBAR",
                                    "_NET_WM_STATE_ABOVE", "_MOTIF_WM_HINTS", "_NET_FRAME_EXTENTS" })
                    internAtom (display, name, 0);

                // Left open: a server without clients resets, and that forgets every atom.
            }
        }
    }
};

const CreateWindowManagerAtoms createWindowManagerAtoms;
} // namespace
