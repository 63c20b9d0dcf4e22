#include "XWindowEvents.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace tumbalo::test
{
namespace
{
::Display* connection (void* display) { return static_cast<::Display*> (display); }
} // namespace

XWindowEvents::XWindowEvents (std::uint64_t w) : display (XOpenDisplay (nullptr)), window (w)
{
    if (display == nullptr)
        return;
    XSelectInput (connection (display), (::Window) window, StructureNotifyMask | PropertyChangeMask);
    XSync (connection (display), False);
}

XWindowEvents::~XWindowEvents()
{
    if (display != nullptr)
        XCloseDisplay (connection (display));
}

std::vector<XWindowEvents::Event> XWindowEvents::take()
{
    std::vector<Event> events;
    if (display == nullptr)
        return events;

    auto* d = connection (display);
    XSync (d, False);
    while (XPending (d) > 0)
    {
        XEvent e;
        XNextEvent (d, &e);
        if (e.type == PropertyNotify && e.xproperty.window == (::Window) window)
        {
            std::string name;
            if (auto* text = XGetAtomName (d, e.xproperty.atom))
            {
                name = text;
                XFree (text);
            }
            events.push_back ({ Event::Kind::property, name });
        }
        else if (e.type == MapNotify && e.xmap.window == (::Window) window)
        {
            events.push_back ({ Event::Kind::mapped, {} });
        }
        else if (e.type == ConfigureNotify && e.xconfigure.window == (::Window) window)
        {
            events.push_back ({ Event::Kind::configured, {}, e.xconfigure.width, e.xconfigure.height });
        }
    }
    return events;
}

std::string XWindowEvents::windowType() const
{
    if (display == nullptr)
        return {};

    auto* d = connection (display);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::string name;
    if (XGetWindowProperty (d, (::Window) window, XInternAtom (d, "_NET_WM_WINDOW_TYPE", False), 0, 1, False, XA_ATOM, &type,
                            &format, &count, &remaining, &data) == Success
        && data != nullptr && count > 0 && format == 32)
        if (auto* text = XGetAtomName (d, *reinterpret_cast<Atom*> (data)))
        {
            name = text;
            XFree (text);
        }
    if (data != nullptr)
        XFree (data);
    return name;
}

std::uint64_t XWindowEvents::transientFor() const
{
    ::Window owner = 0;
    if (display == nullptr || XGetTransientForHint (connection (display), (::Window) window, &owner) == 0)
        return 0;
    return (std::uint64_t) owner;
}

std::pair<int, int> XWindowEvents::size() const
{
    XWindowAttributes attributes;
    if (display == nullptr || XGetWindowAttributes (connection (display), (::Window) window, &attributes) == 0)
        return { 0, 0 };
    return { attributes.width, attributes.height };
}

void XWindowEvents::resize (int width, int height)
{
    if (display == nullptr)
        return;
    XResizeWindow (connection (display), (::Window) window, (unsigned int) width, (unsigned int) height);
    XSync (connection (display), False);
}
} // namespace tumbalo::test
