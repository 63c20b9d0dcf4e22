/*
 * Opens its own Xlib display connection, reads the window's WM_TRANSIENT_FOR owner and closes the
 * connection again, giving 0 when no display opens or the hint is absent.
 */
#include "XWindowHints.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

std::uint64_t transientForOf (std::uint64_t window)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return 0;

    ::Window owner = 0;
    const auto found = XGetTransientForHint (display, (::Window) window, &owner) != 0;
    XCloseDisplay (display);
    return found ? (std::uint64_t) owner : 0;
}
